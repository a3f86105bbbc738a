#include "../Platform.h"

#include <windows.h>

#include <cstdio>

namespace demo::platform {
namespace {

volatile LONG stopFlag = 0;

// Runs on a thread of its own. Closing the console ends the process once
// the handler returns: the main loop gets a moment to stop first.
BOOL WINAPI requestStop(DWORD event) {
    InterlockedExchange(&stopFlag, 1);
    if (event == CTRL_CLOSE_EVENT)
        Sleep(1000);
    return TRUE;
}

std::wstring toWide(const std::string& text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(units > 0 ? units : 0, L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
}

}  // namespace

void installStopHandlers() { SetConsoleCtrlHandler(requestStop, TRUE); }

bool stopRequested() { return InterlockedCompareExchange(&stopFlag, 0, 0) != 0; }

void setStopSignalsBlocked(bool) {}

int sendFlags() { return 0; }
int bindFlags() { return SO_EXCLUSIVEADDRUSE; }

void closeSocket(SOAP_SOCKET socket) { closesocket(socket); }
void shutdownSocket(SOAP_SOCKET socket) { shutdown(socket, SD_BOTH); }

std::tm utcTime(std::time_t seconds) {
    std::tm utc{};
    gmtime_s(&utc, &seconds);
    return utc;
}

std::string socketErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, message.data(), static_cast<int>(message.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, message.data(), static_cast<int>(message.size()), utf8.data(), bytes, nullptr,
                            nullptr);
    return (utf8.empty() ? std::string() : utf8 + " ") + "(error " + std::to_string(error) + ")";
}

// A console takes the text as characters, whatever its code page; a pipe or
// a file gets the UTF-8 bytes.
void writeOut(const std::string& line) {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && handle && GetConsoleMode(handle, &mode)) {
        std::fflush(stdout);
        const std::wstring wide = toWide(line);
        DWORD written = 0;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace demo::platform
