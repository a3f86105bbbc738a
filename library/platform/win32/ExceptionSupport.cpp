#include "ExceptionSupport.h"
#include "ModuleAllocation.h"

#include <exception>

namespace valdrin::platform {
namespace {

#if defined(__i386__) && !defined(__USING_SJLJ_EXCEPTIONS__)
// The DWARF unwinder's interface (libgcc's unwind-dw2-fde.h).
struct UnwindBases {
    void* text;
    void* data;
    void* function;
};
extern "C" const void* _Unwind_Find_FDE(void* address, UnwindBases* bases);
extern "C" void __register_frame_info(const void* begin, void* object);
using FindFrame = const void* (*)(void* address, UnwindBases* bases);

// Whether the DLL's own unwinder knows its frames, after registering them
// when the start-up code gave them to the shared libgcc only: the tables
// are the section of the DLL's image that holds the frame description the
// shared libgcc has for this very function.
bool ownUnwinderKnowsOwnFrames(HMODULE module) {
    void* const here = reinterpret_cast<void*>(&ownUnwinderKnowsOwnFrames);
    UnwindBases bases;
    if (_Unwind_Find_FDE(here, &bases))
        return true;
    const HMODULE shared = GetModuleHandleW(L"libgcc_s_dw2-1.dll");
    const auto find = shared ? reinterpret_cast<FindFrame>(
                                   reinterpret_cast<void (*)()>(GetProcAddress(shared, "_Unwind_Find_FDE")))
                             : nullptr;
    const auto* frame = static_cast<const unsigned char*>(find ? find(here, &bases) : nullptr);
    if (!frame)
        return false;
    auto* const image = reinterpret_cast<const unsigned char*>(module);
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        const unsigned char* start = image + section->VirtualAddress;
        if (frame < start || frame >= start + section->Misc.VirtualSize)
            continue;
        // libgcc's record of a registered object: a few words, kept for good.
        alignas(void*) static unsigned char object[16 * sizeof(void*)];
        __register_frame_info(start, object);
        return _Unwind_Find_FDE(here, &bases) != nullptr;
    }
    return false;
}
#else
bool ownUnwinderKnowsOwnFrames(HMODULE) { return true; }
#endif

}  // namespace

void prepareExceptions(HMODULE module) {
    prepareModuleAllocation();
    if (!ownUnwinderKnowsOwnFrames(module))
        return;  // no exception could be caught: none is thrown here
    // The record of exceptions in flight, made on this thread's first use.
    // Declared pure: only a result that is kept makes the call.
    volatile int inFlight = std::uncaught_exceptions();
    (void)inFlight;
    // An exception too large for malloc at this moment comes from the
    // reserve, and so makes the reserve's lock, a block much smaller. Nothing
    // else runs in the DLL while it is being loaded.
    struct Large {
        char bytes[256];
    };
    refuseBlocksFrom(sizeof(Large));
    try {
        throw Large{};
    } catch (const Large&) {
    }
    refuseBlocksFrom(0);
    markThread();  // readied as readyCallingThread readies a thread
}

}  // namespace valdrin::platform
