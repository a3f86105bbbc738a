// The runtime reports each allocation it could not make to the exchange
// (SOAP_MALLOC), also one it would carry on without: the run fails with
// SOAP_EOM and sends nothing from then on. The failure is made here by
// asking the runtime's allocation for more than any heap holds.

// As the runtime is built: the hook ahead of the toolkit's header.
#include "RecordingMalloc.h"

#include "ScriptedExchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace valdrin::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_THE_SANITIZER() GTEST_SKIP() << "the sanitizer's allocator ends the process on such a size"
#else
#define SKIP_UNDER_THE_SANITIZER() (void)0
#endif

TEST(Allocation, OneTheRuntimeCouldNotMakeFailsTheRunAndSendsNothing) {
    SKIP_UNDER_THE_SANITIZER();
    ScriptedExchange exchange;
    EXPECT_EQ(valdrin::allocateRecorded(&exchange.proxy(), PTRDIFF_MAX), nullptr);
    EXPECT_EQ(exchange.call(answer(returnCodeAnswer(7))), SOAP_EOM);
    EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
    for (const std::string& request : exchange.peer.requests())
        EXPECT_EQ(request, "") << "a request went out";
}

// As in the demo service, whose contexts have none.
TEST(Allocation, AContextWithoutTheRecordNotesNothing) {
    SKIP_UNDER_THE_SANITIZER();
    soap context;
    EXPECT_EQ(valdrin::allocateRecorded(&context, PTRDIFF_MAX), nullptr);
    EXPECT_EQ(valdrin::allocateRecorded(nullptr, PTRDIFF_MAX), nullptr);
    EXPECT_EQ(valdrin::AllocationRecord::of(context), nullptr);
}

}  // namespace
}  // namespace valdrin::test
