// Windows: the stack protector's guard of the loaded library, as two
// processes that load it see it: made at load, not left 0, and not the same
// in both (it comes from each process's own entropy).

#include "HostProcess.h"
#include "OutputCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

std::string guardOfAProcess() {
    OutputCapture output(OutputCapture::standardOutput);
    const ProcessEnd end = runProcess(VALDRIN_STACK_GUARD_HOST, {VALDRIN_LIBRARY_FILE}, 60s);
    const std::string printed = output.finish();
    EXPECT_EQ(describe(end), "exited with 0") << "2: the guard cannot be found in " << VALDRIN_LIBRARY_FILE;
    return printed;
}

TEST(StackGuard, EachProcessThatLoadsTheLibraryGetsAGuardOfItsOwn) {
    const std::string first = guardOfAProcess();
    const std::string second = guardOfAProcess();
    EXPECT_NE(first, "0\n");
    EXPECT_NE(second, "0\n");
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace valdrin::test
