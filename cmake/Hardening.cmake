# The hardening every binary of the project is built with, the toolkit's
# runtime included: stack protection, fortified C library calls, control-flow
# protection and stack-clash probes, and read-only relocations bound at load
# on Linux; stack protection, the address-space and execution protections
# and, on 32-bit, the mark that no SEH handler lies in the binary on
# Windows. The programs link the protector's runtime (libssp) statically,
# like the rest; the DLL defines its guard and failure itself (its entry
# point makes the guard: library/platform/win32/StackGuard.cpp), so none of
# libssp, whose start-up asks a cryptographic provider for the guard, is
# linked into it. No Control Flow Guard: the MinGW-w64 GCC and ld cannot
# make it.
include(CheckCXXCompilerFlag)

set(valdrin_hardening_flags -fstack-protector-strong)
if(NOT WIN32)
    list(APPEND valdrin_hardening_flags -fstack-clash-protection)
    check_cxx_compiler_flag(-fcf-protection VALDRIN_HAS_CF_PROTECTION)
    if(VALDRIN_HAS_CF_PROTECTION)
        list(APPEND valdrin_hardening_flags -fcf-protection)
    endif()
    # The sanitizers check calls more closely themselves, and the fortified
    # forms hide them from their interceptors.
    if(NOT VALDRIN_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
        list(APPEND valdrin_hardening_flags -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    endif()
    add_link_options(-Wl,-z,relro,-z,now)
else()
    # The driver links the protector's runtime (libssp) for it, statically,
    # where the binary does not define the guard itself.
    add_link_options(-fstack-protector-strong -Wl,--dynamicbase -Wl,--nxcompat)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        add_link_options(-Wl,--high-entropy-va)
    else()
        # No exception handler on the fs:[0] chain lies in our binaries (32-bit
        # GCC unwinds with DWARF tables), so none may ever be run from them:
        # the loader's answer to SafeSEH, which GNU ld cannot write.
        add_link_options(-Wl,--no-seh)
    endif()
endif()
add_compile_options(${valdrin_hardening_flags})
