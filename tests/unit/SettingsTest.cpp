/*
 * Checks what readSettings takes from an INI file. Every test has a TempDir of its own, so no
 * Valdrin.ini of one test reaches another, and hands the path over through platformPath. What the
 * file holds is then compared with the fields of the Settings returned.
 */
#include "Settings.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

using valdrin::test::platformPath;
using valdrin::test::TempDir;

TEST(Settings, MissingFileGivesDefaults) {
    TempDir dir;
    const valdrin::Settings settings = valdrin::readSettings(platformPath(dir.path() / "Valdrin.ini"));
    EXPECT_EQ(settings.timeout, 0);
    EXPECT_EQ(settings.user, "");
    EXPECT_EQ(settings.password, "");
}

TEST(Settings, ReadsTheThreeKeysOfSectionCfgOnly) {
    TempDir dir;
    // USER and PASSWORD also stand in the sections around [CFG]: a reader that ignored sections
    // would give "mallory" if it took the first match or "other" if it took the last.
    const auto file = dir.write("Valdrin.ini",
                                "[OTHER]\r\nUSER=mallory\r\nTIMEOUT=99\r\n"
                                "[CFG]\r\nTIMEOUT=30\r\nUSER=alice\r\nPASSWORD=s3cret & more\r\nHOST=ignored\r\n"
                                "[LATER]\r\nPASSWORD=other\r\n");
    const valdrin::Settings settings = valdrin::readSettings(platformPath(file));
    EXPECT_EQ(settings.timeout, 30);
    EXPECT_EQ(settings.user, "alice");
    EXPECT_EQ(settings.password, "s3cret & more");
}

TEST(Settings, CutsLongTextsTo254Characters) {
    TempDir dir;
    const std::string user(300, 'u');
    // The cut falls exactly between the last p and "tail", so one character too many would show as
    // a t.
    const std::string password = std::string(254, 'p') + "tail";
    const auto file = dir.write("Valdrin.ini", "[CFG]\nUSER=" + user + "\nPASSWORD=" + password + "\n");
    const valdrin::Settings settings = valdrin::readSettings(platformPath(file));
    EXPECT_EQ(settings.user, user.substr(0, 254));
    EXPECT_EQ(settings.password, password.substr(0, 254));
}

TEST(Settings, EachReadSeesTheFileAsItIsNow) {
    TempDir dir;
    const auto file = dir.write("Valdrin.ini", "[CFG]\nUSER=first\nTIMEOUT=5\n");
    EXPECT_EQ(valdrin::readSettings(platformPath(file)).user, "first");
    // Rewrites the same path: a result remembered by file name would still say "first" and 5.
    dir.write("Valdrin.ini", "[CFG]\nUSER=second\nTIMEOUT=-500000\n");
    const valdrin::Settings settings = valdrin::readSettings(platformPath(file));
    EXPECT_EQ(settings.user, "second");
    EXPECT_EQ(settings.timeout, -500000);
}

// The user as characters, the password as bytes: under code page 1252 on
// Windows the same as on Linux for this Latin-1 file.
TEST(Settings, TakesTheUserAsCharactersAndThePasswordAsBytes) {
    TempDir dir;
    // The byte E9 is é in Latin-1 and comes back as UTF-8, C3 A9; the password's FF 80 must come
    // back untouched.
    const auto file = dir.write("Valdrin.ini", "[CFG]\nUSER=Ren\xe9\nPASSWORD=\xff\x80\n");
    const valdrin::Settings settings = valdrin::readSettings(platformPath(file));
    EXPECT_EQ(settings.user, "Ren\xc3\xa9");
    EXPECT_EQ(settings.password, "\xff\x80");
    EXPECT_EQ(settings.problem, "");
}

}  // namespace
