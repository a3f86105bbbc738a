// A debugger for one call of the export, as a Windows host without a console
// has it seen: it starts itself as the debuggee, which loads the library and
// calls it once, and keeps every string the debuggee writes to the debug
// output (OUTPUT_DEBUG_STRING_EVENT), as a debugger or DebugView would.
//
// usage: debugOutputHost <library> <stderrFile> <debugFile>
// The debuggee's stderr goes to <stderrFile>, its debug output, in UTF-8, to
// <debugFile>. Exit status: 0 when the debuggee ran to its end, 2 otherwise.

#include "LoadedExport.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int callOnce(const char* library) {
    const valdrin::test::CloseTramok closeTramok = valdrin::test::loadExport(library);
    if (!closeTramok)
        return 2;
    int returnCode = 4242;
    return closeTramok(&returnCode);
}

std::string utf8(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                            nullptr);
    return text;
}

// The debug string of `event`, read from the debuggee's memory.
std::string debugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& event) {
    const std::size_t units = event.nDebugStringLength;
    if (event.fUnicode) {
        std::wstring text(units, L'\0');
        SIZE_T got = 0;
        ReadProcessMemory(process, event.lpDebugStringData, text.data(), units * sizeof(wchar_t), &got);
        text.resize(wcsnlen(text.c_str(), got / sizeof(wchar_t)));
        return utf8(text);
    }
    std::string text(units, '\0');
    SIZE_T got = 0;
    ReadProcessMemory(process, event.lpDebugStringData, text.data(), units, &got);
    text.resize(strnlen(text.c_str(), got));
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return utf8(wide);
}

int debugOneCall(const char* library, const char* stderrFile, const char* debugFile) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE errors = CreateFileA(stderrFile, GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    if (errors == INVALID_HANDLE_VALUE)
        return 2;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string commandLine = std::string("\"") + self + "\" --call \"" + library + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errors;
    startup.hStdError = errors;
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(self, commandLine.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                        &startup, &child)) {
        CloseHandle(errors);
        return 2;
    }
    CloseHandle(errors);
    std::string received;
    bool ended = false;
    DEBUG_EVENT event;
    while (!ended && WaitForDebugEvent(&event, 60000)) {
        DWORD how = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case OUTPUT_DEBUG_STRING_EVENT:
            received += debugString(child.hProcess, event.u.DebugString);
            break;
        case CREATE_PROCESS_DEBUG_EVENT:
            CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            CloseHandle(event.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                how = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            ended = true;
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, how);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    std::FILE* out = std::fopen(debugFile, "wb");
    if (!out)
        return 2;
    std::fwrite(received.data(), 1, received.size(), out);
    return std::fclose(out) == 0 && ended ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--call") == 0)
        return callOnce(argv[2]);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <library> <stderrFile> <debugFile>\n", argv[0]);
        return 2;
    }
    return debugOneCall(argv[1], argv[2], argv[3]);
}
