#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace valdrin::test {
namespace {

const std::string prefix = "valdrin-test-";

unsigned long processId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

#ifdef _WIN32
std::uint64_t ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Whether process `id` runs and may have made something made at `made`: a
// process started later only has the same id (Wine numbers processes
// afresh in each session).
bool mayOwn(unsigned long id, const FILETIME& made) {
    const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return false;
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
                      (!GetProcessTimes(process, &created, &exited, &kernel, &user) || ticks(created) <= ticks(made));
    CloseHandle(process);
    return runs;
}

// Calls `visit(name, isDirectory, created)` for each entry of `directory`.
template <typename Visit>
void forEachEntry(const std::wstring& directory, Visit visit) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((directory + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            visit(name,
                  (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                      (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0,
                  found.ftCreationTime);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// With the system's own calls and the long-path prefix: the standard
// library's remove_all stops at paths longer than MAX_PATH.
void removeTree(const std::wstring& path) {
    forEachEntry(path, [&](const std::wstring& name, bool isDirectory, const FILETIME&) {
        const std::wstring child = path + L"\\" + name;
        if (isDirectory)
            removeTree(child);
        else
            DeleteFileW(child.c_str());
    });
    RemoveDirectoryW(path.c_str());
}

// `path` absolute, with the long-path prefix and without a final separator.
std::wstring longPath(const std::filesystem::path& path) {
    std::error_code error;
    std::wstring absolute = std::filesystem::absolute(path, error).make_preferred().wstring();
    while (absolute.size() > 3 && absolute.back() == L'\\')
        absolute.pop_back();
    return L"\\\\?\\" + absolute;
}

// A DLL that keeps itself loaded until its process ends (Valdrin.dll does)
// cannot be deleted before then: the directories a test installed it in
// outlive their TempDir. The first TempDir of each process, before it makes its own,
// removes those of processes that have ended, each after renaming it to a
// name of its own, so that two processes never remove the same one.
void removeLeftovers(const std::filesystem::path& base) {
    const std::wstring directory = longPath(base);
    const std::wstring widePrefix(prefix.begin(), prefix.end());
    std::vector<std::pair<std::wstring, FILETIME>> found;
    forEachEntry(directory, [&](const std::wstring& name, bool isDirectory, const FILETIME& created) {
        if (isDirectory && name.compare(0, widePrefix.size(), widePrefix) == 0)
            found.emplace_back(name, created);
    });
    static std::atomic<unsigned> claimed{0};
    for (const auto& [name, created] : found) {
        const unsigned long owner = std::wcstoul(name.c_str() + widePrefix.size(), nullptr, 10);
        if (mayOwn(owner, created))
            continue;
        const std::wstring claim = directory + L"\\" + widePrefix + std::to_wstring(processId()) + L"-removing-" +
                                   std::to_wstring(claimed++);
        if (MoveFileW((directory + L"\\" + name).c_str(), claim.c_str()))
            removeTree(claim);
    }
}
#endif

}  // namespace

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto base = std::filesystem::temp_directory_path();
#ifdef _WIN32
    static const bool swept = (removeLeftovers(base), true);
    (void)swept;
#endif
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / (prefix + std::to_string(processId()) + "-" + std::to_string(stamp) + "-" +
                                 std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) {
            path_ = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
#ifdef _WIN32
    removeTree(longPath(path_));
#else
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
#endif
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& contents) const {
    const auto file = path_ / std::filesystem::u8path(name);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.u8string());
    return file;
}

std::string platformPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.u8string();
#else
    return path.string();
#endif
}

}  // namespace valdrin::test
