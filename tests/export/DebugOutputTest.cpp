// A Windows host without a console sees the report too: a failed call writes
// it to the debug output as well, masked and escaped exactly as on stderr.
// A debugger of our own runs one call and collects both.

#ifdef _WIN32

#include "HostProcess.h"
#include "InstalledLibrary.h"
#include "Messages.h"
#include "OutputCapture.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DebugOutput, AFailedCallsReportReachesADebuggerAsOnStderr) {
    const std::string password = "S3cr3t-Pa55";
    ScriptedPeer peer(3738);
    peer.enqueue(answer(httpResponse(
        "500 Internal Server Error",
        envelope(soap11Fault("SOAP-ENV:Server", "you sent " + password + "\x1b[2J", "<why>gone</why>")))));
    const InstalledLibrary library("[CFG]\nTIMEOUT=5\nUSER=alice\nPASSWORD=" + password + "\n");
    const auto errors = library.directory().path() / "stderr.txt";
    const auto debug = library.directory().path() / "debug.txt";
    const ProcessEnd end = runProcess(VALDRIN_DEBUG_OUTPUT_HOST,
                                      {library.file().string(), errors.string(), debug.string()}, 60s);
    ASSERT_TRUE(end.exited && end.exitCode == 0) << "exit " << end.exitCode;

    const std::string onStderr = withUnixLineEnds(contentsOf(errors));
    EXPECT_EQ(onStderr, "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n\"you sent ***\\x1b[2J\"\nDetail: <why>gone</why>\n");
    EXPECT_EQ(contentsOf(debug), onStderr);
}

}  // namespace
}  // namespace valdrin::test

#endif
