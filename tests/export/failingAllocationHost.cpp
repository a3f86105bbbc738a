// A Windows host whose allocations inside the library fail on demand: it
// loads the DLLs named by --preload, then the library, puts its own
// allocation functions in the library's imports of the C runtime's malloc,
// calloc and realloc, and calls the export once, on the thread that loaded
// the library, or with --threads N once on each of N threads of its own,
// started after the load and calling at the same moment. The calls'
// `allocation`-th allocation fails (0: none), or with --from every one from
// it on. It writes "allocations=N", the number the calls asked for, to
// stdout. Exit status: the calls' result, when they all gave the same; 3
// when they differ; 2 when the library cannot be used.
//
// usage: failingAllocationHost <library> <allocation> [--from] [--threads N] [--preload <dll>]...

#include "ImportPatch.h"
#include "LoadedExport.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Malloc = void*(__cdecl*)(std::size_t);
using Calloc = void*(__cdecl*)(std::size_t, std::size_t);
using Realloc = void*(__cdecl*)(void*, std::size_t);

Malloc realMalloc;
Calloc realCalloc;
Realloc realRealloc;
std::atomic<bool> counting{false};
std::atomic<long> made{0};
long failing = 0;
bool fromThereOn = false;

bool fails() {
    if (!counting)
        return false;
    const long number = ++made;
    return failing > 0 && (fromThereOn ? number >= failing : number == failing);
}

void* __cdecl failingMalloc(std::size_t size) { return fails() ? nullptr : realMalloc(size); }
void* __cdecl failingCalloc(std::size_t count, std::size_t size) { return fails() ? nullptr : realCalloc(count, size); }
void* __cdecl failingRealloc(void* block, std::size_t size) {
    return size != 0 && fails() ? nullptr : realRealloc(block, size);
}

valdrin::test::CloseTramok closeTramok;
HANDLE start;  // set when every thread may call
std::atomic<int> waiting{0};

DWORD WINAPI callOnce(void* result) {
    ++waiting;
    WaitForSingleObject(start, INFINITE);
    int returnCode = 4242;
    *static_cast<int*>(result) = closeTramok(&returnCode);
    return 0;
}

// The export called once on each of `count` new threads at the same moment;
// their result, or 3 when they differ; -1 when the threads cannot be had.
int callOnThreads(int count) {
    start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<int> results(static_cast<std::size_t>(count), -1);
    std::vector<HANDLE> threads;
    for (int& result : results) {
        const HANDLE thread = CreateThread(nullptr, 0, callOnce, &result, 0, nullptr);
        if (!start || !thread)
            return -1;
        threads.push_back(thread);
    }
    // Started, each thread is the library's from here on.
    while (waiting < count)
        Sleep(1);
    counting = true;
    SetEvent(start);
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    counting = false;
    for (const HANDLE thread : threads)
        CloseHandle(thread);
    CloseHandle(start);
    for (const int result : results)
        if (result != results.front())
            return 3;
    return results.front();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <library> <allocation> [--from] [--preload <dll>]...\n", argv[0]);
        return 2;
    }
    failing = std::atol(argv[2]);
    int threads = 0;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--from") == 0) {
            fromThereOn = true;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--preload") == 0 && i + 1 < argc) {
            if (!LoadLibraryA(argv[++i]))
                return 2;
        }
    }
    closeTramok = valdrin::test::loadExport(argv[1]);
    HMODULE library = GetModuleHandleA(argv[1]);
    HMODULE runtime = GetModuleHandleA("msvcrt.dll");
    if (!closeTramok || !library || !runtime)
        return 2;
    realMalloc = reinterpret_cast<Malloc>(reinterpret_cast<void (*)()>(GetProcAddress(runtime, "malloc")));
    realCalloc = reinterpret_cast<Calloc>(reinterpret_cast<void (*)()>(GetProcAddress(runtime, "calloc")));
    realRealloc = reinterpret_cast<Realloc>(reinterpret_cast<void (*)()>(GetProcAddress(runtime, "realloc")));
    using valdrin::test::replaceImport;
    if (!replaceImport(library, "msvcrt.dll", "malloc", reinterpret_cast<void*>(failingMalloc)) ||
        !replaceImport(library, "msvcrt.dll", "calloc", reinterpret_cast<void*>(failingCalloc)) ||
        !replaceImport(library, "msvcrt.dll", "realloc", reinterpret_cast<void*>(failingRealloc)))
        return 2;
    int result = 0;
    if (threads > 0) {
        result = callOnThreads(threads);
        if (result < 0)
            return 2;
    } else {
        int returnCode = 4242;
        counting = true;
        result = closeTramok(&returnCode);
        counting = false;
    }
    std::printf("allocations=%ld\n", made.load());
    return result;
}
