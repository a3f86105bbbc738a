/*
 * Samples what the calling process holds at one moment: its open descriptors or handles, and its
 * resident bytes. Each platform brings its own pair of helpers, and currentProcessUsage runs them
 * one after the other, so the two figures are taken close together but not atomically. Nothing is
 * kept between calls, and a figure that cannot be read ends in an exception rather than a zero
 * that would pass for a measurement.
 */
#include "ProcessUsage.h"

#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <algorithm>
#include <vector>

#include <windows.h>
#include <psapi.h>
#include <winternl.h>
#else
#include <filesystem>
#include <fstream>
#endif

namespace valdrin::test {

#ifdef _WIN32

namespace {

// GetProcessHandleCount would say it directly, but Wine answers it with 0
// (a stub); the system's handle table, which lists the handles of every
// process, is filled there as on Windows.
long openHandles() {
    const NTSTATUS lengthMismatch = static_cast<NTSTATUS>(0xC0000004L);
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const NTSTATUS status = NtQuerySystemInformation(SystemHandleInformation, buffer.data(),
                                                         static_cast<ULONG>(buffer.size()), &needed);
        // The table's size is not known beforehand and may change between two queries. Taking at
        // least double, 65536 bytes and then 131072 or more, makes each retry progress even if the
        // reported need is already out of date.
        if (status == lengthMismatch) {
            buffer.resize(std::max<std::size_t>(needed, buffer.size() * 2));
            continue;
        }
        if (!NT_SUCCESS(status))
            throw std::runtime_error("cannot read the system's handle table: " + std::to_string(status));
        const auto* table = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
        long count = 0;
        for (ULONG i = 0; i < table->Count; ++i)
            if (table->Handle[i].OwnerPid == GetCurrentProcessId())
                ++count;
        return count;
    }
}

std::int64_t residentBytes() {
    PROCESS_MEMORY_COUNTERS memory{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        throw std::runtime_error("cannot read the process's memory use: " + std::to_string(GetLastError()));
    return static_cast<std::int64_t>(memory.WorkingSetSize);
}

}  // namespace

ProcessUsage currentProcessUsage() { return {openHandles(), residentBytes()}; }

#else

namespace {

// The directory's own descriptor is among the entries, the same at every count.
long openDescriptors() {
    long count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

std::int64_t residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        // A line "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
        if (key == "VmRSS:") {
            std::int64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        // Drops the rest of the line, so that the next read starts at a key and not at a value.
        status.ignore(1 << 16, '\n');
    }
    throw std::runtime_error("no VmRSS in /proc/self/status");
}

}  // namespace

ProcessUsage currentProcessUsage() { return {openDescriptors(), residentBytes()}; }

#endif

}  // namespace valdrin::test
