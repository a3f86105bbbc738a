// The library installed in folders of every kind of name, each copy with a
// Valdrin.ini of its own: the service must see the user of the copy called.
// On Windows the names go through the system's UTF-16 functions, so folders
// outside the ANSI code page (here Cyrillic and Japanese under code page
// 1252) work as well as ASCII ones.

#include "InstalledLibrary.h"
#include "Messages.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace valdrin::test;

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

}  // namespace
