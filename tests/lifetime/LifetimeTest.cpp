#include "DynamicLibrary.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace valdrin::test;

using ProbeFunction = int(char*, std::size_t);

// The probe library, copied into `folder` (UTF-8) inside `dir` as a host
// would install it there.
std::filesystem::path installProbe(const TempDir& dir, const std::string& folder = {}) {
    const auto name = sharedLibraryName("ValdrinProbe");
    const auto into = folder.empty() ? dir.path() : (dir.path() / std::filesystem::u8path(folder)).make_preferred();
    std::filesystem::create_directories(into);
    std::filesystem::copy_file(std::filesystem::path(VALDRIN_PROBE_DIR) / name, into / name);
    return into / name;
}

std::string recordedDirectory(const DynamicLibrary& probe) {
    char directory[4096] = {};
    const auto read = probe.function<ProbeFunction>("probeRecordedDirectory");
    if (!read || !read(directory, sizeof directory))
        return "<no record>";
    return directory;
}

TEST(Lifetime, LoadRecordsTheLibrarysOwnDirectory) {
    TempDir dir;
    DynamicLibrary probe(installProbe(dir));
    EXPECT_EQ(recordedDirectory(probe), drivePath(dir.path()) + "\\");
}

TEST(Lifetime, RecordsFoldersOfAnyName) {
    const std::pair<const char*, std::string> folders[] = {
        {"spaces", "Program Files (x86)/Session Close Tool"},
        {"Latin-1", "Caf\u00e9 \u00dcbersicht"},
        {"Cyrillic", "\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b/\u0422\u0435\u0441\u0442"},
        {"Japanese", "\u30c6\u30b9\u30c8"},
        {"beyond the BMP", "\U0001F600"},
        {"longer than MAX_PATH", std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(120, 'c')},
    };
    for (const auto& [name, folder] : folders) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto file = installProbe(dir, folder);
        DynamicLibrary probe(file);
        EXPECT_EQ(recordedDirectory(probe), drivePath(file.parent_path()) + "\\");
    }
}

// The record keeps 1023 characters of the module's path: cut inside the
// file name, the directory is whole.
TEST(Lifetime, APathCutInTheFileNameKeepsItsDirectory) {
    TempDir dir;
    const std::size_t base = drivePath(dir.path()).size() + 1;
    const std::size_t directoryLength = 1016;  // with its last backslash; the file name takes it past 1023
    std::string folder;
    for (std::size_t remaining = directoryLength - base - 1; remaining > 0;) {
        if (!folder.empty()) {
            folder += '/';
            --remaining;
        }
        std::size_t part = std::min<std::size_t>(200, remaining);
        if (remaining - part == 1)
            --part;  // no empty name after the next separator
        folder.append(part, 'd');
        remaining -= part;
    }
    const auto file = installProbe(dir, folder);
    ASSERT_EQ(drivePath(file.parent_path()).size() + 1, directoryLength);
    ASSERT_GT(drivePath(file).size(), 1023u);
    DynamicLibrary probe(file);
    EXPECT_EQ(recordedDirectory(probe), drivePath(file.parent_path()) + "\\");
}

TEST(Lifetime, ReloadingFromElsewhereBuildsANewRecord) {
    TempDir first;
    TempDir second;
    DynamicLibrary probe(installProbe(first));
    EXPECT_EQ(recordedDirectory(probe), drivePath(first.path()) + "\\");
    probe.unload();

    probe = DynamicLibrary(installProbe(second));
    EXPECT_EQ(recordedDirectory(probe), drivePath(second.path()) + "\\");
}

TEST(Lifetime, TwoCopiesLoadedAtOnceKeepTheirOwnRecords) {
    TempDir first;
    TempDir second;
    DynamicLibrary one(installProbe(first));
    DynamicLibrary two(installProbe(second));
    EXPECT_EQ(recordedDirectory(one), drivePath(first.path()) + "\\");
    EXPECT_EQ(recordedDirectory(two), drivePath(second.path()) + "\\");
}

}  // namespace
