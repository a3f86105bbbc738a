#include "FaultReport.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskSecrets, ReplacesEveryOccurrenceLongestSecretFirst) {
    const std::pair<const char*, const char*> cases[] = {
        {"no secret here", "no secret here"},
        {"pw=QUJD and QUJD", "pw=*** and ***"},
        {"ABC in clear", "*** in clear"},
        // A shorter secret inside a longer one: the longer goes whole.
        {"QUJDQU", "******"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(valdrin::maskSecrets(text, {"ABC", "QUJD", "QU", ""}), expected) << text;
}

}  // namespace
