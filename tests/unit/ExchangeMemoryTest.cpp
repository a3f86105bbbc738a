// No copy of a secret is freed unwiped when making the exchange fails for
// want of memory part way, after the secrets were copied into it, nor when
// the tool (valdrin-close --check) inspects the settings file.

#include "Base64.h"
#include "Exchange.h"
#include "SettingsInspection.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#ifdef _WIN32
#include <malloc.h>
#define usableSize _msize
#else
#include <malloc.h>
#define usableSize malloc_usable_size
#endif

namespace {

// Plain allocations succeed this many more times, then fail; -1: always.
std::atomic<long> allocationsLeft{-1};
// While set, every block freed is searched for these first.
std::atomic<const std::string*> watched[2] = {};
std::atomic<int> secretsFreed{0};

void* allocate(std::size_t size) {
    long left = allocationsLeft.load();
    while (left > 0 && !allocationsLeft.compare_exchange_weak(left, left - 1))
        ;
    if (left == 0)
        return nullptr;
    return std::malloc(size ? size : 1);
}

void release(void* block) noexcept {
    if (!block)
        return;
    const char* bytes = static_cast<const char*>(block);
    const std::size_t size = usableSize(block);
    for (const auto& secret : watched)
        if (const std::string* text = secret.load())
            if (std::search(bytes, bytes + size, text->begin(), text->end()) != bytes + size)
                ++secretsFreed;
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* block = allocate(size))
        return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }

namespace {

TEST(ExchangeMemory, NoSecretIsFreedUnwipedWhenMakingTheExchangeFails) {
    // Long enough that every copy lives on the heap.
    const valdrin::Settings settings{5, "a user name of some length", "a password of some length, too"};
    const std::string password = settings.password;
    std::string encoded;
    valdrin::encodeBase64(password, encoded);
    watched[0] = &password;
    watched[1] = &encoded;
    bool made = false;
    for (long successes = 0; !made && successes < 100; ++successes) {
        SCOPED_TRACE("allocations that succeed: " + std::to_string(successes));
        allocationsLeft = successes;
        try {
            const auto exchange = std::make_unique<valdrin::Exchange>(settings);
            made = true;
        } catch (const std::bad_alloc&) {
        }
        allocationsLeft = -1;
        EXPECT_EQ(secretsFreed.exchange(0), 0) << "a secret was freed unwiped";
    }
    watched[0] = watched[1] = nullptr;
    EXPECT_TRUE(made);
}

TEST(ExchangeMemory, TheToolsInspectionOfTheSettingsFreesNoSecretUnwiped) {
    const std::string password = "a password of some length, as the tool shows it";
    valdrin::test::TempDir dir;
    const std::string file = dir.write("Valdrin.ini", "[CFG]\nUSER=alice\nPASSWORD=" + password + "\n").string();
    watched[0] = &password;
    bool read = false;
    {
        const valdrin::SettingsInspection inspection = valdrin::inspectSettings(file);
        read = inspection.password.text == password && inspection.values.password == password;
    }
    watched[0] = nullptr;
    EXPECT_TRUE(read);
    EXPECT_EQ(secretsFreed.exchange(0), 0) << "a secret was freed unwiped";
}

}  // namespace
