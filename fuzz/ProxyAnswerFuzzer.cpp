// libFuzzer entry: every input is the peer's whole answer, HTTP head and body,
// to one sessionclose call made as the library makes it, over a connection
// without a socket; an input that starts with a NUL names the password
// first. Memory errors, leaks and undefined behaviour are the sanitizers' to
// find; the connection checks its own use, the report its promises, and a
// call whose answer ended in a time-out must fail: each aborts when broken.

#include "Exchange.h"
#include "FakeConnection.h"
#include "ReportPromises.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* endpoint = "http://127.0.0.1:3738/axis/services/sessionclose";
constexpr const char* user = "fuzz-user";
constexpr const char* defaultPassword = "s3cret-Pa55";
constexpr std::size_t maxPasswordBytes = 64;

volatile std::size_t sink;

std::FILE* devNull() {
    static std::FILE* const stream = std::fopen("/dev/null", "w");
    if (!stream)
        std::abort();
    return stream;
}

// Every byte of a text the toolkit hands out is read, so that the address
// sanitizer sees a text that runs past its allocation.
void readAll(const char* text) {
    if (text)
        sink = sink + std::strlen(text);
}

// How the peer sends, chosen from the input itself so that a saved input
// replays exactly: its packets come in sizes that vary from input to input,
// so that the toolkit's buffer refills fall everywhere (whole answers at
// once are the most common), and one answer in four ends in silence until
// the wait runs out instead of the peer's close.
struct Delivery {
    std::size_t readSize;
    bool endsInTimeout;
};

Delivery deliveryFor(const std::uint8_t* data, std::size_t size) {
    static constexpr std::size_t sizes[] = {65536, 65536, 1, 2, 7, 64, 1000, 4096};
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return {sizes[hash % (sizeof sizes / sizeof sizes[0])], (hash >> 8) % 4 == 0};
}

// The password and the answer an input stands for: "\0PASSWORD\0ANSWER"
// (the password at most 64 bytes), or the whole input as the answer under
// the default password.
struct Input {
    std::string password = defaultPassword;
    const std::uint8_t* answer;
    std::size_t size;
};

Input split(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 0) {
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(data + 1, 0, std::min(size - 1, maxPasswordBytes + 1)));
        if (end && static_cast<std::size_t>(end - data - 1) <= maxPasswordBytes)
            return {std::string(reinterpret_cast<const char*>(data + 1), end - data - 1), end + 1,
                    size - static_cast<std::size_t>(end + 1 - data)};
    }
    return {defaultPassword, data, size};
}

// The forms of the password the report is held to: all of the default's
// (no text of the toolkit's holds them), of another those that no text of
// the toolkit's can hold.
std::vector<std::string> watchedForms(const std::string& password) {
    std::vector<std::string> forms = valdrin::fuzz::formsOf(password);
    return password == defaultPassword ? forms : valdrin::fuzz::formsNoToolkitTextHolds(std::move(forms));
}

// The call as the export makes it, over the fake connection.
void closeSession(valdrin::fuzz::FakeConnection& connection, const std::string& password) {
    const auto exchange = std::make_unique<valdrin::Exchange>(valdrin::Settings{5, user, password});
    scloseSOAPProxy& proxy = exchange->proxy();
    exchange->useConnection(connection);
    proxy.soap_endpoint = endpoint;

    int returnCode = 0;
    if (exchange->run(returnCode) == SOAP_OK) {
        if (connection.timedOut()) {
            std::fprintf(stderr, "a call whose answer ended in a time-out succeeded\n");
            std::abort();
        }
        sink = static_cast<std::size_t>(returnCode);
        return;
    }
    const std::string printed = exchange->report();
    std::fwrite(printed.data(), 1, printed.size(), devNull());
    if (const std::string broken = valdrin::fuzz::brokenPromise(printed, watchedForms(password)); !broken.empty()) {
        std::fprintf(stderr, "the report breaks its promise: %s\n%s", broken.c_str(), printed.c_str());
        std::abort();
    }
    readAll(proxy.soap_fault_string());
    readAll(proxy.soap_fault_detail());
    readAll(proxy.soap_fault_subcode());
    char report[256] = "";
    readAll(proxy.soap_sprint_fault(report, sizeof report));
}

}  // namespace

// Undefined behaviour stops the run like a crash, except where the toolkit's
// known and harmless cases are suppressed. UBSAN_OPTIONS still overrides.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" VALDRIN_UBSAN_SUPPRESSIONS;
}

// A request the allocator cannot meet fails as malloc fails in production,
// and the toolkit must cope with it. Single allocations above libFuzzer's
// -malloc_limit_mb (default: -rss_limit_mb) are still reported. The toolkit's
// harmless cases are suppressed by name. ASAN_OPTIONS still overrides.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:suppressions=" VALDRIN_ASAN_SUPPRESSIONS;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = split(data, size);
    const Delivery delivery = deliveryFor(data, size);
    valdrin::fuzz::FakeConnection connection(input.answer, input.size, delivery.readSize, delivery.endsInTimeout);
    closeSession(connection, input.password);
    // The request is always sent, so exactly one connection was made, and the
    // exchange's teardown at the latest must have closed it.
    if (connection.opened() != 1 || connection.closed() != 1) {
        std::fprintf(stderr, "connections opened %d, closed %d\n", connection.opened(), connection.closed());
        std::abort();
    }
    return 0;
}
