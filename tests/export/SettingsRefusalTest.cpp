// Settings a call refuses, through the loaded library: a Valdrin.ini that
// is there but cannot be read whole (no permission, a read error, a folder,
// a device, too large), and a USER that XML 1.0 cannot carry. Each call
// fails with one line naming the file (or the key) and why, promptly, and
// sends nothing. Only a file that is not there takes the defaults.

#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"
#include "TempDir.h"
#include "XmlText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/fsuid.h>
#include <unistd.h>
#endif

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::uint16_t servicePort = 3738;

fs::path settingsFileOf(const InstalledLibrary& library) { return library.file().parent_path() / "Valdrin.ini"; }

std::string refusal(const std::string& what) { return "Valdrin_API_closeTramok: " + what + "; nothing was sent\n"; }

// The refusal of the settings file itself, named as the library names it.
std::string fileRefusal(const InstalledLibrary& library, const std::string& reason) {
    return refusal(platformPath(settingsFileOf(library)) + " " + reason);
}

std::string userRefusal(const std::string& character) {
    return refusal("USER in Valdrin.ini has a character that XML 1.0 cannot carry (" + character + ")");
}

class SettingsRefusal : public ::testing::Test {
  protected:
    void SetUp() override {
        peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(0)); });
    }
    void TearDown() override {
        EXPECT_FALSE(peer.waitForRequests(1, 200ms)) << "nothing may be sent";
        EXPECT_EQ(peer.connections(), 0u);
    }

    // One call refused with `expected` as its one line.
    void expectRefusal(const InstalledLibrary& library, const std::string& expected) {
        const Outcome outcome = library.close();
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.returnCode, 4242);
        EXPECT_EQ(outcome.report, expected);
        EXPECT_EQ(peer.connections(), 0u) << "nothing may be sent";
    }

    ScriptedPeer peer{servicePort};
};

// What stands in the place of Valdrin.ini, and why the call refuses it.
struct FileRow {
    const char* name;
    std::function<void(const fs::path& file)> make;
    std::string reason;
};

std::vector<FileRow> fileRows() {
    std::vector<FileRow> rows = {
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "is a folder"},
        {"a file over the limit",
         [](const fs::path& file) {
             std::ofstream out(file, std::ios::binary);
             out << "[CFG]\nUSER=alice\n" << std::string(1024 * 1024, ';') << "\n";
         },
         "is larger than 1048576 bytes"},
    };
#ifndef _WIN32
    rows.push_back({"a link to a device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
                    "is not a regular file"});
    // The memory of the process read where nothing is mapped: a regular file
    // whose read fails.
    rows.push_back({"a file whose read fails", [](const fs::path& file) { fs::create_symlink("/proc/self/mem", file); },
                    "cannot be read: Input/output error"});
    rows.push_back({"a link to no file",
                    [](const fs::path& file) { fs::create_symlink(file.parent_path() / "gone.ini", file); },
                    "cannot be read: No such file or directory"});
#endif
    return rows;
}

TEST_F(SettingsRefusal, AFileThatCannotBeReadWholeIsNotTakenForNone) {
    for (const FileRow& row : fileRows()) {
        SCOPED_TRACE(row.name);
        const InstalledLibrary library;
        row.make(settingsFileOf(library));
        expectRefusal(library, fileRefusal(library, row.reason));
    }
}

// Control characters in a folder's name (C0, DEL and C1) are shown escaped:
// a line break does not break the report's one line, nor does the name
// speak to a terminal.
TEST_F(SettingsRefusal, TheFilesNameIsShownOnOneLine) {
    struct Row {
        const char* name;
        std::string folder;
        std::string shown;
    };
    const Row rows[] = {
#ifndef _WIN32  // no Windows name holds a C0 control
        {"a line break and an escape sequence", "line\nbreak\x1b[2J", "line\\x0abreak\\x1b[2J"},
#endif
        {"DEL", "del\x7f", "del\\x7f"},
        {"a C1 control in UTF-8", "csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const InstalledLibrary library(std::nullopt, row.folder);
        fs::create_directory(settingsFileOf(library));
        std::string expected = fileRefusal(library, "is a folder");
        expected.replace(expected.rfind(row.folder), row.folder.size(), row.shown);
        expectRefusal(library, expected);
    }
}

#ifndef _WIN32
// Permissions do not stop root from reading; a thread whose file-system
// identity is another user's is stopped by them.
TEST_F(SettingsRefusal, AFileThisAccountMayNotReadIsRefused) {
    const InstalledLibrary library("[CFG]\nUSER=alice\n");
    fs::permissions(settingsFileOf(library), fs::perms::none);
    Outcome outcome{};
    bool stopped = false;
    std::thread caller([&] {
        if (geteuid() == 0) {
            setfsuid(65534);
            if (static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) != 65534)
                return;
        }
        FILE* probe = std::fopen(settingsFileOf(library).c_str(), "r");
        stopped = !probe;
        if (probe) {
            std::fclose(probe);
            return;
        }
        outcome = library.close();
    });
    caller.join();
    if (!stopped)
        GTEST_SKIP() << "this account reads a file of mode 000, and cannot take another identity to be stopped";
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.returnCode, 4242);
    EXPECT_EQ(outcome.report, fileRefusal(library, "cannot be read: Permission denied"));
}
#endif

#ifdef _WIN32
// A file another program holds open without letting others read it: the
// profile functions would read it as empty.
TEST_F(SettingsRefusal, AFileHeldByAnotherProgramIsRefused) {
    const InstalledLibrary library("[CFG]\r\nUSER=alice\r\n");
    const HANDLE held = CreateFileW(settingsFileOf(library).wstring().c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome outcome = library.close();
    CloseHandle(held);
    EXPECT_EQ(outcome.result, 1);
    const std::string head = "Valdrin_API_closeTramok: " + platformPath(settingsFileOf(library)) + " cannot be read: ";
    const std::string tail = " (error 32); nothing was sent\n";
    EXPECT_EQ(outcome.report.rfind(head, 0), 0u) << outcome.report;
    EXPECT_GT(outcome.report.size(), head.size() + tail.size()) << "the system's text";
    EXPECT_EQ(outcome.report.find(tail, head.size()), outcome.report.size() - tail.size()) << outcome.report;
    EXPECT_EQ(std::count(outcome.report.begin(), outcome.report.end(), '\n'), 1) << outcome.report;
}

#endif

TEST_F(SettingsRefusal, AUserThatXmlCannotCarryIsRefused) {
    struct Row {
        const char* name;
        std::string file;
        const char* character;
    };
    std::vector<Row> rows = {
        {"a C0 control", "[CFG]\nUSER=a\x01" "b\nPASSWORD=pw\n", "U+0001"},
        {"a vertical tab", "[CFG]\nUSER=a\x0b" "b\nPASSWORD=pw\n", "U+000B"},
    };
#ifdef _WIN32
    rows.push_back({"U+FFFF, UTF-16 file", utf16File(L"[CFG]\r\nUSER=a\uFFFFb\r\nPASSWORD=pw\r\n"), "U+FFFF"});
    rows.push_back({"an unpaired surrogate, UTF-16 file",
                    utf16File(L"[CFG]\r\nUSER=a" + std::wstring(1, wchar_t(0xDC00)) + L"b\r\nPASSWORD=pw\r\n"),
                    "U+DC00"});
    rows.push_back({"U+FFFE, UTF-16 file", utf16File(L"[CFG]\r\nUSER=a\uFFFEb\r\n"), "U+FFFE"});
#else
    rows.push_back({"U+FFFF", "[CFG]\nUSER=a\xef\xbf\xbf" "b\nPASSWORD=pw\n", "U+FFFF"});
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const InstalledLibrary library(row.file);
        expectRefusal(library, userRefusal(row.character));
    }
}

// What the refusals leave alone goes out as written: the characters XML 1.0
// does carry, the controls it allows among them, and a file of exactly the
// size a settings file may have.
TEST(SettingsAccepted, WhatTheRefusalsLeaveGoesOutAsWritten) {
    const std::string head = "[CFG]\nUSER=alice\n[PADDING]\n";
    const struct {
        const char* name;
        std::string file;
        std::string user;
    } rows[] = {
#ifdef _WIN32
        {"the characters XML carries", utf16File(L"[CFG]\nUSER=a\tb\x7f\u0085\uFFFD\U0001FFFE\n"),
         "a\tb\x7f\xc2\x85\xef\xbf\xbd\xf0\x9f\xbf\xbe"},
#else
        {"the characters XML carries", "[CFG]\nUSER=a\tb\x7f\xc2\x85\xef\xbf\xbd\xf0\x9f\xbf\xbe\n",
         "a\tb\x7f\xc2\x85\xef\xbf\xbd\xf0\x9f\xbf\xbe"},
#endif
        {"a file of exactly the limit", head + std::string(1024 * 1024 - head.size(), 'x'), "alice"},
    };
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(0)); });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const InstalledLibrary library(row.file);
        const Outcome outcome = library.close();
        ASSERT_EQ(outcome.result, 0) << outcome.report;
        EXPECT_EQ(xmlElementText(parseRequest(peer.lastRequest()).body, "userName"), row.user);
    }
}

}  // namespace
}  // namespace valdrin::test
