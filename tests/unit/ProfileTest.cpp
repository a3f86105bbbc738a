// The profile reading of each platform against one table of files: on
// Windows (and under Wine) one read of the section with the system's
// functions, on Linux our reader of the same format. The expectations are
// what Wine returns. On Windows the section read must also give what the
// system's lookups of single keys give (GetPrivateProfileStringW, ...A and
// ...IntW), which the library made before it read the section whole; the
// suite runs that under code pages 1252, 1251 and 932 (a multi-byte one).

#include "platform/ProfileSection.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#ifdef _WIN32
#include "platform/win32/WideText.h"

#include <windows.h>
#endif

namespace {

using valdrin::platform::ProfileSection;
using valdrin::test::platformPath;
using valdrin::test::TempDir;

// No row of the integer table spells 77, so a result of 77 can come from nothing but the fallback.
// The system's lookup is given the same fallback, so that both sides agree on a missing key.
constexpr int notFound = 77;  // the fallback, to tell "missing" from 0

// The bytes a call takes for `key` from section CFG of `file`.
std::string bytesOf(const std::filesystem::path& file, const char* key) {
    std::string bytes;
    // readBytes hands back a problem text, empty when all went well. A problem is returned in
    // angle brackets in place of the bytes, so that a refusal cannot pass for an empty value and
    // its reason shows in the failed comparison. A missing key is no problem and gives an empty
    // string.
    const std::string problem = ProfileSection(platformPath(file), "CFG").readBytes(key, bytes);
    return problem.empty() ? bytes : "<" + problem + ">";
}

#ifdef _WIN32
// What the system's lookups give for one key, each as the library used to
// ask for it: a 256-unit buffer offered as 255.
struct Lookups {
    // Taken from the wide lookup alone: the ANSI one has an empty default and cannot tell a
    // missing key from an empty value.
    bool found;
    std::wstring wide;  // GetPrivateProfileStringW
    std::string ansi;   // GetPrivateProfileStringA
    int integer;        // GetPrivateProfileIntW
};

// Asks the system three times for one key and gathers the answers that expectTheLookupsValues
// holds the section read to.
Lookups lookUp(const std::filesystem::path& file, const char* key) {
    const std::wstring path = file.wstring();
    // Widens the key byte by byte, which is right for ASCII names such as the three asked for
    // here.
    const std::wstring wideKey(key, key + std::strlen(key));
    // A default that no value in these files equals: getting it back means the key is missing,
    // while an empty string means a key with an empty value.
    const wchar_t* absent = L"\x1b<absent>";
    wchar_t wide[256] = {};
    // The size offered counts the terminating null, so 255 leaves room for 254 characters. This is
    // where the 254 in the expectations comes from.
    GetPrivateProfileStringW(L"CFG", wideKey.c_str(), absent, wide, 255, path.c_str());
    char ansi[256] = {};
    // The same size here limits bytes, not characters: under a multi-byte code page this value can
    // end earlier than the wide one, or in the middle of a character.
    GetPrivateProfileStringA("CFG", key, "", ansi, 255, file.string().c_str());
    const bool found = std::wstring(wide) != absent;
    return {found, found ? wide : L"", ansi,
            static_cast<int>(GetPrivateProfileIntW(L"CFG", wideKey.c_str(), notFound, path.c_str()))};
}

// Whether the ANSI bytes hold exactly the characters they were made from:
// converted back, they start the wide value (the bytes may be cut shorter).
bool holdsExactly(const std::string& ansi, const std::wstring& wide) {
    // One wide unit for each byte is room enough; the count the conversion returns then trims the
    // string. With no bytes the conversion returns 0, and the empty result counts as held exactly.
    std::wstring back(ansi.size(), L'\0');
    back.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                                              back.data(), static_cast<int>(back.size()))));
    // Compares as a prefix, since the ANSI value may be the shorter one. A best-fit character
    // fails here: U+0101 turned into a plain "a" comes back as "a", which is not what the wide
    // value starts with.
    return wide.compare(0, back.size(), back) == 0;
}

// The section read gives, for each key, what the lookups gave.
void expectTheLookupsValues(const std::filesystem::path& file) {
    // The section is read once and answers for all three keys, while each lookup goes to the
    // system anew.
    const ProfileSection section(platformPath(file), "CFG");
    for (const char* key : {"TIMEOUT", "USER", "PASSWORD"}) {
        SCOPED_TRACE(std::string(key) + ", code page " + std::to_string(GetACP()));
        const Lookups lookups = lookUp(file, key);
        EXPECT_EQ(section.has(key), lookups.found);
        EXPECT_EQ(section.readInt(key, notFound), lookups.integer);
        std::wstring characters = lookups.wide;
        // 254 units mean that the lookup may have cut the value. With 253 letters before U+1F600
        // (D83D DE00), unit 254 is D83D and its other half is lost, so the expected text shrinks
        // to 253 letters. An unpaired surrogate in a shorter value is kept and goes through
        // toUtf8.
        if (characters.size() == 254 && characters.back() >= 0xD800 && characters.back() <= 0xDBFF)
            characters.pop_back();  // the lookup's cut splits a character, which is left out
        EXPECT_EQ(section.readCharacters(key),
                  valdrin::platform::toUtf8(characters.data(), characters.size()));
        std::string bytes;
        const std::string problem = section.readBytes(key, bytes);
        // Two outcomes are right: bytes that stand for the very characters in the file must equal
        // the A function's, and bytes that would stand for others must be refused with a reason
        // and an empty result. Which one applies to a file can change with the code page.
        if (holdsExactly(lookups.ansi, lookups.wide)) {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(bytes, lookups.ansi);
        } else {
            EXPECT_NE(problem, "") << "the A function gave bytes of other characters";
            EXPECT_EQ(bytes, "");
        }
    }
}
#endif

struct TextCase {
    const char* name;
    // A std::string, not a pointer, so that a file may contain NUL bytes.
    std::string file;
    const char* key;
    // Bytes where the test reads through bytesOf, UTF-8 characters where it calls readCharacters.
    std::string expected;
};

// Writes each row to a file and reads one key back. On Windows the same file also goes through the
// system's lookups, so a row has to hold for both platforms.
TEST(Profile, LooksUpTextsAsTheWindowsFunctionsDo) {
    using namespace std::string_literals;
    // Some rows pin rules that are easy to lose. The first section of the name and the first key
    // in it win, even when that key is empty or has no equals sign. A semicolon or hash starts no
    // comment; it is part of the key's name. One matching pair of quotes is removed, and near the
    // limit that costs a character: 254 plain characters stay 254, but 254 quoted ones give 253,
    // so a reader that removed the quotes first and cut afterwards would fail.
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
        {"300 characters cut to 254", "[CFG]\nUSER=" + std::string(300, 'x') + "\n", "USER", std::string(254, 'x')},
        {"254 characters kept", "[CFG]\nUSER=" + std::string(254, 'x') + "\n", "USER", std::string(254, 'x')},
        {"254 quoted characters give 253", "[CFG]\nUSER=\"" + std::string(254, 'x') + "\"\n", "USER",
         std::string(253, 'x')},
        {"5000-character line", "[CFG]\nUSER=" + std::string(5000, 'y') + "\n", "USER", std::string(254, 'y')},
        {"a section of 20,000 bytes", "[CFG]\n" + std::string(20000, 'k') + "=v\nUSER=bob\n", "USER", "bob"},
        {"a second section of the name after another", "[CFG]\nUSER=a\n[X]\n[CFG]\nPASSWORD=p2", "PASSWORD", ""},
        {"the old end-of-file mark trimmed", "[CFG]\nUSER=bob\x1a\n", "USER", "bob"},
        {"a section's name runs to the last bracket", "[CFG] x]\nUSER=bob", "USER", ""},
    };
    TempDir dir;
    int index = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives each case a file of its own, so no case reads what another one
        // left.
        const auto file = dir.write("case" + std::to_string(index++) + ".ini", c.file);
        EXPECT_EQ(bytesOf(file, c.key), c.expected);
#ifdef _WIN32
        expectTheLookupsValues(file);
#endif
    }
    // A missing file and a folder both read as nothing, and readBytes reports no problem for
    // either. They differ in problem(): it is empty for the missing file, which is an ordinary
    // state, and names the folder.
    EXPECT_EQ(bytesOf(dir.path() / "absent.ini", "USER"), "");
    EXPECT_FALSE(ProfileSection(platformPath(dir.path() / "absent.ini"), "CFG").has("USER"));
    EXPECT_EQ(ProfileSection(platformPath(dir.path() / "absent.ini"), "CFG").problem(), "");
    EXPECT_EQ(bytesOf(dir.path(), "USER"), "") << "a directory";
    EXPECT_EQ(ProfileSection(platformPath(dir.path()), "CFG").problem(), "is a folder");
}

#ifdef _WIN32
// Files whose bytes depend on the ANSI code page, under each code page the
// suite runs this in.
TEST(Profile, ASectionReadGivesWhatTheLookupsGiveInEveryCodePage) {
    std::string upperHalf;
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
    // not end.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        upperHalf += static_cast<char>(byte);
    std::string shiftJis = "a";  // so that the 254-byte cut falls inside a character
    // The value has 1 + 200 * 2 = 401 bytes. The first 254 are the "a", 126 whole pairs and the
    // first byte of pair 127, so under code page 932, where a pair is one character, the cut
    // splits it.
    for (int i = 0; i < 200; ++i)
        shiftJis += "\x83\x65";
    // Gives the text as a UTF-16 LE file: the mark FF FE, then each unit with its low byte first,
    // so U+0422 becomes 22 04.
    const auto utf16 = [](const std::wstring& text) {
        std::string bytes = "\xff\xfe";
        for (const wchar_t unit : text) {
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    };
    const std::pair<const char*, std::string> files[] = {
        {"every byte of the upper half", "[CFG]\nUSER=" + upperHalf + "\nPASSWORD=p\xe9\x81\x8d\x8f\x90\x9d\n"},
        {"Shift-JIS bytes past the cut", "[CFG]\r\nUSER=" + shiftJis + "\r\nPASSWORD=" + shiftJis + "\r\n"},
        {"UTF-16, partly outside the code page",
         utf16(L"[CFG]\nUSER=caf\u00e9 \u0422\u0435\u0441\u0442 \u30c6\u30b9\nPASSWORD=\u043f\u0430\u0440\u043e\u043b\u044c\n")},
        {"UTF-16, 200 Japanese characters", utf16(L"[CFG]\nUSER=" + std::wstring(200, L'\u30c6') + L"\n")},
        {"UTF-16 with its mark", utf16(L"[CFG]\nUSER=\u0422\u0435\u0441\u0442\nPASSWORD=\u0436\u00e9\nTIMEOUT=0x1F\n")},
        {"UTF-16, a character the code page has only by best fit", utf16(L"[CFG]\nPASSWORD=\u0101b\n")},
        {"UTF-16, a surrogate pair split by the cut",
         utf16(L"[CFG]\nUSER=" + std::wstring(253, L'x') + L"\U0001F600\nPASSWORD=" + std::wstring(253, L'p') +
               L"\U0001F600\n")},
        {"UTF-16, unpaired surrogates", utf16(L"[CFG]\nUSER=a" + std::wstring(1, wchar_t(0xD800)) + L"b" +
                                              std::wstring(1, wchar_t(0xDC00)) + L"\n")},
        {"300 characters", "[CFG]\nUSER=" + std::string(300, 'x') + "\nPASSWORD=" + std::string(300, '\xe9') + "\n"},
        {"integer forms", "[CFG]\nTIMEOUT=\"-0x10\"\nUSER=\nPASSWORD\n"},
    };
    TempDir dir;
    int index = 0;
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        expectTheLookupsValues(dir.write("ansi" + std::to_string(index++) + ".ini", contents));
    }
}

// A file that begins with a byte-order mark Windows' profile functions do
// not read (they take only UTF-16 LE's) is refused and read as nothing,
// also under Wine, whose functions would read it.
TEST(Profile, AByteOrderMarkWindowsDoesNotReadIsRefused) {
    // The mark FE FF, then each ASCII character with a zero byte in front. The zero is added as a
    // one-character string because the literal "\0" would append nothing.
    std::string bigEndian = "\xfe\xff";
    for (const char c : std::string("[CFG]\nUSER=bob\n"))
        bigEndian += std::string(1, '\0') + c;
    // The first member also goes into the expected message, so it must be spelled as problem()
    // spells the mark.
    const std::pair<const char*, std::string> files[] = {
        {"UTF-8", "\xef\xbb\xbf[CFG]\nUSER=bob\n"},
        {"UTF-16 BE", bigEndian},
    };
    TempDir dir;
    for (const auto& [mark, contents] : files) {
        SCOPED_TRACE(mark);
        const auto file = dir.write("marked.ini", contents);
        const ProfileSection section(platformPath(file), "CFG");
        EXPECT_EQ(section.problem(), std::string("begins with a ") + mark +
                                         " byte-order mark, which Windows does not read: save it as UTF-16 LE "
                                         "(Notepad: \"UTF-16 LE\" or \"Unicode\"), or as ANSI if it holds only "
                                         "ASCII characters");
        // The file does hold USER, so this shows that a refused file yields no keys, not just a
        // warning.
        EXPECT_FALSE(section.has("USER"));
    }
    using namespace std::string_literals;
    // The counterpart that must still be read: UTF-16 LE written out by hand. The s suffix keeps
    // the whole literal; without it the text would end at the first zero byte.
    EXPECT_EQ(ProfileSection(platformPath(dir.write("le.ini", "\xff\xfe[\0C\0F\0G\0]\0\n\0U\0S\0E\0R\0=\0b\0"s)),
                             "CFG")
                  .readCharacters("USER"),
              "b")
        << "UTF-16 LE with its mark is read";
}
#endif

TEST(Profile, ReadsIntegersAsTheWindowsFunctionsDo) {
    // `inRange`: whether the digits name the value read, or it wrapped round
    // (what valdrin-close --check warns of).
    struct IntegerCase {
        const char* value;
        int expected;
        // True unless a row says otherwise, so the rows that wrap round stand out by their false.
        bool inRange = true;
    };
    // Numbers wrap modulo 2^32 into a signed int: 0xDeadBeef is 3735928559, less 4294967296 gives
    // -559038737, and 4294967297 gives 1. Reading stops at the first character that does not fit,
    // so "12abc" is 12 and "0X10" is 0, as a capital X makes no prefix. A leading zero does not
    // mean octal. The last two rows fix the 29-character limit: with one more zero in front, the 7
    // falls outside and 0 is left. The lowest int is written as a subtraction because 2147483648
    // by itself does not fit an int.
    const IntegerCase cases[] = {
        {"30", 30},
        {"-500000", -500000},
        {"+7", 7},
        {"0x10", 16},
        {"-0x10", -16},
        {"0xDeadBeef", -559038737, false},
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
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -2147483647 - 1, false},
        {"4294967295", -1, false},
        {"4294967297", 1, false},
        {"99999999999999999999", 1661992959, false},
        {"-2147483649", 2147483647, false},
        {"1234567890123456789012345678901234567890", 1849262357, false},  // only 29 characters count
        {"00000000000000000000000000007", 7},
        {"000000000000000000000000000007", 0},
    };
    TempDir dir;
    int index = 0;
    for (const auto& [value, expected, inRange] : cases) {
        SCOPED_TRACE(std::string("TIMEOUT=") + value);
        const auto file = dir.write("int" + std::to_string(index++) + ".ini",
                                    std::string("[CFG]\nTIMEOUT=") + value + "\n");
        const ProfileSection section(platformPath(file), "CFG");
        EXPECT_EQ(section.readInt("TIMEOUT", notFound), expected);
        // The value alone cannot show that it wrapped: -2147483648 and 2147483648 both read as the
        // lowest int, and this flag is what tells them apart.
        EXPECT_EQ(section.readInteger("TIMEOUT")->inRange, inRange);
#ifdef _WIN32
        // Holds the table itself to the system, so that an expectation wrong for Windows fails
        // there even if the reader agrees with it.
        EXPECT_EQ(lookUp(file, "TIMEOUT").integer, expected);
#endif
    }
    // A key without an equals sign gives the fallback, as an empty value and a missing file do,
    // and not 0 as "abc" does.
    const auto noEquals = dir.write("noequals.ini", "[CFG]\nTIMEOUT\n");
    EXPECT_EQ(ProfileSection(platformPath(noEquals), "CFG").readInt("TIMEOUT", notFound), notFound);
    EXPECT_EQ(ProfileSection(platformPath(dir.path() / "absent.ini"), "CFG").readInt("TIMEOUT", notFound), notFound);
}

#ifndef _WIN32
// Nothing declares the encoding of a file on Linux: its bytes are taken as
// UTF-8 characters when they are valid UTF-8, else as Latin-1 ones.
TEST(Profile, CharactersAreUtf8WhenTheBytesAreAndLatin1Otherwise) {
    // The two lengths place a character against the cut at 254 bytes: after 252 letters a two-byte
    // character just fits and a four-byte one is split, and after 253 a two-byte one is split too.
    const std::string x252(252, 'x');
    const std::string x253(253, 'x');
    // One byte sequence that is not valid UTF-8 turns the whole value into Latin-1, where each
    // byte from 0x80 up becomes two: ED A0 80 gives C3 AD C2 A0 C2 80. A valid character split by
    // the cut is dropped and does not count as invalid. The row with E9 at byte 254 needs a look
    // past the cut: E9 could begin a UTF-8 character, but the "z" after it shows that it does not,
    // so it stays as Latin-1. A Latin-1 byte wholly past the cut changes nothing.
    const TextCase cases[] = {
        {"ASCII", "[CFG]\nUSER=bob\n", "USER", "bob"},
        {"UTF-8", "[CFG]\nUSER=j\xc3\xb6rg \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xe7\x94\xb0\xe4\xb8\xad \xf0\x9f\x98\x80\n",
         "USER", "j\xc3\xb6rg \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd \xe7\x94\xb0\xe4\xb8\xad \xf0\x9f\x98\x80"},
        {"UTF-8 with its mark", "\xef\xbb\xbf[CFG]\nUSER=Jos\xc3\xa9\xe2\x82\xac\n", "USER", "Jos\xc3\xa9\xe2\x82\xac"},
        {"UTF-8 mark before ASCII", "\xef\xbb\xbf[CFG]\nUSER=bob\n", "USER", "bob"},
        {"quoted UTF-8", "[CFG]\nUSER=\"\xc3\xa9\"\n", "USER", "\xc3\xa9"},
        {"Latin-1", "[CFG]\nUSER=J\xf6rg Ren\xe9\n", "USER", "J\xc3\xb6rg Ren\xc3\xa9"},
        {"one Latin-1 byte makes the whole value Latin-1", "[CFG]\nUSER=\xc3\xa9\xe9\n", "USER",
         "\xc3\x83\xc2\xa9\xc3\xa9"},
        {"overlong form", "[CFG]\nUSER=\xc0\xaf\n", "USER", "\xc3\x80\xc2\xaf"},
        {"encoded surrogate", "[CFG]\nUSER=\xed\xa0\x80\n", "USER", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"past U+10FFFF", "[CFG]\nUSER=\xf4\x90\x80\x80\n", "USER", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"a four-byte character split by the cut", "[CFG]\nUSER=" + x252 + "\xf0\x9f\x98\x80\n", "USER", x252},
        {"a two-byte character split by the cut", "[CFG]\nUSER=" + x253 + "\xc3\xa9\n", "USER", x253},
        {"a character ending at the cut", "[CFG]\nUSER=" + x252 + "\xc3\xa9z\n", "USER", x252 + "\xc3\xa9"},
        {"a Latin-1 byte at the cut", "[CFG]\nUSER=" + x253 + "\xe9z\n", "USER", x253 + "\xc3\xa9"},
        {"Latin-1 only past the cut", "[CFG]\nUSER=" + x253 + "y\xe9\n", "USER", x253 + "y"},
    };
    TempDir dir;
    int index = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.write("characters" + std::to_string(index++) + ".ini", c.file);
        EXPECT_EQ(ProfileSection(platformPath(file), "CFG").readCharacters(c.key), c.expected);
    }
}
#endif

}  // namespace
