// The stack protector's guard and its failure, in place of those of GCC's
// protector runtime (libssp), whose start-up asks a cryptographic provider
// for the guard (CryptAcquireContextA): that loads the provider's DLLs while
// the loader lock is held, which nothing run at a DLL's attach may do.
//
// The guard is made as MSVC's start-up makes its security cookie: in the
// DLL's entry point, before the C runtime's start-up and before any
// protected function runs, from what the process has of its own (the time,
// the performance counter and the processor's time stamp, the process and
// thread ids, where the stack and the image lie), all in the system DLL
// every process has mapped. A guard read by a function must not change
// before that function returns: nothing here is protected, and nothing
// protected runs before it.

#include <windows.h>

#include <cstdint>
#include <intrin.h>

extern "C" {

// What every protected function keeps in its frame and checks at return.
void* __stack_chk_guard = nullptr;

// A protected function found its copy of the guard overwritten: its frame,
// the return address included, cannot be trusted. As with MSVC's own check,
// the process ends at once, reported by the system as a stack buffer
// overrun (0xC0000409), without running anything more of its code.
[[noreturn]] __attribute__((no_stack_protector)) void __stack_chk_fail() {
    if (IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE))
        asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE));
    for (;;)
        TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
}

}  // extern "C"

namespace {

// splitmix64's finaliser: every bit of `value` reaches every bit of the result.
__attribute__((no_stack_protector)) std::uint64_t mixed(std::uint64_t value) {
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

__attribute__((no_stack_protector)) std::uintptr_t freshGuard(HANDLE module) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    std::uint64_t guard = mixed(static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime);
    guard = mixed(guard ^ static_cast<std::uint64_t>(counter.QuadPart));
    guard = mixed(guard ^ __rdtsc());
    guard = mixed(guard ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32 | GetCurrentThreadId()));
    guard = mixed(guard ^ reinterpret_cast<std::uintptr_t>(&now));
    guard = mixed(guard ^ reinterpret_cast<std::uintptr_t>(module));
    const auto value = static_cast<std::uintptr_t>(guard);  // 32-bit: its low half, as good as any
    return value != 0 ? value : 1;
}

}  // namespace

// The C runtime's own entry point of a DLL, which starts the C runtime and
// calls DllMain.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

// The DLL's entry point (linked with --entry): the guard first, then the C
// runtime's.
extern "C" __attribute__((no_stack_protector)) BOOL WINAPI ValdrinDllEntry(HANDLE module, DWORD reason,
                                                                            LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH && !__stack_chk_guard)
        __stack_chk_guard = reinterpret_cast<void*>(freshGuard(module));
    return DllMainCRTStartup(module, reason, reserved);
}
