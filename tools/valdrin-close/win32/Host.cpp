#include "../Host.h"
#include "Text.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

namespace tool {

const char* const libraryFileName = "Valdrin.dll";

// From the wide command line: the narrow argv holds the ANSI code page's
// approximation of names it cannot represent.
std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> texts;
    for (int i = 1; arguments && i < count; ++i)
        texts.push_back(toUtf8(arguments[i]));
    LocalFree(arguments);
    return texts;
}

std::string asPath(const std::string& name) {
    if (name.find_first_of("\\/:") != std::string::npos)
        return name;
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder.empty() ? ".\\" + name : toUtf8(folder) + (folder.back() == L'\\' ? "" : "\\") + name;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesW(toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// A console takes the text in UTF-16, whatever its code page; a pipe or a
// file gets the UTF-8 bytes.
void writeWhole(DWORD handleName, std::FILE* stream, const std::string& text) {
    const HANDLE handle = GetStdHandle(handleName);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && handle && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = toWide(text);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

}  // namespace

void writeOut(const std::string& text) { writeWhole(STD_OUTPUT_HANDLE, stdout, text); }
void writeError(const std::string& text) { writeWhole(STD_ERROR_HANDLE, stderr, text); }

}  // namespace tool
