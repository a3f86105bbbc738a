#include "VectorRegisters.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

#include <atomic>

namespace valdrin::platform {
namespace {

// Which vector registers the processor has and the system keeps for each
// thread, as far as clearing them needs to know.
enum class VectorRegisters : int {
    unknown,      // not looked at yet
    none,         // no SSE (32-bit only)
    sse,          // xmm
    avx,          // ymm: the system enabled their state in XCR0
    avx512,       // zmm, zmm16-31 (64-bit only) and k0-k7 too
    avx512NoVl,   // the same, where only the 512-bit forms exist (no AVX512VL)
};

VectorRegisters detectVectorRegisters() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return VectorRegisters::none;
#if defined(__i386__)
    if (!(edx & bit_SSE))
        return VectorRegisters::none;
#endif
    if (!(ecx & bit_OSXSAVE) || !(ecx & bit_AVX))
        return VectorRegisters::sse;
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__ __volatile__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    constexpr unsigned sseAndYmm = 0x06, opmaskAndZmm = 0xe0;
    if ((xcr0 & sseAndYmm) != sseAndYmm)
        return VectorRegisters::sse;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) || !(ebx & bit_AVX512F) ||
        (xcr0 & opmaskAndZmm) != opmaskAndZmm)
        return VectorRegisters::avx;
    return ebx & bit_AVX512VL ? VectorRegisters::avx512 : VectorRegisters::avx512NoVl;
}

// Looked up once per process, as cpuid may exit to the hypervisor; threads
// racing on the first call store the same answer.
std::atomic<int> knownVectorRegisters{static_cast<int>(VectorRegisters::unknown)};

VectorRegisters vectorRegisters() {
    auto known = static_cast<VectorRegisters>(knownVectorRegisters.load(std::memory_order_relaxed));
    if (known == VectorRegisters::unknown) {
        known = detectVectorRegisters();
        knownVectorRegisters.store(static_cast<int>(known), std::memory_order_relaxed);
    }
    return known;
}

}  // namespace

// The instructions are the assembler's, whatever the compiler's target, and
// each sequence runs only where detectVectorRegisters found what it uses.
// The clobbers name the registers the compiler knows; zmm16-31 and k0-k7 are
// volatile in every ABI, and a call of this function clobbers them anyway.
#if defined(_WIN64)
// The low halves of xmm6-15 are the caller's: vzeroupper clears all above
// them (and above xmm0-5), then xmm0-5 are cleared whole.
#define VALDRIN_XMM "0,1,2,3,4,5"
#define VALDRIN_YMM "vzeroupper\n\t.irp r," VALDRIN_XMM "\n\tvpxor %%xmm\\r, %%xmm\\r, %%xmm\\r\n\t.endr\n\t"
#define VALDRIN_CLOBBERS "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5"
#elif defined(__x86_64__)
#define VALDRIN_XMM "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"
#define VALDRIN_YMM "vzeroall\n\t"  // the whole of zmm0-15
#define VALDRIN_CLOBBERS                                                                                        \
    "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", \
        "xmm13", "xmm14", "xmm15"
#else
#define VALDRIN_XMM "0,1,2,3,4,5,6,7"
#define VALDRIN_YMM "vzeroall\n\t"  // the whole of zmm0-7, all there are in 32-bit mode
#if defined(__SSE__)
#define VALDRIN_CLOBBERS "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"
#else
#define VALDRIN_CLOBBERS  // code built without SSE holds nothing there
#endif
#endif
#define VALDRIN_SSE ".irp r," VALDRIN_XMM "\n\txorps %%xmm\\r, %%xmm\\r\n\t.endr\n\t"
#define VALDRIN_K ".irp r,0,1,2,3,4,5,6,7\n\tkxorw %%k\\r, %%k\\r, %%k\\r\n\t.endr\n\t"
#if defined(__x86_64__)
// A write of an EVEX-encoded xmm or zmm register clears the whole zmm register.
#define VALDRIN_ZMM16_31(form) \
    ".irp r,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31\n\tvpxord %%" form "\\r, %%" form "\\r, %%" form "\\r\n\t.endr\n\t"
#else
#define VALDRIN_ZMM16_31(form) ""
#endif

#if defined(__GNUC__)
__attribute__((noinline))
#endif
void clearVectorRegisters() {
    switch (vectorRegisters()) {
    case VectorRegisters::avx512:
        __asm__ __volatile__(VALDRIN_YMM VALDRIN_ZMM16_31("xmm") VALDRIN_K : : : VALDRIN_CLOBBERS);
        break;
    case VectorRegisters::avx512NoVl:
        __asm__ __volatile__(VALDRIN_YMM VALDRIN_ZMM16_31("zmm") VALDRIN_K : : : VALDRIN_CLOBBERS);
        break;
    case VectorRegisters::avx:
        __asm__ __volatile__(VALDRIN_YMM : : : VALDRIN_CLOBBERS);
        break;
    case VectorRegisters::sse:
        __asm__ __volatile__(VALDRIN_SSE : : : VALDRIN_CLOBBERS);
        break;
    case VectorRegisters::none:
    case VectorRegisters::unknown:
        break;
    }
}

}  // namespace valdrin::platform
#else
namespace valdrin::platform {

// Other processors: their vector registers are left as they are.
void clearVectorRegisters() {}

}  // namespace valdrin::platform
#endif
