// Linux: the reading of Valdrin.ini in a host's thread, through the loaded
// library, when the file is slow to give its bytes (a FIFO here): a signal
// that interrupts the wait loses nothing of the file, a thread cancelled
// while it waits leaves no descriptor behind, and a FIFO that gives more
// than a settings file may hold is read no further.

#include "CallingThread.h"
#include "InstalledLibrary.h"
#include "Messages.h"
#include "OutputCapture.h"
#include "ScriptedPeer.h"
#include "WaitingThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>

namespace valdrin::test {
namespace {

constexpr std::uint16_t servicePort = 3738;
namespace fs = std::filesystem;

std::string sentUser(const ScriptedPeer& peer) {
    const std::string body = parseRequest(peer.lastRequest()).body;
    const auto start = body.find("<userName>");
    if (start == std::string::npos)
        return {};
    const auto from = start + std::string("<userName>").size();
    return body.substr(from, body.find("</userName>", from) - from);
}

// Descriptors of this process open on `file`.
int descriptorsOn(const fs::path& file) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == file)
            ++count;
    }
    return count;
}

// The FIFO's writing end, once a reader has it open; -1 when none does
// within a while.
int openWriter(const fs::path& fifo) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int writer;
    while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) == -1 && errno == ENXIO &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (writer != -1)
        fcntl(writer, F_SETFL, 0);
    return writer;
}

void writeAll(int descriptor, const std::string& text) {
    ASSERT_EQ(write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The library installed with a FIFO as its Valdrin.ini, and the service.
class SettingsRead : public ::testing::Test {
  protected:
    void SetUp() override {
        peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(0)); });
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    }

    ScriptedPeer peer{servicePort};
    const InstalledLibrary library;
    const fs::path file = library.file().parent_path() / "Valdrin.ini";
};

TEST_F(SettingsRead, AThreadCancelledWhileItReadsLeavesNoDescriptor) {
    CallingThread call(library);
    const int writer = openWriter(file);
    ASSERT_NE(writer, -1);
    writeAll(writer, "[CFG]\nUSER=alice\nPASSWORD=wonder");
    ASSERT_TRUE(awaitSystemCall(call.id(), SYS_read));
    pthread_cancel(call.handle());
    EXPECT_TRUE(call.join());
    EXPECT_EQ(descriptorsOn(file), 1) << "only the test's own end";
    close(writer);
    EXPECT_EQ(peer.connections(), 0u);

    fs::remove(file);
    library.writeConfig("[CFG]\nUSER=alice\n");
    const Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(sentUser(peer), "alice");
}

TEST_F(SettingsRead, SignalsWhileTheFileIsOpenedAndReadLoseNothing) {
    const InterruptingSignal signal;
    CallingThread call(library);
    // Opening a FIFO waits for its writer.
    ASSERT_TRUE(awaitSystemCall(call.id(), SYS_openat));
    pthread_kill(call.handle(), SIGUSR1);
    awaitSignals(1);
    const int writer = openWriter(file);
    ASSERT_NE(writer, -1);
    writeAll(writer, "[CFG]\nTIMEOUT=5\n");
    ASSERT_TRUE(awaitSystemCall(call.id(), SYS_read));
    pthread_kill(call.handle(), SIGUSR1);
    awaitSignals(2);
    ASSERT_TRUE(awaitSystemCall(call.id(), SYS_read)) << "the read is taken up again";
    writeAll(writer, "USER=alice\nPASSWORD=wonderland\n");
    close(writer);
    EXPECT_FALSE(call.join());

    EXPECT_EQ(signalsHandled, 2);
    EXPECT_EQ(call.result(), 0);
    EXPECT_EQ(sentUser(peer), "alice");
    const std::string body = parseRequest(peer.lastRequest()).body;
    EXPECT_NE(body.find("<encodedPassword>d29uZGVybGFuZA==</encodedPassword>"), std::string::npos) << body;
}

// SIGPIPE ignored while the object lives: a write to a FIFO whose reader
// has gone fails with EPIPE.
class IgnoredBrokenPipe {
  public:
    IgnoredBrokenPipe() {
        struct sigaction ignoring {};
        ignoring.sa_handler = SIG_IGN;
        sigemptyset(&ignoring.sa_mask);
        sigaction(SIGPIPE, &ignoring, &previous_);
    }
    ~IgnoredBrokenPipe() { sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
    IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;

  private:
    struct sigaction previous_ {};
};

TEST_F(SettingsRead, AFifoGivingMoreThanTheLimitIsReadNoFurther) {
    const IgnoredBrokenPipe ignored;
    OutputCapture capture;
    CallingThread call(library);
    const int writer = openWriter(file);
    ASSERT_NE(writer, -1);
    writeAll(writer, "[CFG]\nUSER=alice\n");
    const std::string chunk(64 * 1024, ';');
    std::size_t written = 0;
    ssize_t n;
    while (written < 4 * 1024 * 1024 && (n = write(writer, chunk.data(), chunk.size())) > 0)
        written += static_cast<std::size_t>(n);
    close(writer);
    EXPECT_FALSE(call.join());
    const std::string report = capture.finish();

    EXPECT_LT(written, 2u * 1024 * 1024) << "the reader stopped at the limit";
    EXPECT_EQ(call.result(), 1);
    EXPECT_EQ(report, "Valdrin_API_closeTramok: " + file.string() + " is larger than 1048576 bytes; nothing was sent\n");
    EXPECT_EQ(peer.connections(), 0u);
}

}  // namespace
}  // namespace valdrin::test

