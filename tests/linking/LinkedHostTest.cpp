// A host linked by lld-link through Valdrin.lib, installed with the DLL and
// its Valdrin.ini, calls the export in a process of its own: the service's
// code must come back through the import library's binding, and a refused
// connection must be reported as a failure.

#include "HostProcess.h"
#include "Messages.h"
#include "ScriptedPeer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace valdrin::test;
using namespace std::chrono_literals;

constexpr std::uint16_t servicePort = 3738;

// The host and the DLL side by side, as an application ships them.
struct InstalledHost {
    TempDir dir;
    std::filesystem::path program;

    explicit InstalledHost(const std::string& config) {
        const std::filesystem::path host = VALDRIN_MSVC_HOST;
        const std::filesystem::path library = VALDRIN_LIBRARY_FILE;
        program = dir.path() / host.filename();
        std::filesystem::copy_file(host, program);
        std::filesystem::copy_file(library, dir.path() / library.filename());
        dir.write("Valdrin.ini", config);
    }

    ProcessEnd run() const { return runProcess(program.string(), {}, 60s); }
};

TEST(MsvcLinkedHost, GetsTheServicesCode) {
    ScriptedPeer peer(servicePort);
    peer.enqueue(answer(returnCodeAnswer(7)));
    const InstalledHost host("[CFG]\r\nTIMEOUT=5\r\nUSER=alice\r\nPASSWORD=wonderland\r\n");

    const ProcessEnd end = host.run();
    ASSERT_TRUE(end.started) << host.program;
    EXPECT_TRUE(end.exited) << "status " << std::hex << end.exitCode;
    EXPECT_EQ(end.exitCode, 107);
    const std::string body = parseRequest(peer.lastRequest()).body;
    EXPECT_NE(body.find("<userName>alice</userName>"), std::string::npos) << body;
}

// Without TIMEOUT: under Wine a connect with a time limit to a closed port
// ends only with that limit, as "Timeout".
TEST(MsvcLinkedHost, ReportsARefusedConnection) {
    const InstalledHost host("[CFG]\r\nUSER=alice\r\n");

    const ProcessEnd end = host.run();
    ASSERT_TRUE(end.started) << host.program;
    EXPECT_TRUE(end.exited) << "status " << std::hex << end.exitCode;
    EXPECT_EQ(end.exitCode, 1);
}

}  // namespace
