// A host process that makes one call of the export and then searches all of
// its own readable memory for secrets: whatever the library or the toolkit
// left behind is found there, and nothing of the test's own is.
//
// usage: secretScanHost [--cancel-reading <feed> | --signal] <library> <resultFile> <maskedSecret>...
// Each secret comes as hexadecimal digits of its bytes XOR 0x5A, so that the
// process never holds it in the clear itself: the search unmasks byte by
// byte as it compares. <resultFile> gets one line:
//   result=R returnCode=N found=F1,F2,...   (copies of each secret found)
//
// On Linux the search also covers every block the process frees during the
// call: the host's own free() looks into each before the C library takes
// it back, since a block freed unwiped may be reused, and overwritten,
// before the search.
//
// --cancel-reading (Linux): the library's Valdrin.ini is a FIFO. The call
// runs on a thread of its own; the host passes the bytes of <feed> into the
// FIFO (from file to FIFO inside the system, never through its own memory),
// waits until the thread waits in its read for more, cancels it and joins
// it, then searches (result -1: the call never returned).
//
// --signal: right after the call the host takes a signal (on Windows raises
// an exception that a vectored handler continues), whose handler runs on the
// thread's own stack: the system saves the processor's registers into the
// handler's frame there, below the host's frame, where the call's frames
// were.
//
// Built as secretScanHostLazy it is bound lazily (no BIND_NOW): its first
// call of each C library function, one of them right after the call, goes
// through the dynamic linker's resolver, which saves the vector registers on
// the stack just as deep.

#include "LoadedExport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include "WaitingThread.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#endif

namespace {

constexpr unsigned char maskByte = 0x5A;
using Masked = std::vector<unsigned char>;

Masked fromHex(const char* hex) {
    Masked bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes.push_back(static_cast<unsigned char>(std::strtoul(std::string(p, 2).c_str(), nullptr, 16)));
    return bytes;
}

// Copies of the secret `masked` stands for in `size` bytes at `data`.
std::size_t countIn(const unsigned char* data, std::size_t size, const Masked& masked) {
    std::size_t found = 0;
    for (std::size_t i = 0; masked.size() <= size && i <= size - masked.size(); ++i) {
        std::size_t j = 0;
        while (j < masked.size() && (data[i + j] ^ maskByte) == masked[j])
            ++j;
        found += j == masked.size();
    }
    return found;
}

// Calls `visit(address, size)` for every readable region of the process.
// What it reads the list into is made beforehand (`maps`, with room for the
// whole list), so that it allocates nothing.
template <class Visit>
void forEachReadableRegion(std::vector<char>& maps, Visit visit) {
#ifdef _WIN32
    (void)maps;
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    auto* address = static_cast<unsigned char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (address < system.lpMaximumApplicationAddress && VirtualQuery(address, &region, sizeof region)) {
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (region.State == MEM_COMMIT && (region.Protect & readable) && !(region.Protect & PAGE_GUARD))
            visit(static_cast<std::uintptr_t>(reinterpret_cast<std::uintptr_t>(region.BaseAddress)), region.RegionSize);
        address = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize;
    }
#else
    const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file == -1)
        std::exit(2);
    std::size_t filled = 0;
    for (ssize_t got; filled + 1 < maps.size() && (got = read(file, maps.data() + filled, maps.size() - 1 - filled)) > 0;)
        filled += static_cast<std::size_t>(got);
    close(file);
    if (filled + 1 >= maps.size())
        std::exit(2);  // the list did not fit
    maps[filled] = '\0';
    // Read whole before visiting: the visits change the list.
    for (const char* line = maps.data(); *line;) {
        unsigned long start = 0, end = 0;
        char permissions[5] = "";
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, permissions) == 3 && permissions[0] == 'r')
            visit(start, end - start);
        const char* next = std::strchr(line, '\n');
        line = next ? next + 1 : line + std::strlen(line);
    }
#endif
}

// Reads memory through the system, so that a region that turns out not to
// be readable fails the read instead of the process.
class MemoryReader {
  public:
#ifdef _WIN32
    std::size_t read(std::uintptr_t address, unsigned char* into, std::size_t size) const {
        SIZE_T got = 0;
        return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(address), into, size, &got) ? got
                                                                                                            : 0;
    }
#else
    MemoryReader() : memory_(open("/proc/self/mem", O_RDONLY | O_CLOEXEC)) {}
    ~MemoryReader() { close(memory_); }
    std::size_t read(std::uintptr_t address, unsigned char* into, std::size_t size) const {
        const ssize_t got = pread(memory_, into, size, static_cast<off_t>(address));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

  private:
    int memory_;
#endif
};

using valdrin::test::CloseTramok;

// Not beside the address sanitizer, whose own free() this would displace
// (the suite does not search its memory).
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
#define WATCH_FREED_BLOCKS 1
#endif

#ifdef WATCH_FREED_BLOCKS
// The secrets while the call runs, and copies of each in blocks freed.
std::vector<Masked>* watched = nullptr;
std::atomic<std::size_t> freedCopies[8];
#endif

#ifndef _WIN32
struct CancelledCall {
    CloseTramok closeTramok;
    std::atomic<pid_t> thread{0};
    int returnCode = 4242;
};

void* callOnThread(void* argument) {
    auto* call = static_cast<CancelledCall*>(argument);
    call->thread = gettid();
    call->closeTramok(&call->returnCode);
    return nullptr;
}

// The call cancelled while it reads the FIFO `fifo`, fed from `feed`.
// Returns the returnCode it left, or -1 when it could not be arranged.
int cancelWhileReading(CloseTramok closeTramok, const std::string& fifo, const char* feed) {
    CancelledCall call{closeTramok};
    pthread_t thread;
    if (pthread_create(&thread, nullptr, callOnThread, &call) != 0)
        return -1;
    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // once the library opened it
    const int source = open(feed, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    bool fed = writer != -1 && source != -1 && fstat(source, &status) == 0 &&
               sendfile(writer, source, nullptr, static_cast<std::size_t>(status.st_size)) == status.st_size;
    while (fed && !call.thread)
        ;
    fed = fed && valdrin::test::awaitSystemCall(call.thread, SYS_read);
    pthread_cancel(thread);
    void* value = nullptr;
    pthread_join(thread, &value);
    close(source);
    close(writer);
    return fed && value == PTHREAD_CANCELED ? call.returnCode : -1;
}
#endif

#ifdef _WIN32
constexpr DWORD signalException = 0xE0005A5A;
volatile LONG signalsTaken = 0;
LONG CALLBACK takeSignal(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != signalException)
        return EXCEPTION_CONTINUE_SEARCH;
    signalsTaken = signalsTaken + 1;
    return EXCEPTION_CONTINUE_EXECUTION;
}

bool takeSignalHere() {
    RaiseException(signalException, 0, 0, nullptr);
    return signalsTaken == 1;
}
#else
volatile sig_atomic_t signalsTaken = 0;
void takeSignal(int) { signalsTaken = signalsTaken + 1; }

bool takeSignalHere() { return raise(SIGUSR1) == 0 && signalsTaken == 1; }
#endif

}  // namespace

#ifdef WATCH_FREED_BLOCKS
extern "C" void __libc_free(void* block);

extern "C" void free(void* block) {
    if (block && watched) {
        const auto* bytes = static_cast<const unsigned char*>(block);
        const std::size_t size = malloc_usable_size(block);
        for (std::size_t s = 0; s < watched->size() && s < 8; ++s)
            freedCopies[s] += countIn(bytes, size, (*watched)[s]);
    }
    __libc_free(block);
}
#endif

int main(int argc, char** argv) {
    const char* cancelFeed = nullptr;
    bool signalAfter = false;
    if (argc > 2 && std::string(argv[1]) == "--cancel-reading") {
        cancelFeed = argv[2];
        argv += 2;
        argc -= 2;
    } else if (argc > 1 && std::string(argv[1]) == "--signal") {
        signalAfter = true;
        ++argv;
        --argc;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s [--cancel-reading <feed> | --signal] <library> <resultFile> <maskedSecret>...\n",
                     argv[0]);
        return 2;
    }
#ifdef _WIN32
    const char* const nowhere = "NUL";
#else
    const char* const nowhere = "/dev/null";
#endif
    if (!std::freopen(nowhere, "w", stderr))  // the library's report: the suite checks it elsewhere
        return 2;
    // Unbuffered, as stderr starts: a buffer of the host's own would keep a
    // copy of the report, out of the library's reach.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::vector<Masked> secrets;
    for (int i = 3; i < argc; ++i)
        secrets.push_back(fromHex(argv[i]));

    const CloseTramok closeTramok = valdrin::test::loadExport(argv[1]);
    if (!closeTramok)
        return 2;
    // Everything the search needs is made before the call: memory allocated
    // after it could land on what the call freed and hide it.
    std::vector<std::size_t> found(secrets.size(), 0);
    constexpr std::size_t chunkSize = 1 << 16;
    std::vector<unsigned char> chunk(chunkSize + 1024);
    const MemoryReader memory;
    std::vector<char> maps(1 << 20);

#ifdef _WIN32
    if (signalAfter && !AddVectoredExceptionHandler(1, takeSignal))
        return 2;
#else
    struct sigaction action {};
    action.sa_handler = takeSignal;
    if (signalAfter && sigaction(SIGUSR1, &action, nullptr) != 0)
        return 2;
#endif

    int returnCode = 4242;
    int result = -1;
#ifdef WATCH_FREED_BLOCKS
    watched = &secrets;
#endif
    if (!cancelFeed) {
        result = closeTramok(&returnCode);
        if (signalAfter && !takeSignalHere())
            return 2;
    } else {
#ifndef _WIN32
        const std::string library = argv[1];
        const std::string fifo = library.substr(0, library.rfind('/') + 1) + "Valdrin.ini";
        returnCode = cancelWhileReading(closeTramok, fifo, cancelFeed);
        if (returnCode == -1)
            return 2;
#endif
    }

#ifdef WATCH_FREED_BLOCKS
    watched = nullptr;
#endif
#ifdef WATCH_FREED_BLOCKS
    for (std::size_t s = 0; s < secrets.size() && s < 8; ++s)
        found[s] = freedCopies[s];
#endif
    {
        forEachReadableRegion(maps, [&](std::uintptr_t start, std::size_t size) {
            // Chunks overlap by the longest secret, so none is missed at a seam.
            constexpr std::size_t overlap = 1024;
            for (std::size_t offset = 0; offset < size; offset += chunkSize) {
                const std::size_t want = std::min(size - offset, chunkSize + overlap);
                const std::size_t got = memory.read(start + offset, chunk.data(), want);
                for (std::size_t s = 0; s < secrets.size(); ++s)
                    found[s] += countIn(chunk.data(), std::min(got, chunkSize + secrets[s].size() - 1), secrets[s]);
            }
        });
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 2;
    std::fprintf(out, "result=%d returnCode=%d found=", result, returnCode);
    for (std::size_t s = 0; s < found.size(); ++s)
        std::fprintf(out, "%s%zu", s ? "," : "", found[s]);
    std::fputc('\n', out);
    return std::fclose(out) == 0 ? 0 : 2;
}
