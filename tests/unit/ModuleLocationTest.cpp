#include "ModuleLocation.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace {

using valdrin::ModuleLocation;

TEST(ModuleLocation, SplitsDriveLetterPathsAndRefusesOthers) {
    struct Case {
        const char* modulePath;
        const char* directory;
        const char* fileName;
        const char* drive;
        const char* configPath;
    };
    const Case cases[] = {
        {R"(C:\Apps\Tool\Valdrin.dll)", R"(C:\Apps\Tool\)", "Valdrin.dll", "C:", R"(C:\Apps\Tool\.\Valdrin.ini)"},
        {R"(C:\Valdrin.dll)", R"(C:\)", "Valdrin.dll", "C:", R"(C:\.\Valdrin.ini)"},
        {R"(\\server\share\Valdrin.dll)", "", "", "", R"(.\Valdrin.ini)"},
        {R"(\\?\C:\Apps\Valdrin.dll)", "", "", "", R"(.\Valdrin.ini)"},
        {"Valdrin.dll", "", "", "", R"(.\Valdrin.ini)"},
        {R"(Apps\Valdrin.dll)", "", "", "", R"(.\Valdrin.ini)"},
        {"", "", "", "", R"(.\Valdrin.ini)"},
        {R"(C:\Apps\)", R"(C:\Apps\)", "", "C:", R"(C:\Apps\.\Valdrin.ini)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modulePath);
        const ModuleLocation location = valdrin::makeModuleLocation(c.modulePath);
        EXPECT_EQ(location.directory, c.directory);
        EXPECT_EQ(location.fileName, c.fileName);
        EXPECT_EQ(location.drive, c.drive);
        EXPECT_EQ(valdrin::resolvePath(R"(.\Valdrin.ini)", location), c.configPath);
    }
}

TEST(ModuleLocation, ResolvesPathsByPlainConcatenation) {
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
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(valdrin::resolvePath(path, location), expected) << "path " << path;
}

TEST(ModuleLocation, EmptyRecordLeavesEveryPathUnchanged) {
    const ModuleLocation empty;
    for (const char* path : {"", R"(.\Valdrin.ini)", R"(\cfg\x.ini)", "ab", R"(D:\x.ini)"})
        EXPECT_EQ(valdrin::resolvePath(path, empty), path);
}

TEST(ModuleLocation, RecordIsBuiltOnceAndRebuiltAfterRelease) {
    valdrin::releaseModuleLocation();
    ASSERT_FALSE(valdrin::hasModuleLocation());

    // No module given: the main executable, this test program.
    const ModuleLocation& first = valdrin::getModuleLocation(nullptr);
    EXPECT_TRUE(valdrin::hasModuleLocation());
    const std::string executable = valdrin::platform::moduleFileName(nullptr);
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ(first.directory + first.fileName, executable);
    EXPECT_EQ(first.drive, executable.substr(0, 2));

    // Later calls ignore their argument and return the same record.
    EXPECT_EQ(&valdrin::getModuleLocation(&first), &first);

    valdrin::releaseModuleLocation();
    EXPECT_FALSE(valdrin::hasModuleLocation());
    EXPECT_EQ(valdrin::getModuleLocation(nullptr).directory + valdrin::getModuleLocation(nullptr).fileName,
              executable);
    valdrin::releaseModuleLocation();
}

}  // namespace
