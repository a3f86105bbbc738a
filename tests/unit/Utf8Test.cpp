// The text module: one character of UTF-8 read and written, and code points
// in UTF-16.

#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using valdrin::Character;
using valdrin::decodeUtf8;
using valdrin::Surrogates;

// Decodes every row twice, with surrogates refused and allowed. A size of 0 means that no
// character starts there, which tells a failure from a real NUL: that has code 0 too, but size 1.
TEST(Utf8, OneCharacterIsReadOnlyFromTheFormsThatNameIt) {
    struct Case {
        const char* name;
        std::string_view bytes;
        Character strict;     // surrogates refused
        Character surrogate;  // surrogates allowed
    };
    // The overlong rows carry the highest value that a shorter form can hold: C1 BF would be 7F,
    // E0 9F BF would be 7FF and F0 8F BF BF would be FFFF. F4 90 80 80 would be 110000, one past
    // the last code point.
    const Case cases[] = {
        {"empty", "", {0, 0}, {0, 0}},
        {"NUL", std::string_view("\0x", 2), {0, 1}, {0, 1}},
        {"ASCII, the rest unread", "ab", {'a', 1}, {'a', 1}},
        {"last of ASCII", "\x7f", {0x7F, 1}, {0x7F, 1}},
        {"first of two bytes", "\xc2\x80", {0x80, 2}, {0x80, 2}},
        {"last of two bytes", "\xdf\xbf", {0x7FF, 2}, {0x7FF, 2}},
        {"first of three bytes", "\xe0\xa0\x80", {0x800, 3}, {0x800, 3}},
        {"last of the BMP", "\xef\xbf\xbf", {0xFFFF, 3}, {0xFFFF, 3}},
        {"first of four bytes", "\xf0\x90\x80\x80", {0x10000, 4}, {0x10000, 4}},
        {"last code point", "\xf4\x8f\xbf\xbf", {0x10FFFF, 4}, {0x10FFFF, 4}},
        {"high surrogate", "\xed\xa0\x80", {0, 0}, {0xD800, 3}},
        {"low surrogate", "\xed\xbf\xbf", {0, 0}, {0xDFFF, 3}},
        {"a lone continuation byte", "\x80", {0, 0}, {0, 0}},
        {"overlong two bytes", "\xc1\xbf", {0, 0}, {0, 0}},
        {"overlong three bytes", "\xe0\x9f\xbf", {0, 0}, {0, 0}},
        {"overlong four bytes", "\xf0\x8f\xbf\xbf", {0, 0}, {0, 0}},
        {"past U+10FFFF", "\xf4\x90\x80\x80", {0, 0}, {0, 0}},
        {"lead past F4", "\xf5\x80\x80\x80", {0, 0}, {0, 0}},
        {"cut short", "\xe2\x82", {0, 0}, {0, 0}},
        {"continuation wanting", "\xe2\x82x", {0, 0}, {0, 0}},
        {"Latin-1 byte", "\xe9t\xe9", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Character strict = decodeUtf8(c.bytes);
        EXPECT_EQ(strict.code, c.strict.code);
        EXPECT_EQ(strict.size, c.strict.size);
        const Character surrogate = decodeUtf8(c.bytes, Surrogates::allowed);
        EXPECT_EQ(surrogate.code, c.surrogate.code);
        EXPECT_EQ(surrogate.size, c.surrogate.size);
        // Where no character starts, the first byte is read as Latin-1.
        if (!c.bytes.empty()) {
            const Character first = valdrin::firstCharacter(c.bytes);
            // For "\xe9t\xe9" the strict reading fails, so E9 with size 1 is expected. The cast
            // matters where char is signed: without it the byte would be negative and widen to
            // FFFFFFE9.
            EXPECT_EQ(first.code, strict.size ? strict.code : static_cast<unsigned char>(c.bytes[0]));
            EXPECT_EQ(first.size, strict.size ? strict.size : 1u);
        }
    }
}

// Goes through the whole range, surrogates included, which is why they are allowed when reading
// back. ASSERT ends the test at the first mismatch instead of reporting up to a million of them.
TEST(Utf8, EveryCodePointIsWrittenInTheFormThatReadsBackAsIt) {
    for (std::uint32_t code = 0; code <= 0x10FFFF; ++code) {
        char bytes[valdrin::maxUtf8Bytes];
        // encodeUtf8 returns the position after the last byte it wrote, so the distance from the
        // start is the length. No terminating zero is counted on.
        const std::size_t size = static_cast<std::size_t>(valdrin::encodeUtf8(code, bytes) - bytes);
        const Character back = decodeUtf8(std::string_view(bytes, size), Surrogates::allowed);
        ASSERT_EQ(back.code, code);
        ASSERT_EQ(back.size, size);
        ASSERT_EQ(size, code < 0x80 ? 1u : code < 0x800 ? 2u : code < 0x10000 ? 3u : 4u);
    }
}

// Besides the units themselves, this checks that the surrogate helpers agree with encodeUtf16: a
// pair must be recognised half by half and join to the same code again.
TEST(Utf8, CodePointsBeyondTheBmpTakeASurrogatePair) {
    struct Case {
        std::uint32_t code;
        std::u16string units;
    };
    // For 1F600, taking off 10000 leaves F600: its upper ten bits, 3D, are added to D800 and its
    // lower ten, 200, to DC00, giving D83D DE00. FFFF and 10000 stand on either side of the step
    // from one unit to two.
    const Case cases[] = {
        {0x41, u"A"},
        {0xFFFD, u"\uFFFD"},
        {0xFFFF, std::u16string(1, char16_t(0xFFFF))},
        {0x10000, std::u16string{char16_t(0xD800), char16_t(0xDC00)}},
        {0x1F600, std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {0x10FFFF, std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        char16_t units[2] = {};
        const std::size_t count = valdrin::encodeUtf16(c.code, units);
        EXPECT_EQ(std::u16string(units, count), c.units);
        if (count == 2) {
            EXPECT_TRUE(valdrin::isHighSurrogate(units[0]));
            EXPECT_TRUE(valdrin::isLowSurrogate(units[1]));
            EXPECT_EQ(valdrin::pairedCode(units[0], units[1]), c.code);
        } else {
            // A single unit must never look like half of a pair; FFFD and FFFF lie just above the
            // surrogates, which end at DFFF.
            EXPECT_FALSE(valdrin::isHighSurrogate(units[0]) || valdrin::isLowSurrogate(units[0]));
        }
    }
}

}  // namespace
