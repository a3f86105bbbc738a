#include "ModuleLocation.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace {

using valdrin::ModuleLocation;

struct SplitCase {
    const char* modulePath;
    const char* directory;
    const char* fileName;
    const char* drive;
    const char* configPath;
};

// Absolute paths in the platform's form make a record; any other makes none.
TEST(ModuleLocation, SplitsAbsolutePathsAndRefusesOthers) {
    const SplitCase cases[] = {
#ifdef _WIN32
        {R"(C:\Apps\Tool\Valdrin.dll)", R"(C:\Apps\Tool\)", "Valdrin.dll", "C:", R"(C:\Apps\Tool\.\Valdrin.ini)"},
        {R"(C:\Valdrin.dll)", R"(C:\)", "Valdrin.dll", "C:", R"(C:\.\Valdrin.ini)"},
        {R"(\\server\share\Valdrin.dll)", R"(\\server\share\)", "Valdrin.dll", R"(\\server\share)",
         R"(\\server\share\.\Valdrin.ini)"},
        {R"(\\server\share\Apps\Tool\Valdrin.dll)", R"(\\server\share\Apps\Tool\)", "Valdrin.dll", R"(\\server\share)",
         R"(\\server\share\Apps\Tool\.\Valdrin.ini)"},
        {R"(\\server\share)", "", "", "", R"(.\Valdrin.ini)"},
        {R"(\\server\Valdrin.dll)", "", "", "", R"(.\Valdrin.ini)"},
        {R"(\\?\C:\Apps\Valdrin.dll)", "", "", "", R"(.\Valdrin.ini)"},  // the platform side takes the prefix off
        {R"(\\\Valdrin.dll)", "", "", "", R"(.\Valdrin.ini)"},
        {R"(\Apps\Valdrin.dll)", "", "", "", R"(.\Valdrin.ini)"},
        {"Valdrin.dll", "", "", "", R"(.\Valdrin.ini)"},
        {R"(Apps\Valdrin.dll)", "", "", "", R"(.\Valdrin.ini)"},
        {"C:Valdrin.dll", "", "", "", R"(.\Valdrin.ini)"},
        {"", "", "", "", R"(.\Valdrin.ini)"},
        {R"(C:\Apps\)", R"(C:\Apps\)", "", "C:", R"(C:\Apps\.\Valdrin.ini)"},
#else
        {"/srv/app/libValdrin.so", "/srv/app/", "libValdrin.so", "", "/srv/app/./Valdrin.ini"},
        {"/libValdrin.so", "/", "libValdrin.so", "", "/./Valdrin.ini"},
        {"/srv/a\\b/libValdrin.so", "/srv/a\\b/", "libValdrin.so", "", "/srv/a\\b/./Valdrin.ini"},
        {"/srv/C:\\x/libValdrin.so", "/srv/C:\\x/", "libValdrin.so", "", "/srv/C:\\x/./Valdrin.ini"},
        {"libValdrin.so", "", "", "", "./Valdrin.ini"},
        {"app/libValdrin.so", "", "", "", "./Valdrin.ini"},
        {"", "", "", "", "./Valdrin.ini"},
#endif
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.modulePath);
        const ModuleLocation location = valdrin::makeModuleLocation(c.modulePath);
        EXPECT_EQ(location.directory, c.directory);
        EXPECT_EQ(location.fileName, c.fileName);
        EXPECT_EQ(location.drive, c.drive);
        EXPECT_EQ(valdrin::settingsPath(location), c.configPath);
    }
}

TEST(ModuleLocation, ResolvesPathsByPlainConcatenation) {
#ifdef _WIN32
    const ModuleLocation location = valdrin::makeModuleLocation(R"(C:\Apps\Tool\Valdrin.dll)");
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {R"(..\cfg\x.ini)", R"(C:\Apps\Tool\..\cfg\x.ini)"},
        {R"(\cfg\x.ini)", R"(C:\cfg\x.ini)"},
        {R"(D:\cfg\x.ini)", R"(D:\cfg\x.ini)"},
        {"D:x.ini", R"(C:\Apps\Tool\D:x.ini)"},
        {R"(cfg\x.ini)", R"(C:\Apps\Tool\cfg\x.ini)"},
        {"ab", R"(C:\Apps\Tool\ab)"},
        {R"(D:\)", R"(D:\)"},
    };
#else
    const ModuleLocation location = valdrin::makeModuleLocation("/srv/app/libValdrin.so");
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"../cfg/x.ini", "/srv/app/../cfg/x.ini"},
        {"/cfg/x.ini", "/cfg/x.ini"},
        {"cfg/x.ini", "/srv/app/cfg/x.ini"},
        {".\\x.ini", "/srv/app/.\\x.ini"},
        {"ab", "/srv/app/ab"},
    };
#endif
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(valdrin::resolvePath(path, location), expected) << "path " << path;
}

#ifdef _WIN32
TEST(ModuleLocation, ASharesRootStandsForTheDrive) {
    const ModuleLocation location = valdrin::makeModuleLocation(R"(\\server\share\Apps\Valdrin.dll)");
    EXPECT_EQ(valdrin::resolvePath(R"(\cfg\x.ini)", location), R"(\\server\share\cfg\x.ini)");
    EXPECT_EQ(valdrin::resolvePath(R"(cfg\x.ini)", location), R"(\\server\share\Apps\cfg\x.ini)");
}
#endif

// Only attach makes the record, once; the export only reads it.
TEST(ModuleLocation, RecordIsMadeOnceAndGoneAfterRelease) {
    valdrin::releaseModuleLocation();
    ASSERT_EQ(valdrin::getModuleLocation(), nullptr);

    // No module given: the main executable, this test program.
    valdrin::recordModuleLocation(nullptr);
    const ModuleLocation* first = valdrin::getModuleLocation();
    ASSERT_NE(first, nullptr);
    const std::string executable = valdrin::platform::moduleFileName(nullptr);
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ(first->directory + first->fileName, executable);

    // A record made stays as it is.
    valdrin::recordModuleLocation(&first);
    EXPECT_EQ(valdrin::getModuleLocation(), first);

    valdrin::releaseModuleLocation();
    EXPECT_EQ(valdrin::getModuleLocation(), nullptr);
}

}  // namespace
