// The user's characters on the wire, through the loaded library: one table
// of settings files in each encoding a platform reads, checking userName as
// an XML parser reads it and the password's bytes behind its Base64 form.
//
// On Windows the file's characters are the profile functions' (the ANSI code
// page for a file without a mark, UTF-16 LE for one with its mark), and the
// password's bytes are the ANSI code page's; a file that begins with a mark
// Windows does not read (UTF-8's, UTF-16 BE's) is refused, under Wine too,
// whose profile functions would read it. The suite runs this under code
// pages 1252, 1251 and 932 (Wine takes the code page from LC_ALL) and in a
// host whose manifest makes UTF-8 its code page; a row's file and what it
// must send are made for the code page it runs in. On Linux the bytes of a
// file are UTF-8 characters when they are valid UTF-8, else Latin-1 ones,
// and the password's bytes are the file's.

#include "Base64.h"
#include "HostProcess.h"
#include "InstalledLibrary.h"
#include "Messages.h"
#include "OutputCapture.h"
#include "ScriptedPeer.h"
#include "SystemText.h"
#include "TempDir.h"
#include "XmlText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#endif

namespace valdrin::test {
namespace {

using namespace std::chrono_literals;
constexpr std::uint16_t servicePort = 3738;

struct Row {
    std::string name;
    std::string file;      // the bytes of Valdrin.ini
    std::string user;      // the userName the service must read, UTF-8
    std::string password;  // the bytes it must decode from encodedPassword
    // Empty: sent. Else nothing goes out, for the password that cannot be
    // taken ("PASSWORD"), or for the byte-order mark it names ("UTF-8").
    std::string refusedFor = {};
};

std::string settingsFile(const std::string& user, const std::string& password, const char* lineEnd = "\r\n") {
    return std::string("[CFG]") + lineEnd + "TIMEOUT=5" + lineEnd + "USER=" + user + lineEnd + "PASSWORD=" + password +
           lineEnd;
}

#ifdef _WIN32
std::wstring wide(const std::string& utf8) {
    std::wstring text(utf8.size(), L'\0');
    text.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                              text.data(), static_cast<int>(text.size()))));
    return text;
}

// The characters in the ANSI code page, when it holds each of them exactly.
std::optional<std::string> ansi(const std::string& utf8) {
    const std::wstring text = wide(utf8);
    if (text.empty())
        return std::string();
    const bool utf8CodePage = GetACP() == CP_UTF8;
    BOOL usedDefault = FALSE;
    const DWORD flags = utf8CodePage ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         utf8CodePage ? nullptr : &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The rows of the code page this process runs in.
std::vector<Row> rows() {
    struct Characters {
        const char* name;
        std::string user;
        std::string password;
    };
    const Characters texts[] = {
        {"ASCII", "alice", "wonderland"},
        {"Latin letters and the euro", "Jos\u00e9\u20ac", "p\u00e4ssw\u00f6rd\u20ac"},
        {"code page 1252's 0x80 to 0x9F", "\u0160 \u017d \u0153 \u2122 \u201cquoted\u201d \u2013 \u2014",
         "\u2122\u0153"},
        {"Cyrillic", "\u0418\u0432\u0430\u043d", "\u043f\u0430\u0440\u043e\u043b\u044c"},
        {"Japanese", "\u7530\u4e2d", "\u79d8\u5bc6"},
        {"beyond the BMP", "\U0001F600 ok", "pw\U0001F600"},
    };
    std::vector<Row> rows;
    const std::string codePage = std::to_string(GetACP());
    for (const Characters& t : texts) {
        const auto user = ansi(t.user);
        const auto password = ansi(t.password);
        if (user && password)
            rows.push_back({std::string(t.name) + ", ANSI file", settingsFile(*user, *password), t.user, *password});
        rows.push_back({std::string(t.name) + ", UTF-16 LE file", utf16File(wide(settingsFile(t.user, t.password))),
                        t.user, password.value_or(""), password ? "" : "PASSWORD"});
    }
    // Marks Windows does not read: refused whatever the file holds.
    rows.push_back({"UTF-8 file with its mark", "\xef\xbb\xbf" + settingsFile("Jos\u00e9", "p\u00e4ss"), "", "", "UTF-8"});
    std::string bigEndian = "\xfe\xff";
    for (const char c : settingsFile("alice", "wonderland"))
        bigEndian += std::string(1, '\0') + c;
    rows.push_back({"UTF-16 BE file with its mark", bigEndian, "", "", "UTF-16 BE"});
    // The 254-unit cut would split the pair: the character is left out.
    const std::string x253(253, 'x');
    rows.push_back({"a surrogate pair at the cut, UTF-16 file",
                    utf16File(wide(settingsFile(x253 + "\U0001F600", "pw"))), x253, "pw"});
    return rows;
}
#else
std::vector<Row> rows() {
    const std::string x252(252, 'x');
    return {
        {"ASCII", settingsFile("alice", "wonderland"), "alice", "wonderland"},
        {"UTF-8", settingsFile("j\u00f6rg", "p\u00e4ssw\u00f6rd\u20ac"), "j\u00f6rg", "p\u00e4ssw\u00f6rd\u20ac"},
        {"UTF-8, the euro and C1's neighbours", settingsFile("Jos\u00e9\u20ac \u0160\u2122\u201c\u201d", "x"),
         "Jos\u00e9\u20ac \u0160\u2122\u201c\u201d", "x"},
        {"UTF-8, Cyrillic and Japanese", settingsFile("\u0418\u0432\u0430\u043d \u7530\u4e2d", "\u043f\u0430\u0440"),
         "\u0418\u0432\u0430\u043d \u7530\u4e2d", "\u043f\u0430\u0440"},
        {"UTF-8, beyond the BMP", settingsFile("\U0001F600 ok", "pw\U0001F600"), "\U0001F600 ok", "pw\U0001F600"},
        {"UTF-8 with its mark", "\xef\xbb\xbf" + settingsFile("Jos\u00e9", "pw"), "Jos\u00e9", "pw"},
        {"Latin-1", settingsFile("J\xf6rg Ren\xe9", "\xe9t\xe9"), "J\u00f6rg Ren\u00e9", "\xe9t\xe9"},
        {"Latin-1 bytes where code page 1252 has the euro", settingsFile("\x80\x99", "\x80"), "\u0080\u0099", "\x80"},
        // An overlong form is no UTF-8: each byte is its own character.
        {"overlong UTF-8", settingsFile("\xe0\x80\xaf", "pw"), "\u00e0\u0080\u00af", "pw"},
        // The 254-byte cut would split the character: it is left out.
        {"a four-byte character at the cut", settingsFile(x252 + "\U0001F600", "pw", "\n"), x252, "pw"},
        // Not read: the reader takes no UTF-16 (documented).
        {"UTF-16 file", std::string("\xff\xfe[\0C\0F\0G\0]\0\n\0U\0S\0E\0R\0=\0a\0\n\0", 28), "", ""},
    };
}
#endif

#ifdef _WIN32
// The report of a row that sends nothing, from the library installed at
// `library`.
std::string refusal(const Row& row, const InstalledLibrary& library) {
    if (row.refusedFor == "PASSWORD")
        return "Valdrin_API_closeTramok: PASSWORD in Valdrin.ini has characters that the ANSI code page (" +
               std::to_string(GetACP()) + ") cannot hold; nothing was sent\n";
    return "Valdrin_API_closeTramok: " + platformPath(library.file().parent_path() / "Valdrin.ini") +
           " begins with a " + row.refusedFor +
           " byte-order mark, which Windows does not read: save it as UTF-16 LE (Notepad: \"UTF-16 LE\" or "
           "\"Unicode\"), or as ANSI if it holds only ASCII characters; nothing was sent\n";
}
#else
std::string refusal(const Row&, const InstalledLibrary&) { return ""; }
#endif

TEST(Encoding, TheFilesCharactersReachTheServiceAsWritten) {
    ScriptedPeer peer(servicePort);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(5)); });
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const InstalledLibrary library(row.file);
        const std::size_t connectionsBefore = peer.connections();
        const Outcome outcome = library.close();
        if (!row.refusedFor.empty()) {
            EXPECT_EQ(outcome.result, 1);
            EXPECT_EQ(outcome.returnCode, 4242);
            EXPECT_EQ(outcome.report, refusal(row, library));
            EXPECT_EQ(peer.connections(), connectionsBefore) << "nothing may be sent";
            continue;
        }
        ASSERT_EQ(outcome.result, 0) << outcome.report;
        EXPECT_EQ(outcome.returnCode, 5);
        const std::string body = parseRequest(peer.lastRequest()).body;
        EXPECT_EQ(xmlElementText(body, "userName"), row.user) << body;
        std::string encoded;
        encodeBase64(row.password, encoded);
        EXPECT_EQ(xmlElementText(body, "encodedPassword"), encoded);
    }
}

#ifdef _WIN32
std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In UTF-8 on stderr (here a file) and as the same characters on the debug
// output, whatever the ANSI code page.
TEST(ReportEncoding, TheSystemsTextForARefusedConnectionIsShownAsItsCharacters) {
    const std::string text = systemErrorText(WSAECONNREFUSED);
    if (GetACP() == 1251 || GetACP() == 932) {
        EXPECT_TRUE(beyondAscii(text)) << text;
    }
    const InstalledLibrary library("[CFG]\nTIMEOUT=5\nUSER=alice\n");  // nothing listens
    const auto errors = library.directory().path() / "stderr.txt";
    const auto debug = library.directory().path() / "debug.txt";
    const ProcessEnd end = runProcess(VALDRIN_DEBUG_OUTPUT_HOST,
                                      {library.file().string(), errors.string(), debug.string()}, 60s);
    ASSERT_TRUE(end.exited && end.exitCode == 0) << "exit " << end.exitCode;

    const std::string expected =
        "SOAP 1.1 fault SOAP-ENV:Server [no subcode]\n\"" + text + "\"\nDetail: connect failed in tcp_connect()\n";
    EXPECT_EQ(withUnixLineEnds(contentsOf(errors)), expected);
    EXPECT_EQ(contentsOf(debug), expected);
}
#endif

}  // namespace
}  // namespace valdrin::test
