// The report of a context's fault: the toolkit's
// layout with its fields made printable, whatever memory there is.

#include "FaultReport.h"

#include "SystemText.h"
#include "soapH.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Array allocations fail on demand: the report's one allocation is one.
std::atomic<bool> arraysFail{false};

void* allocateArray(std::size_t size) noexcept {
    return arraysFail ? nullptr : std::malloc(size ? size : 1);
}

}  // namespace

void* operator new[](std::size_t size) {
    if (void* memory = allocateArray(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateArray(size); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

class FaultReport : public testing::Test {
  protected:
    FaultReport() { soap_init(&context_); }
    ~FaultReport() override {
        soap_destroy(&context_);
        soap_end(&context_);
        soap_done(&context_);
    }

    // A SOAP 1.1 server fault with these texts, as the toolkit sets its own.
    void fail(const char* string, const char* detail) {
        context_.version = 1;
        soap_set_receiver_error(&context_, string, detail, SOAP_TCP_ERROR);
    }

    std::string report(valdrin::Secrets secrets) { return valdrin::faultReport(context_, secrets); }

    soap context_;
};

TEST_F(FaultReport, SystemMessageLosesItsTrailingLineEndOnly) {
    for (const char* message : {"Connection refused.\r\n", "Connection refused.\n", "Connection refused."}) {
        std::strcpy(context_.msgbuf, message);  // where the toolkit writes the system's text
        fail(context_.msgbuf, "connect failed in tcp_connect()");
        EXPECT_EQ(report({}),
                  "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n\"Connection refused.\"\nDetail: connect failed in tcp_connect()\n")
            << message;
    }
    fail("from the peer\r\n", "d");  // any other text keeps its line end, escaped
    EXPECT_EQ(report({}), "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n\"from the peer\\r\\n\"\nDetail: d\n");
}

TEST_F(FaultReport, NamesAnErrorTheSystemHasNoTextFor) {
    // Wine has no text for some socket errors: the toolkit's message then
    // ends where the system's text would follow.
    std::strcpy(context_.msgbuf, "End of file or no input: ");
    context_.errnum = 10093;
    fail(context_.msgbuf, nullptr);
    EXPECT_EQ(report({}), "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n\"End of file or no input: error 10093\"\nDetail: [no detail]\n");
    std::strcpy(context_.msgbuf, "End of file or no input: Connection reset by peer");
    fail(context_.msgbuf, nullptr);
    EXPECT_EQ(report({}), "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n\"End of file or no input: Connection reset by peer\"\nDetail: [no detail]\n");
}

#ifdef _WIN32
// Where the toolkit names a socket error itself (one in sending or
// receiving), it takes the system's text in the ANSI code page: the report
// has it in UTF-8, as the texts of the library's own connection are.
TEST_F(FaultReport, TheToolkitsTextOfTheSystemIsInUtf8) {
    const std::string text = valdrin::test::systemErrorText(WSAECONNRESET);
    if (GetACP() == 1251 || GetACP() == 932) {
        EXPECT_TRUE(valdrin::test::beyondAscii(text)) << text;
    }
    context_.version = 1;
    context_.error = SOAP_EOF;
    context_.errnum = WSAECONNRESET;
    EXPECT_EQ(report({}), "SOAP 1.1 fault SOAP-ENV:Client [no subcode]\n\"End of file or no input: " + text +
                              "\"\nDetail: [no detail]\n");
}
#endif

TEST_F(FaultReport, LeavesTheContextsFaultAsItWas) {
    const char* string = "bad password secret";
    fail(string, "secret");
    EXPECT_EQ(report({"secret"}), "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n\"bad password ***\"\nDetail: ***\n");
    EXPECT_EQ(*soap_faultstring(&context_), string);
    EXPECT_STREQ(*soap_faultdetail(&context_), "secret");
}

TEST_F(FaultReport, WithoutMemoryEveryFieldIsMasked) {
    fail("bad password secret", "secret");
    arraysFail = true;
    const std::string printed = report({"secret"});
    arraysFail = false;
    EXPECT_EQ(printed, "SOAP 1.1 fault *** [no subcode]\n\"***\"\nDetail: ***\n");
}

}  // namespace
