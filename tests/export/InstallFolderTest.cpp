// The library installed in folders of every kind of name, each copy with a
// Valdrin.ini of its own: the service must see the user of the copy called.
// On Windows the names go through the system's UTF-16 functions, so folders
// outside the ANSI code page (here Cyrillic and Japanese under code page
// 1252) work as well as ASCII ones.
//
// Then the places where a wrong reading of the library's location would
// look, each with a Valdrin.ini of another user (a decoy): the ancestors of
// a folder whose path is longer than 1024 characters, the host program's
// folder and the current directory of a host that loads the library from a
// share or calls it from a plug-in's teardown at the end of the process,
// and on Linux the folder that a backslash in a name would make.

#include "HostProcess.h"
#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace valdrin::test;
namespace fs = std::filesystem;

constexpr std::uint16_t servicePort = 3738;

std::string sentUser(const std::string& request) {
    const std::string body = parseRequest(request).body;
    const auto start = body.find("<userName>");
    if (start == std::string::npos)
        return {};  // <userName/>
    const auto from = start + std::string("<userName>").size();
    return body.substr(from, body.find("</userName>", from) - from);
}

// Six nested folders of 50 characters: past MAX_PATH (260) on any system.
std::string deepFolder() {
    std::string folder;
    for (char c = 'a'; c < 'g'; ++c)
        folder += (folder.empty() ? "" : "/") + std::string(50, c);
    return folder;
}

TEST(InstallFolder, EachCopyReadsTheSettingsBesideIt) {
    struct Folder {
        const char* name;
        std::string folder;  // UTF-8
        const char* user;
    };
    const Folder folders[] = {
        {"spaces", "Program Files (x86)/Session Close Tool", "spaces"},
        {"Latin-1", "Caf\u00e9 \u00dcbersicht/Ni\u00f1o", "latin-1"},
        {"Cyrillic", "\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b/\u0422\u0435\u0441\u0442", "cyrillic"},
        {"Japanese", "\u30c6\u30b9\u30c8", "japanese"},
        {"several scripts and a character beyond the BMP",
         "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u4e2d\u6587 \U0001F600", "mixed"},
        {"longer than MAX_PATH", deepFolder(), "deep"},
    };
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(3)); });
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.name);
        const InstalledLibrary library("[CFG]\r\nTIMEOUT=5\r\nUSER=" + std::string(f.user) + "\r\n", f.folder);
        const Outcome outcome = library.close();
        EXPECT_EQ(outcome.result, 0) << outcome.report;
        EXPECT_EQ(outcome.returnCode, 3);
        EXPECT_EQ(sentUser(peer.lastRequest()), f.user);
    }
}

std::string settings(const std::string& user) { return "[CFG]\r\nTIMEOUT=5\r\nUSER=" + user + "\r\n"; }

TEST(InstallFolder, APathOfOver1024CharactersReadsItsOwnFolder) {
    std::string folder;
    for (char c = 'a'; folder.size() < 1100; ++c)
        folder += (folder.empty() ? "" : "/") + std::string(100, c);
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(3)); });
    const InstalledLibrary library(settings("own"), folder);
    ASSERT_GT(platformPath(library.file()).size(), 1100u);
    for (fs::path ancestor = library.file().parent_path().parent_path();; ancestor = ancestor.parent_path()) {
        std::ofstream(ancestor / "Valdrin.ini", std::ios::binary) << settings("ancestor-folder");
        if (ancestor == library.directory().path())
            break;
    }
    const Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(sentUser(peer.lastRequest()), "own");
}

// Thirty nested folders of 20 characters: past MAX_PATH even in the short
// 8.3 form, so that Windows' profile functions get the long-path form,
// which not every system's profile functions open (Wine's do not). The file
// is then read, or the call refuses it with one line; it never sends the
// defaults as if there were no file.
TEST(InstallFolder, APathTooLongEvenInItsShortFormIsReadOrRefused) {
    std::string folder;
    for (int i = 0; i < 30; ++i)
        folder += (folder.empty() ? "" : "/") + std::string(18, static_cast<char>('a' + i % 26)) + std::to_string(i % 10) + "x";
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(3)); });
    const InstalledLibrary library(settings("own"), folder);
    const Outcome outcome = library.close();
    if (outcome.result == 0) {
        EXPECT_EQ(sentUser(peer.lastRequest()), "own");
        return;
    }
#ifdef _WIN32
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.report, "Valdrin_API_closeTramok: " + platformPath(library.file().parent_path() / "Valdrin.ini") +
                                  " cannot be read: the profile functions do not open a path this long; nothing was sent\n");
    EXPECT_EQ(peer.connections(), 0u);
#else
    ADD_FAILURE() << outcome.report;
#endif
}

#ifndef _WIN32
// A backslash is a character of a name on Linux, not a separator.
TEST(InstallFolder, AFolderWithABackslashInItsNameReadsItsOwnFile) {
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(3)); });
    const InstalledLibrary library(settings("own"), "a\\b");
    fs::create_directories(library.directory().path() / "a" / "b");
    library.directory().write("a/b/Valdrin.ini", settings("a-then-b"));
    const Outcome outcome = library.close();
    EXPECT_EQ(outcome.result, 0) << outcome.report;
    EXPECT_EQ(sentUser(peer.lastRequest()), "own");
}
#endif

// The host program, copied into a folder of its own beside a decoy, and a
// current directory with another.
class DecoyHost {
  public:
    DecoyHost() {
        const fs::path built = VALDRIN_LOCATION_HOST;
        fs::create_directories(dir_.path() / "host");
        program_ = dir_.path() / "host" / built.filename();
        fs::copy_file(built, program_);
        dir_.write("host/Valdrin.ini", settings("beside-the-host"));
        fs::create_directories(dir_.path() / "current");
        dir_.write("current/Valdrin.ini", settings("current-directory"));
    }

    // Runs the host with `arguments` after its own; the line it wrote.
    HostLine run(const std::vector<std::string>& arguments) const {
        const fs::path result = dir_.path() / "result.txt";
        fs::remove(result);
        std::vector<std::string> all = {result.string(), (dir_.path() / "current").string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const ProcessEnd end = runProcess(program_.string(), all, std::chrono::milliseconds(60'000));
        EXPECT_TRUE(end.exited && end.exitCode == 0) << "the host ended with " << end.exitCode;
        return readHostLine(result);
    }

  private:
    TempDir dir_;
    fs::path program_;
};

// The library in a fresh folder of `dir` with its own settings.
fs::path install(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path built = VALDRIN_LIBRARY_FILE;
    fs::copy_file(built, folder / built.filename());
    std::ofstream(folder / "Valdrin.ini", std::ios::binary) << settings("own");
    return folder / built.filename();
}

TEST(InstallFolder, APlugInsTeardownAtTheEndOfTheProcessReadsTheLibrarysOwnFile) {
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(3)); });
    const DecoyHost host;
    TempDir dir;
    const fs::path library = install(dir.path() / "library");
    const fs::path plugin = fs::path(VALDRIN_TEARDOWN_PLUGIN);

    // The plug-in loads the library itself, after the host loaded the
    // plug-in: on Windows the library is told of the end first, and the
    // plug-in's call comes after it.
    HostLine line = host.run({"teardown", plugin.string(), library.string()});
    EXPECT_EQ(line["result"], 0);
    EXPECT_EQ(line["returnCode"], 3);
    EXPECT_EQ(sentUser(peer.lastRequest()), "own");

    // The host loads the library and hands the plug-in its function.
    line = host.run({"handed", plugin.string(), library.string()});
    EXPECT_EQ(line["result"], 0);
    EXPECT_EQ(line["returnCode"], 3);
    EXPECT_EQ(sentUser(peer.lastRequest()), "own");
}

#ifdef _WIN32
// A share to install into: under Wine a folder of the prefix's
// dosdevices\unc, which Wine serves as \\server\share; on Windows the
// administrative share of the drive.
class Share {
  public:
    Share() {
        wchar_t prefix[4096];
        const DWORD length = GetEnvironmentVariableW(L"WINEPREFIX", prefix, 4096);
        const std::string server = "valdrin-" + std::to_string(GetCurrentProcessId());
        if (length > 0 && length < 4096) {
            fs::path unixPrefix(std::wstring(prefix, length));
            root_ = fs::path(L"Z:\\") / unixPrefix.relative_path() / "dosdevices" / "unc" / server;
            folder_ = root_ / "share";
            unc_ = "\\\\" + server + "\\share";
        } else {
            folder_ = temp_.path();
            const std::string path = temp_.path().string();
            unc_ = "\\\\localhost\\" + path.substr(0, 1) + "$" + path.substr(2);
        }
        fs::create_directories(folder_);
    }
    ~Share() {
        std::error_code ignored;
        if (!root_.empty())
            fs::remove_all(root_, ignored);
    }
    const fs::path& folder() const { return folder_; }  // the share's folder as a drive path
    const std::string& unc() const { return unc_; }    // the same folder as \\server\share

  private:
    TempDir temp_;
    fs::path root_;
    fs::path folder_;
    std::string unc_;
};

TEST(InstallFolder, ALibraryLoadedFromAShareReadsTheFileBesideIt) {
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(3)); });
    const DecoyHost host;
    const Share share;
    TempDir dir;
    struct Form {
        const char* name;
        std::string path;  // as the host loads it
    };
    install(share.folder() / "plain");
    install(share.folder() / "prefixed");
    const fs::path local = install(dir.path() / "local");
    const Form forms[] = {
        {"a share", share.unc() + "\\plain\\Valdrin.dll"},
        {"a share with the long-path prefix", "\\\\?\\UNC\\" + share.unc().substr(2) + "\\prefixed\\Valdrin.dll"},
        {"a drive path with the long-path prefix", "\\\\?\\" + local.string()},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name + std::string(": ") + form.path);
        HostLine line = host.run({"call", form.path});
        EXPECT_EQ(line["result"], 0);
        EXPECT_EQ(line["returnCode"], 3);
        EXPECT_EQ(sentUser(peer.lastRequest()), "own");
    }
}
#endif

}  // namespace
