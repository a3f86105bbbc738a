// A host that loads and frees the library for each use, a thousand times in
// one process: nothing it holds may grow (handles or descriptors, private
// memory, TLS indexes) and every call must succeed. Counted from after the
// first cycle, which starts what a process starts once.
//
// On Linux the library is unloaded each time. Valdrin.dll keeps itself
// loaded after its first load (its static C++ runtime cannot be unloaded
// without losing a TLS index and four handles each time, and aborting the
// host after about 1,080 cycles), so there every load after the first gives
// back the same module.

#include "HostProcess.h"
#include "Messages.h"
#include "ScriptedPeer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace valdrin::test;
using namespace std::chrono_literals;

constexpr std::uint16_t servicePort = 3738;
constexpr int cycles = 1000;
constexpr long handleSlack = 4;
constexpr long memorySlackKib = 512;

#ifdef _WIN32
constexpr bool staysLoaded = true;
#else
constexpr bool staysLoaded = false;
#endif

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Unload : public ::testing::Test {
  protected:
    Unload() {
        const std::filesystem::path built = VALDRIN_LIBRARY_FILE;
        library_ = dir_.path() / built.filename();
        std::filesystem::copy_file(built, library_);
        dir_.write("Valdrin.ini", "[CFG]\r\nTIMEOUT=5\r\nUSER=alice\r\nPASSWORD=wonderland\r\n");
    }

    // Runs the cycling host and checks what it held after the first cycle
    // against what it held after the last.
    void cycle(bool calls) {
        const auto result = dir_.path() / "result.txt";
        const auto report = dir_.path() / "report.txt";
        const ProcessEnd end = runProcess(std::filesystem::absolute(VALDRIN_CYCLE_HOST).string(),
                                          {library_.u8string(), std::to_string(cycles), calls ? "1" : "0",
                                           result.string(), report.string()},
                                          180s);
        ASSERT_TRUE(end.started) << "cannot start the host";
        ASSERT_FALSE(end.killed) << "the host still ran after 180 s";
        ASSERT_TRUE(end.exited) << "the host crashed: " << end.exitCode;
        ASSERT_EQ(end.exitCode, 0) << readFile(report);

        HostLine line = readHostLine(result);
        std::printf("%d cycles%s: handles %lld -> %lld, private memory %lld -> %lld KiB, free TLS indexes %lld -> %lld\n",
                    cycles, calls ? " with calls" : "", line["handles_first"], line["handles_last"],
                    line["private_first_kib"], line["private_last_kib"], line["free_tls_first"],
                    line["free_tls_last"]);
        EXPECT_EQ(line["cycles"], cycles);
        EXPECT_EQ(line["failed_calls"], 0) << readFile(report).substr(0, 2000);
        EXPECT_LE(line["handles_last"] - line["handles_first"], handleSlack);
        EXPECT_GE(line["handles_first"], 1) << "handles were not counted";
#ifndef __SANITIZE_ADDRESS__  // a sanitizer's shadow memory and quarantine are no host's
        EXPECT_LE(line["private_last_kib"] - line["private_first_kib"], memorySlackKib);
#endif
        EXPECT_GE(line["private_first_kib"], 1) << "memory was not measured";
        EXPECT_EQ(line["free_tls_last"], line["free_tls_first"]);
        if (staysLoaded) {
            EXPECT_EQ(line["still_loaded"], cycles);
            EXPECT_EQ(line["same_module"], cycles);
        } else {
            EXPECT_EQ(line["still_loaded"], 0);
        }
    }

    TempDir dir_;
    std::filesystem::path library_;
};

TEST_F(Unload, LoadingAndFreeingHoldsNothingMore) { cycle(false); }

TEST_F(Unload, LoadingCallingAndFreeingSucceedsAndHoldsNothingMore) {
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(7)); });
    cycle(true);
    EXPECT_EQ(peer.connections(), static_cast<std::size_t>(cycles));
}

}  // namespace
