#include "DynamicLibrary.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace valdrin::test;

using ProbeFunction = int(char*, std::size_t);

// The probe library, copied into `dir` as a host would install it there.
std::filesystem::path installProbe(const TempDir& dir) {
    const auto name = sharedLibraryName("ValdrinProbe");
    const auto target = dir.path() / name;
    std::filesystem::copy_file(std::filesystem::path(VALDRIN_PROBE_DIR) / name, target);
    return target;
}

std::string recordedDirectory(const DynamicLibrary& probe) {
    char directory[1024] = {};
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
