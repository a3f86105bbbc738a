// The profile reading of each platform against one table of files: on
// Windows (and under Wine) the system's own profile functions, on Linux our
// reader of the same format. The expectations are what Wine returns. On
// Windows the texts, read with the wide-character functions, must also be
// the very bytes GetPrivateProfileStringA gives.

#include "platform/Platform.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using valdrin::test::drivePath;
using valdrin::test::TempDir;

constexpr int notFound = 77;  // the fallback, to tell "missing" from 0

#ifdef _WIN32
// What the library read before its paths went wide: a 256-byte buffer,
// zero-filled, offered as 255.
std::string ansiFunctionValue(const std::filesystem::path& file, const char* key) {
    char value[256] = {};
    GetPrivateProfileStringA("CFG", key, "", value, sizeof value - 1, file.string().c_str());
    return value;
}
#endif

struct TextCase {
    const char* name;
    std::string file;
    const char* key;
    std::string expected;
};

TEST(Profile, LooksUpTextsAsTheWindowsFunctionsDo) {
    using namespace std::string_literals;
    const TextCase cases[] = {
        {"empty file", "", "USER", ""},
        {"no CFG section", "[OTHER]\nUSER=bob\n", "USER", ""},
        {"key missing", "[CFG]\nPASSWORD=pw\n", "USER", ""},
        {"other sections around", "[A]\nUSER=a\n[CFG]\nUSER=bob\n[B]\nUSER=b\n", "USER", "bob"},
        {"key only in another section", "[A]\nPASSWORD=secret\n[CFG]\nUSER=bob\n", "PASSWORD", ""},
        {"letter case of names", "[Cfg]\nUser=Bob\n", "USER", "Bob"},
        {"CRLF line ends", "[CFG]\r\nUSER=bob\r\nPASSWORD=pw\r\n", "PASSWORD", "pw"},
        {"CR line ends", "[CFG]\rUSER=bob\rPASSWORD=pw\r", "PASSWORD", "pw"},
        {"CR inside a value ends the line", "[CFG]\nUSER=b\rob\n", "USER", "b"},
        {"no final line end", "[CFG]\nUSER=bob", "USER", "bob"},
        {"blanks around the key", "[CFG]\n  USER  =bob\n", "USER", "bob"},
        {"tabs around the equals sign", "[CFG]\nUSER\t=\tbob\n", "USER", "bob"},
        {"blanks around the value", "[CFG]\nUSER= \t bob \t \n", "USER", "bob"},
        {"vertical tab and form feed", "[CFG]\n\vUSER\f=\vbob\f\n", "USER", "bob"},
        {"blanks inside the brackets", "[ CFG ]\nUSER=bob\n", "USER", "bob"},
        {"blanks before the header", "   [CFG]\nUSER=bob\n", "USER", "bob"},
        {"text after the header", "[CFG] junk\nUSER=bob\n", "USER", "bob"},
        {"header without a closing bracket", "[CFG]\nUSER=bob\n[BROKEN\nPASSWORD=pw\n", "PASSWORD", "pw"},
        {"double quotes", "[CFG]\nUSER=\"abc\"\n", "USER", "abc"},
        {"single quotes", "[CFG]\nUSER='abc'\n", "USER", "abc"},
        {"blanks inside quotes", "[CFG]\nUSER=\" abc \"\n", "USER", " abc "},
        {"empty quotes", "[CFG]\nUSER=\"\"\n", "USER", ""},
        {"a lone leading quote", "[CFG]\nUSER=\"abc\n", "USER", "\"abc"},
        {"mixed quotes", "[CFG]\nUSER=\"abc'\n", "USER", "\"abc'"},
        {"doubled quotes lose one pair", "[CFG]\nUSER=\"\"abc\"\"\n", "USER", "\"abc\""},
        {"semicolon line is a key", "[CFG]\n;USER=x\nUSER=bob\n", "USER", "bob"},
        {"hash line is a key", "[CFG]\n#USER=x\nUSER=bob\n", "USER", "bob"},
        {"inline comment is part of the value", "[CFG]\nUSER=bob ; comment\n", "USER", "bob ; comment"},
        {"equals sign inside the value", "[CFG]\nUSER=a=b\n", "USER", "a=b"},
        {"first of two keys", "[CFG]\nUSER=first\nUSER=second\n", "USER", "first"},
        {"first key empty", "[CFG]\nUSER=\nUSER=second\n", "USER", ""},
        {"first key without equals sign", "[CFG]\nUSER\nUSER=second\n", "USER", ""},
        {"second section of the name ignored", "[CFG]\nUSER=first\n[cfg]\nPASSWORD=p2\n", "PASSWORD", ""},
        {"bytes of the upper half", "[CFG]\nUSER=caf\xe9\nPASSWORD=\xff\xfe\n", "PASSWORD", "\xff\xfe"},
        {"NUL ends a value", "[CFG]\nUSER=ab\0cd\n"s, "USER", "ab"},
        {"UTF-8 mark before ASCII", "\xef\xbb\xbf[CFG]\nUSER=bob\n", "USER", "bob"},
        {"300 characters cut to 254", "[CFG]\nUSER=" + std::string(300, 'x') + "\n", "USER", std::string(254, 'x')},
        {"254 characters kept", "[CFG]\nUSER=" + std::string(254, 'x') + "\n", "USER", std::string(254, 'x')},
        {"254 quoted characters give 253", "[CFG]\nUSER=\"" + std::string(254, 'x') + "\"\n", "USER",
         std::string(253, 'x')},
        {"5000-character line", "[CFG]\nUSER=" + std::string(5000, 'y') + "\n", "USER", std::string(254, 'y')},
    };
    TempDir dir;
    int index = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.write("case" + std::to_string(index++) + ".ini", c.file);
        EXPECT_EQ(valdrin::platform::Profile(drivePath(file)).readString("CFG", c.key), c.expected);
#ifdef _WIN32
        EXPECT_EQ(valdrin::platform::Profile(drivePath(file)).readString("CFG", c.key), ansiFunctionValue(file, c.key));
#endif
    }
    EXPECT_EQ(valdrin::platform::Profile(drivePath(dir.path() / "absent.ini")).readString("CFG", "USER"), "");
    EXPECT_EQ(valdrin::platform::Profile(drivePath(dir.path())).readString("CFG", "USER"), "") << "a directory";
}

#ifdef _WIN32
// Files whose bytes depend on the ANSI code page. The suite runs this under
// code pages 1252, 1251 and 932 (a multi-byte one).
TEST(Profile, TextsAreTheBytesTheAnsiFunctionsGive) {
    std::string upperHalf;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        upperHalf += static_cast<char>(byte);
    std::string shiftJis = "a";  // so that the 254-byte cut falls inside a character
    for (int i = 0; i < 200; ++i)
        shiftJis += "\x83\x65";
    std::string japanese;
    for (int i = 0; i < 200; ++i)
        japanese += "\xe3\x83\x86";
    const std::string utf16 = std::string("\xff\xfe[\0C\0F\0G\0]\0\n\0U\0S\0E\0R\0=\0", 24) +
                              std::string("\x22\x04\x35\x04\x41\x04\x42\x04\n\0", 10);
    const std::pair<const char*, std::string> files[] = {
        {"every byte of the upper half", "[CFG]\nUSER=" + upperHalf + "\nPASSWORD=p\xe9\x81\x8d\x8f\x90\x9d\n"},
        {"Shift-JIS bytes past the cut", "[CFG]\r\nUSER=" + shiftJis + "\r\nPASSWORD=" + shiftJis + "\r\n"},
        {"UTF-8 with its mark, partly outside the code page",
         "\xef\xbb\xbf[CFG]\nUSER=caf\xc3\xa9 \xd0\xa2\xd0\xb5\xd1\x81\xd1\x82 \xe3\x83\x86\xe3\x82\xb9\n"},
        {"UTF-8 with its mark, 200 Japanese characters", "\xef\xbb\xbf[CFG]\nUSER=" + japanese + "\n"},
        {"UTF-16 with its mark", utf16},
        {"300 characters", "[CFG]\nUSER=" + std::string(300, 'x') + "\nPASSWORD=" + std::string(300, '\xe9') + "\n"},
    };
    TempDir dir;
    int index = 0;
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        const auto file = dir.write("ansi" + std::to_string(index++) + ".ini", contents);
        const valdrin::platform::Profile profile(drivePath(file));
        for (const char* key : {"USER", "PASSWORD"})
            EXPECT_EQ(profile.readString("CFG", key), ansiFunctionValue(file, key)) << key << ", code page " << GetACP();
    }
}
#endif

TEST(Profile, ReadsIntegersAsTheWindowsFunctionsDo) {
    const std::pair<const char*, int> cases[] = {
        {"30", 30},
        {"-500000", -500000},
        {"+7", 7},
        {"0x10", 16},
        {"-0x10", -16},
        {"0xDeadBeef", -559038737},
        {"0X10", 0},
        {"010", 10},
        {"0o7", 7},
        {"0b101", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", notFound},
        {" 42 ", 42},
        {"\"42\"", 42},
        {"30 ; comment", 30},
        {"- 5", 0},
        {"--5", 0},
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967295", -1},
        {"4294967297", 1},
        {"99999999999999999999", 1661992959},
        {"-2147483649", 2147483647},
        {"1234567890123456789012345678901234567890", 1849262357},  // only 29 characters count
        {"00000000000000000000000000007", 7},
        {"000000000000000000000000000007", 0},
    };
    TempDir dir;
    int index = 0;
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(std::string("TIMEOUT=") + value);
        const auto file = dir.write("int" + std::to_string(index++) + ".ini",
                                    std::string("[CFG]\nTIMEOUT=") + value + "\n");
        EXPECT_EQ(valdrin::platform::Profile(drivePath(file)).readInt("CFG", "TIMEOUT", notFound), expected);
    }
    const auto noEquals = dir.write("noequals.ini", "[CFG]\nTIMEOUT\n");
    EXPECT_EQ(valdrin::platform::Profile(drivePath(noEquals)).readInt("CFG", "TIMEOUT", notFound), notFound);
    EXPECT_EQ(valdrin::platform::Profile(drivePath(dir.path() / "absent.ini")).readInt("CFG", "TIMEOUT", notFound),
              notFound);
}

}  // namespace
