/*
 * Copies a probe library into temporary folders, loads it from there and compares the directory it
 * reports with the folder it was copied to. The last test drops that record and compares a call
 * before and after, with a scripted peer counting connections. In each test the TempDir is
 * declared before the DynamicLibrary, so the library object is destroyed before its folder;
 * Windows does not delete a loaded library's file.
 */
#include "DynamicLibrary.h"
#include "Messages.h"
#include "OutputCapture.h"
#include "ScriptedPeer.h"
#include "TempDir.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace valdrin::test;

using ProbeFunction = int(char*, std::size_t);

// The recorded form of the folder `folder`: with its last separator.
std::string recorded(const std::filesystem::path& folder) {
    return platformPath(folder) + valdrin::platform::pathSeparator;
}

// The probe library, copied into `folder` (UTF-8) inside `dir` as a host
// would install it there.
std::filesystem::path installProbe(const TempDir& dir, const std::string& folder = {}) {
    const auto name = sharedLibraryName("ValdrinProbe");
    // u8path reads the bytes as UTF-8 whatever the system's code page. make_preferred turns the
    // "/" of the test names into the platform's separator, so that the string comparisons do not
    // fail on separators alone.
    const auto into = folder.empty() ? dir.path() : (dir.path() / std::filesystem::u8path(folder)).make_preferred();
    std::filesystem::create_directories(into);
    std::filesystem::copy_file(std::filesystem::path(VALDRIN_PROBE_DIR) / name, into / name);
    return into / name;
}

std::string recordedDirectory(const DynamicLibrary& probe) {
    char directory[4096] = {};
    const auto read = probe.function<ProbeFunction>("probeRecordedDirectory");
    // A missing export or a zero return becomes a text that equals no folder's path, so the
    // caller's comparison fails and shows the reason.
    if (!read || !read(directory, sizeof directory))
        return "<no record>";
    return directory;
}

TEST(Lifetime, LoadRecordsTheLibrarysOwnDirectory) {
    TempDir dir;
    DynamicLibrary probe(installProbe(dir));
    EXPECT_EQ(recordedDirectory(probe), recorded(dir.path()));
}

TEST(Lifetime, RecordsFoldersOfAnyName) {
    // The last folder has 3 * 120 + 2 = 362 characters, past the 260 of MAX_PATH, while each
    // single name stays below the usual limit of 255.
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
        EXPECT_EQ(recordedDirectory(probe), recorded(file.parent_path()));
    }
}

// The whole path, however long: a cut one would name an ancestor folder.
TEST(Lifetime, RecordsAPathOfOver1024CharactersWhole) {
    TempDir dir;
    std::string folder;
    // The length of the temporary folder varies, so names are added until the total is reached.
    // From a 20-character folder, seven names give 20 + 1 + 1056 = 1077, still too short, and the
    // eighth brings the path to 1228.
    while (platformPath(dir.path() / std::filesystem::u8path(folder)).size() < 1100)
        folder += (folder.empty() ? "" : "/") + std::string(150, 'd');
    const auto file = installProbe(dir, folder);
    ASSERT_GT(platformPath(file).size(), 1100u);
    DynamicLibrary probe(file);
    EXPECT_EQ(recordedDirectory(probe), recorded(file.parent_path()));
}

TEST(Lifetime, ReloadingFromElsewhereBuildsANewRecord) {
    TempDir first;
    TempDir second;
    DynamicLibrary probe(installProbe(first));
    EXPECT_EQ(recordedDirectory(probe), recorded(first.path()));
    probe.unload();

    probe = DynamicLibrary(installProbe(second));
    EXPECT_EQ(recordedDirectory(probe), recorded(second.path()));
}

TEST(Lifetime, TwoCopiesLoadedAtOnceKeepTheirOwnRecords) {
    TempDir first;
    TempDir second;
    DynamicLibrary one(installProbe(first));
    DynamicLibrary two(installProbe(second));
    // Both copies are loaded before either is asked, so a record shared between them would show
    // the second folder here.
    EXPECT_EQ(recordedDirectory(one), recorded(first.path()));
    EXPECT_EQ(recordedDirectory(two), recorded(second.path()));
}

// Without a record a call fails at once, with one line, and sends nothing:
// it never takes the settings of another folder.
TEST(Lifetime, ACallWithoutARecordFailsAndSendsNothing) {
    ScriptedPeer peer(3738);
    peer.respondWith([](const std::string&) { return answer(returnCodeAnswer(0)); });
    TempDir dir;
    const auto file = installProbe(dir);
    dir.write("Valdrin.ini", "[CFG]\nUSER=alice\n");
    DynamicLibrary probe(file);
    const auto call = probe.function<int(int*)>("probeCloseTramok");
    ASSERT_NE(call, nullptr);
    int returnCode = 4242;
    // This call shows that the peer answers and the settings work, so the failure below can only
    // come from the dropped record. It also sets the connection count that must stay at 1.
    ASSERT_EQ(call(&returnCode), 0) << "with its record the probe calls as the library does";
    ASSERT_EQ(peer.connections(), 1u);

    probe.function<void()>("probeDropRecord")();
    // The successful call may have changed the integer, so it is set again to make the later check
    // meaningful.
    returnCode = 4242;
    OutputCapture capture;
    const int result = call(&returnCode);
    const std::string report = capture.finish();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(returnCode, 4242);
    EXPECT_EQ(report,
              "Valdrin_API_closeTramok: the library's own folder is not known, so neither is its Valdrin.ini; "
              "nothing was sent\n");
    EXPECT_EQ(peer.connections(), 1u);
}

}  // namespace
