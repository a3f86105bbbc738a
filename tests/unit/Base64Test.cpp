/*
 * Checks valdrin::encodeBase64 against short inputs with known results, one input of 254 bytes and
 * a table included from base64_cases.inc. The tests all go through encoded(), which returns what
 * the encoder left in its output string.
 */
#include "Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct Case {
    std::string_view input;
    std::string_view expected;
};

std::string encoded(std::string_view input) {
    // Holds text beforehand, so an encoder that appended instead of replacing would fail the
    // comparisons.
    std::string output = "left over from before";
    valdrin::encodeBase64(input, output);
    return output;
}

TEST(Base64, EncodesEachRemainderAndPadsIt) {
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string_view("\0", 1), "AA=="},
        {std::string_view("\0\0\0", 3), "AAAA"},
        {"\xff", "/w=="},
        {"\xff\xff\xff", "////"},
        {"\xfb\xef\xbe", "++++"},
        {"\x80\x81\xfe", "gIH+"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encoded(c.input), c.expected) << "input of " << c.input.size() << " bytes";
}

TEST(Base64, LongestSettingGives340Characters) {
    // 254 bytes are 84 groups of three and a rest of two, which makes 85 groups of four
    // characters, the last with one '='.
    const std::string output = encoded(std::string(254, 'x'));
    EXPECT_EQ(output.size(), 340u);
    EXPECT_EQ(output.substr(output.size() - 2), "g=");
}

TEST(Base64, AgreesWithAnIndependentEncoderOnEveryLength) {
    const Case cases[] = {
#include "base64_cases.inc"
    };
    for (const Case& c : cases)
        EXPECT_EQ(encoded(c.input), c.expected) << "input of " << c.input.size() << " bytes";
}

}  // namespace
