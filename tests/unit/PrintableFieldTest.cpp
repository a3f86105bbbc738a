// A field of the report as printed: secrets masked in every form XML may
// write them in, control characters escaped, long fields cut.

#include "FaultReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives the field as a string. The buffer has the full capacity the function may use and is then
// shortened to the length it returned; a byte counted but not written would show up as '?'.
std::string printable(std::string_view text, valdrin::Secrets secrets,
                      valdrin::FieldReading reading = valdrin::FieldReading::text) {
    std::string out(valdrin::printedFieldCapacity, '?');
    out.resize(valdrin::printableField(text, secrets, out.data(), reading));
    return out;
}

struct Row {
    const char* what;
    std::string text;
    std::string expected;
};

// Runs each row through the plain text reading with the same secrets; `what` names the row in a
// failure.
void expectRows(std::initializer_list<Row> rows, valdrin::Secrets secrets) {
    for (const Row& row : rows)
        EXPECT_EQ(printable(row.text, secrets), row.expected) << row.what;
}

// "T&m<é" has markup, and é (UTF-8 C3 A9) outside ASCII; "VCZtPMOp" is its
// Base64 form; "Ж" (D0 96) is beyond Latin-1.
TEST(PrintableField, MasksEveryFormOfASecret) {
    expectRows(
        {
            {"no secret", "no secret here", "no secret here"},
            {"empty", "", ""},
            {"raw, twice", "pw=T&m<\xC3\xA9 and T&m<\xC3\xA9!", "pw=*** and ***!"},
            {"Base64 form", "you sent VCZtPMOp", "you sent ***"},
            {"named references", "T&amp;m&lt;\xC3\xA9", "***"},
            {"decimal references", "&#84;&#38;&#109;&#60;&#233;", "***"},
            {"hexadecimal, both cases, leading zeros", "&#x54;&#X0026;&#x6D;&#X3c;&#x000E9;", "***"},
            {"mixed in one occurrence", "T&#38;m&lt;&#xe9;", "***"},
            {"UTF-8 character as one Latin-1 byte", "T&m<\xE9", "***"},
            {"references in the Base64 form", "&#86;CZt&#x50;MOp", "***"},
            {"inside a CDATA section", "<![CDATA[T&m<\xC3\xA9]]>", "<![CDATA[***]]>"},
            {"across CDATA sections", "<![CDATA[T&m]]><![CDATA[<\xC3\xA9]]>", "<![CDATA[***]]>"},
            {"part of a secret stays", "T&amp;m&lt;e", "T&amp;m&lt;e"},
            {"not a reference: no semicolon", "T&ampm<\xC3\xA9", "T&ampm<\xC3\xA9"},
            {"not a reference: beyond Unicode", "T&#x110054;&m<\xC3\xA9", "T&#x110054;&m<\xC3\xA9"},
            {"not a reference: no digits", "&#;&#x;T&m<\xC3\xA9", "&#;&#x;***"},
            {"adjacent occurrences stay two", "T&m<\xC3\xA9T&m<\xC3\xA9", "******"},
            {"a secret's bytes inside a character", "\xC3\xA9VCZtPMOp", "\xC3\xA9***"},
            {"not a reference: a number without its semicolon", "&#84?&m<\xC3\xA9", "&#84?&m<\xC3\xA9"},
        },
        {"T&m<\xC3\xA9", "VCZtPMOp"});
}

TEST(PrintableField, MasksSecretsThatLookLikeMarkup) {
    expectRows(
        {
            // A password holding a reference, echoed as it is or escaped.
            {"raw", "a&lt;b", "***"},
            {"escaped", "a&amp;lt;b", "***"},
            {"other than the reference", "a<b", "a<b"},
        },
        {"a&lt;b"});
    expectRows(
        {
            {"raw", "x]]>y", "***"},
            {"split as writers split it in CDATA", "<![CDATA[x]]]]><![CDATA[>y]]>", "<![CDATA[***]]>"},
        },
        {"x]]>y"});
    expectRows(
        {
            // A peer that takes the bytes for Latin-1 writes them back so.
            {"UTF-8 of the bytes as Latin-1", "\xC3\x83\xC2\xA9!", "***!"},
            {"references to the bytes", "&#195;&#169;!", "***!"},
            {"a first character's bytes as Latin-1, in UTF-8", "(\xC3\xA2\xC2\x82\xC2\xAC)", "(***)"},
            {"references to a first character's bytes", "(&#226;&#130;&#172;)", "(***)"},
        },
        {"\xC3\xA9", "\xE2\x82\xAC"});
    expectRows(
        {
            // A password in Latin-1: no UTF-8 in it.
            {"raw", "caf\xE9", "***"},
            {"in UTF-8", "caf\xC3\xA9", "***"},
            {"as a reference", "caf&#233;", "***"},
            {"its first character raw", "(\xE9t)", "(***)"},
            {"its first character in UTF-8", "(\xC3\xA9t)", "(***)"},
            {"its first character as a reference", "(&#xE9;t)", "(***)"},
        },
        {"caf\xE9", "\xE9t"});
    expectRows(
        {
            // The toolkit keeps the low byte of a decoded character beyond Latin-1.
            {"UTF-8", "(\xD0\x96)", "(***)"},
            {"reference", "(&#1046;)", "(***)"},
            {"low byte", "(\x16)", "(***)"},
            {"low byte of a first character", "(\xAC)", "(***)"},
            {"a first character as a reference", "(&#x20AC;)", "(***)"},
        },
        {"\xD0\x96", "\xE2\x82\xAC"});
    expectRows(
        {
            {"a secret holding another goes whole", "QUJDQU", "******"},
            {"an empty secret masks nothing", "text", "text"},
        },
        {"QUJD", "QU", ""});
    expectRows({{"overlapping occurrences go as one", "xababay", "x***y"}}, {"aba"});
    // In a fault code the toolkit splits at blanks and rewrites prefixes:
    // "ns1:my pass:word" comes back as 'ns1:my "":word'.
    EXPECT_EQ(printable("ns1:my \"\":word", {"my pass:word"}, valdrin::FieldReading::qualifiedNames),
              "ns1:*** \"\":***");
    EXPECT_EQ(printable("ns1:Tom&Jerry", {"Tom&Jerry\xD0\x96"}, valdrin::FieldReading::qualifiedNames), "ns1:***")
        << "U+0416 is kept as 0x16, a blank";
    EXPECT_EQ(printable("my word", {"my pass:word"}), "my word") << "text is masked only whole";
    // Masked before escaping: a secret with a control character in it.
    expectRows({{"tab", "a\tb", "***"}, {"backslash", "a\\tb", "a\\\\tb"}}, {"a\tb"});
    // A password of bytes whose first is the last of a character in the text.
    expectRows({{"a secret that begins inside a character", "\xD0\x96pass", "\xD0***"}}, {"\x96pass"});
    // Where a match may end at a reference's "&" or after it, the mask goes
    // to the further end, which tells nothing of the secret's end.
    expectRows({{"the longest match", "pass&amp;", "***"}}, {"pass&"});
}

TEST(PrintableField, EscapesControlCharacters) {
    expectRows(
        {
            {"line breaks", "one\r\nDetail: forged", "one\\r\\nDetail: forged"},
            {"tab and backslash", "a\tb\\n", "a\\tb\\\\n"},
            {"terminal escape sequences", "\x1b[31mred\x1b[0m\x1b]0;title\x07", "\\x1b[31mred\\x1b[0m\\x1b]0;title\\x07"},
            {"NUL-free C0 and DEL", "\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
            {"C1 as one byte", "\x9b" "2J", "\\x9b2J"},
            {"C1 in UTF-8", "\xC2\x9b" "2J", "\\xc2\\x9b2J"},
            {"the ends of C1, as one byte", "\x80\x9f\xa0", "\\x80\\x9f\xa0"},
            {"the ends of C1, in UTF-8", "\xC2\x80\xC2\x9f\xC2\xa0", "\\xc2\\x80\\xc2\\x9f\xC2\xa0"},
            {"printable UTF-8 and Latin-1 stay", "caf\xC3\xA9 caf\xE9 \xE2\x82\xAC", "caf\xC3\xA9 caf\xE9 \xE2\x82\xAC"},
            {"markup stays", "<a b=\"1\">&amp;</a>", "<a b=\"1\">&amp;</a>"},
            // Characters that reorder or hide the text around them.
            {"right-to-left override", "x\xE2\x80\xAEtxt.exe", "x\\xe2\\x80\\xaetxt.exe"},
            {"embeddings and pop", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
             "\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad"},
            {"isolates", "\xE2\x81\xA6" "a\xE2\x81\xA9", "\\xe2\\x81\\xa6a\\xe2\\x81\\xa9"},
            {"left-to-right and right-to-left marks", "\xE2\x80\x8E\xE2\x80\x8F", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f"},
            {"zero-width space and the byte-order mark", "a\xE2\x80\x8B" "b\xEF\xBB\xBF", "a\\xe2\\x80\\x8bb\\xef\\xbb\\xbf"},
            {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\xe2\\x80\\xa8" "b\\xe2\\x80\\xa9"},
            {"Arabic letter mark", "\xD8\x9C", "\\xd8\\x9c"},
            {"the characters beside them stay", "\xE2\x80\x90\xE2\x81\xB0", "\xE2\x80\x90\xE2\x81\xB0"},
        },
        {});
}

// Masked as printed too: an escape may spell a secret that the field did
// not hold (a password with a backslash in it, echoed with the character
// its escape stands for), and a mask complete one.
TEST(PrintableField, MasksWhatThePrintedTextShows) {
    expectRows(
        {
            {"a line feed that prints as \\n", "bad C:\new", "bad ***"},
            {"a tab that prints as \\t", "wrong password pa\tss", "wrong password ***"},
            {"an escape that prints as \\x1b", "echo a\x1bz", "echo ***"},
            {"a match beginning inside an escape", "\nope!", "***!"},
            {"the escape alone stays", "C:\n", "C:\\n"},
            {"the password as it is", "C:\\new", "***"},
        },
        {"C:\\new", "pa\\tss", "a\\x1bz", "nope"});
    expectRows({{"a mask completing a secret", "abab*", "***"}, {"masks merge", "ab*ab*", "******"}}, {"ab*"});
    expectRows({{"a secret of asterisks", "x***y", "x***y"}}, {"**"});
}

// A Base64 secret as decoders read it: without its padding, with blanks
// (line breaks too, as where it is cut at a group boundary) between its
// characters, or in the URL-safe alphabet.
TEST(PrintableField, MasksEveryFormOfBase64) {
    const valdrin::Secret encoded{"WnE3I3BXIXg5THI=", valdrin::Secret::Kind::base64};
    const valdrin::Secret urlSafe{"YT9+/w==", valdrin::Secret::Kind::base64};
    expectRows(
        {
            {"padded", "you sent WnE3I3BXIXg5THI=, rejected", "you sent ***, rejected"},
            {"unpadded", "you sent WnE3I3BXIXg5THI, rejected", "you sent ***, rejected"},
            {"cut at a group boundary by a line break", "WnE3I3BX\nIXg5THI=", "***"},
            {"blanks and references to them between characters", "WnE3 I3BX&#10;IXg5&#x20;TH\tI", "***"},
            {"in a CDATA section cut in two", "<![CDATA[WnE3I3BX]]><![CDATA[IXg5THI]]>", "<![CDATA[***]]>"},
            {"as references", "&#87;nE3I3BXIXg5THI&#61;", "***"},
            {"blanks after it stay", "WnE3I3BXIXg5THI \n", "*** \\n"},
            {"a group of it stays", "WnE3", "WnE3"},
            {"URL-safe", "YT9-_w", "***"},
            {"URL-safe, padded", "YT9-_w==", "***"},
            {"the standard alphabet", "YT9+/w", "***"},
        },
        {encoded, urlSafe});
}

// The limit counts bytes of output, after masking and escaping, and the marker comes on top of it.
// A piece that does not fit whole is dropped: with one byte left, neither the two of "\n" as an
// escape, nor the three of a mask, nor a two-byte character is begun.
TEST(PrintableField, CutsLongFieldsAtAWholePiece) {
    const std::size_t limit = valdrin::printedFieldLimit;
    const std::string cut(valdrin::fieldCutMarker);
    // Leaves room for exactly one more byte below the limit.
    const std::string x(limit - 1, 'x');
    expectRows(
        {
            {"at the limit", std::string(limit, 'x'), std::string(limit, 'x')},
            {"one byte over", std::string(limit + 1, 'x'), std::string(limit, 'x') + cut},
            {"64 KiB", std::string(64 * 1024, 'x'), std::string(limit, 'x') + cut},
            {"not inside an escape", x + "\n", x + cut},
            {"not inside a mask", x + "T&m<\xC3\xA9", x + cut},
            {"not inside a UTF-8 sequence", x + "\xC3\xA9", x + cut},
            {"a mask that fits", std::string(limit - 3, 'x') + "T&m<\xC3\xA9", std::string(limit - 3, 'x') + "***"},
            {"masks shorten what the limit holds", std::string(2000, 'x').insert(0, "T&amp;m&lt;&#233;"),
             "***" + std::string(limit - 3, 'x') + cut},
        },
        {"T&m<\xC3\xA9"});
}

}  // namespace
