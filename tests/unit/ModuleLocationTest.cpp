/*
 * Checks how a module's path is split into a directory and a file name, how the path of the
 * settings file is built from the directory, and which paths count as absolute. The first two
 * tests run tables of paths, with separate rows for Windows and for other systems, through
 * functions whose results depend on the path alone. The last test works on the one record kept for
 * the whole process, so its steps depend on their order: release, record, record again, release.
 */
#include "ModuleLocation.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

using valdrin::ModuleLocation;

struct SplitCase {
    const char* modulePath;
    const char* directory;
    const char* fileName;
    const char* configPath;
};

// Absolute paths in the platform's form make a record; any other makes none.
TEST(ModuleLocation, SplitsAbsolutePathsAndRefusesOthers) {
    // The directory keeps its final separator, and a path ending in one gives a directory with an
    // empty file name. A refused path leaves both fields empty. A share needs a file below it:
    // \\server\Valdrin.dll would read as server and share with nothing after them.
    const SplitCase cases[] = {
#ifdef _WIN32
        {R"(C:\Apps\Tool\Valdrin.dll)", R"(C:\Apps\Tool\)", "Valdrin.dll", R"(C:\Apps\Tool\.\Valdrin.ini)"},
        {R"(C:\Valdrin.dll)", R"(C:\)", "Valdrin.dll", R"(C:\.\Valdrin.ini)"},
        {R"(\\server\share\Valdrin.dll)", R"(\\server\share\)", "Valdrin.dll", R"(\\server\share\.\Valdrin.ini)"},
        {R"(\\server\share\Apps\Tool\Valdrin.dll)", R"(\\server\share\Apps\Tool\)", "Valdrin.dll",
         R"(\\server\share\Apps\Tool\.\Valdrin.ini)"},
        {R"(\\server\share)", "", "", R"(.\Valdrin.ini)"},
        {R"(\\server\Valdrin.dll)", "", "", R"(.\Valdrin.ini)"},
        {R"(\\?\C:\Apps\Valdrin.dll)", "", "", R"(.\Valdrin.ini)"},  // the platform side takes the prefix off
        {R"(\\\Valdrin.dll)", "", "", R"(.\Valdrin.ini)"},
        {R"(\Apps\Valdrin.dll)", "", "", R"(.\Valdrin.ini)"},
        {"Valdrin.dll", "", "", R"(.\Valdrin.ini)"},
        {R"(Apps\Valdrin.dll)", "", "", R"(.\Valdrin.ini)"},
        {"C:Valdrin.dll", "", "", R"(.\Valdrin.ini)"},
        {"", "", "", R"(.\Valdrin.ini)"},
        {R"(C:\Apps\)", R"(C:\Apps\)", "", R"(C:\Apps\.\Valdrin.ini)"},
#else
        {"/srv/app/libValdrin.so", "/srv/app/", "libValdrin.so", "/srv/app/./Valdrin.ini"},
        {"/libValdrin.so", "/", "libValdrin.so", "/./Valdrin.ini"},
        {"/srv/a\\b/libValdrin.so", "/srv/a\\b/", "libValdrin.so", "/srv/a\\b/./Valdrin.ini"},
        {"/srv/C:\\x/libValdrin.so", "/srv/C:\\x/", "libValdrin.so", "/srv/C:\\x/./Valdrin.ini"},
        {"libValdrin.so", "", "", "./Valdrin.ini"},
        {"app/libValdrin.so", "", "", "./Valdrin.ini"},
        {"", "", "", "./Valdrin.ini"},
#endif
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.modulePath);
        const ModuleLocation location = valdrin::makeModuleLocation(c.modulePath);
        EXPECT_EQ(location.directory, c.directory);
        EXPECT_EQ(location.fileName, c.fileName);
        // An empty directory still gives a usable path, relative to the current directory:
        // "./Valdrin.ini".
        EXPECT_EQ(valdrin::settingsPath(location), c.configPath);
    }
}

// The root a module path must start with to make a record.
TEST(ModuleLocation, PathRootsOfAbsolutePaths) {
    // The root comes without the separator after it, so "C:\Apps\Valdrin.dll" gives "C:". Outside
    // Windows the root of an absolute path is therefore the empty string, and only std::nullopt
    // means that the path is not absolute.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
#ifdef _WIN32
        {R"(C:\Apps\Valdrin.dll)", "C:"},
        {R"(c:\)", "c:"},
        {R"(\\server\share\Apps\Valdrin.dll)", R"(\\server\share)"},
        {R"(\\server\share)", R"(\\server\share)"},
        {R"(\\server\Valdrin.dll)", R"(\\server\Valdrin.dll)"},  // a root without a file below: no record
        {R"(\\?\C:\Apps\Valdrin.dll)", std::nullopt},
        {R"(\\.\C:\Apps\Valdrin.dll)", std::nullopt},
        {R"(\\\Valdrin.dll)", std::nullopt},
        {R"(\Apps\Valdrin.dll)", std::nullopt},
        {"C:Valdrin.dll", std::nullopt},
        {"/srv/app/libValdrin.so", std::nullopt},
        {"", std::nullopt},
#else
        {"/srv/app/libValdrin.so", ""},
        {"/", ""},
        {"srv/libValdrin.so", std::nullopt},
        {"C:\\x", std::nullopt},
        {"", std::nullopt},
#endif
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ(valdrin::platform::pathRoot(path), root) << "path " << path;
}

// Only attach makes the record, once; the export only reads it.
TEST(ModuleLocation, RecordIsMadeOnceAndGoneAfterRelease) {
    // The record outlives a single test, so one left from earlier would make the check for null
    // below meaningless.
    valdrin::releaseModuleLocation();
    ASSERT_EQ(valdrin::getModuleLocation(), nullptr);

    // No module given: the main executable, this test program.
    valdrin::recordModuleLocation(nullptr);
    const ModuleLocation* first = valdrin::getModuleLocation();
    ASSERT_NE(first, nullptr);
    const std::string executable = valdrin::platform::moduleFileName(nullptr);
    // Two empty strings would pass the next comparison too, so the name must be known to hold
    // something first.
    ASSERT_FALSE(executable.empty());
    EXPECT_EQ(first->directory + first->fileName, executable);

    // A record made stays as it is.
    valdrin::recordModuleLocation(&first);
    // The same pointer shows that the second call neither replaced the record nor made another.
    EXPECT_EQ(valdrin::getModuleLocation(), first);

    valdrin::releaseModuleLocation();
    EXPECT_EQ(valdrin::getModuleLocation(), nullptr);
}

}  // namespace
