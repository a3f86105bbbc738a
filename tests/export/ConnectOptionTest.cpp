// Windows: a refused connection on the loopback interface is told at once.
// Windows sends its SYN again after a reset, for about 2 s, unless the
// socket asks for no retransmissions (SIO_TCP_INITIAL_RTO, Windows 8 and
// later) before it connects: the library does, and where the system does
// not know the request (Windows 7, Wine) the call goes on as before, and
// later calls do not ask again. A host of our own watches the request
// through the library's imports, over two calls.

#ifdef _WIN32

#include "HostProcess.h"
#include "InstalledLibrary.h"
#include "OutputCapture.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <mstcpip.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;

TEST(ConnectOption, TheSocketAsksForNoSynRetransmissionsBeforeItConnects) {
    const InstalledLibrary library("[CFG]\nTIMEOUT=5\nUSER=alice\n");  // nothing listens
    const auto seen = library.directory().path() / "seen.txt";
    OutputCapture output(OutputCapture::standardOutput);
    OutputCapture report;
    const ProcessEnd end = runProcess(VALDRIN_CONNECT_WATCH_HOST, {library.file().string()}, 60s);
    const std::string reported = report.finish();
    std::ofstream(seen, std::ios::binary) << output.finish();
    ASSERT_EQ(describe(end), "exited with 1") << reported;
    EXPECT_NE(reported.find("connect failed in tcp_connect()"), std::string::npos) << reported;

    HostLine line = readHostLine(seen);
    EXPECT_EQ(line["connects"], 2);
    EXPECT_EQ(line["initial-rto"], line["own-result"] == 0 ? 2 : 1)
        << "a request the system does not know is not made again";
    EXPECT_EQ(line["before-connect"], 1) << "asked on the socket that then connects, before it does";
    EXPECT_EQ(line["rtt"], TCP_INITIAL_RTO_UNSPECIFIED_RTT);
    EXPECT_EQ(line["syn"], TCP_INITIAL_RTO_NO_SYN_RETRANSMISSIONS);
    // Where the system takes it, it took the library's; where it does not
    // (Wine answers WSAEOPNOTSUPP or the like), it said the same to both.
    EXPECT_EQ(line["result"], line["own-result"]);
    EXPECT_EQ(line["error"], line["own-error"]);
    std::printf("this system answers SIO_TCP_INITIAL_RTO with %lld (error %lld)\n", line["own-result"],
                line["own-error"]);
}

}  // namespace
}  // namespace valdrin::test

#endif
