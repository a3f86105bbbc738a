#include "../ReportOutput.h"
#include "../../Utf8.h"
#include "../../Wipe.h"
#include "WideText.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace valdrin {
namespace {

// The report's characters as its fields were read when they were made
// printable: a well-formed UTF-8 sequence as that character, any other byte
// as the Latin-1 character of its value. From `at` on, as many whole
// characters as `capacity` units of UTF-16 hold go into `out`, each line end
// as `lineEnd`; returns the units written and moves `at` past what they hold.
std::size_t widen(std::string_view text, std::size_t& at, std::wstring_view lineEnd, wchar_t* out,
                  std::size_t capacity) {
    std::size_t units = 0;
    while (at < text.size()) {
        const Character character = firstCharacter(text.substr(at));
        char16_t utf16[2] = {};
        const std::size_t count = encodeUtf16(character.code, utf16);
        const wchar_t pair[2] = {static_cast<wchar_t>(utf16[0]), static_cast<wchar_t>(utf16[1])};
        const std::wstring_view piece = character.code == '\n' ? lineEnd : std::wstring_view(pair, count);
        if (units + piece.size() > capacity)
            break;
        piece.copy(out + units, piece.size());
        units += piece.size();
        at += character.size;
    }
    return units;
}

void writeWhole(HANDLE file, const char* bytes, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr) || written == 0)
            return;
        bytes += written;
        size -= written;
    }
}

// Where memory is out, the report goes out in pieces of this many units.
constexpr std::size_t pieceUnits = 256;

// A block of the C runtime's, or null: unlike new, also in its nothrow form
// (which throws inside), malloc needs nothing of the thread's readiness for
// exceptions, and a report may have to tell that it failed (../CallingThread.h).
struct Freeing {
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
std::unique_ptr<T[], Freeing> blockOf(std::size_t count) {
    return std::unique_ptr<T[], Freeing>(static_cast<T*>(std::malloc(count * sizeof(T))));
}

}  // namespace

// To the standard error handle as it is now, which a host may have set
// after this C runtime read it: a console takes the characters themselves,
// a file or pipe them in UTF-8, with Windows line ends. Also to the
// debugger's output (a debugger, DebugView), so that a host without a
// console has the report too. Written in one piece, so that reports of
// several threads do not mix, unless memory is out.
void writeReport(std::string_view text) {
    // What the host wrote through this C runtime's stderr and still holds
    // goes first.
    std::fflush(stderr);
    // At most two units a byte (a line end, or the pair a 4-byte sequence
    // stands for), and three UTF-8 bytes a unit; one more unit ends the
    // debug string.
    std::size_t capacity = 2 * text.size();
    const auto heapUnits = blockOf<wchar_t>(capacity + 1);
    const auto heapBytes = heapUnits ? blockOf<char>(3 * capacity) : nullptr;
    wchar_t pieceOfUnits[pieceUnits + 1];
    char pieceOfBytes[3 * pieceUnits];
    wchar_t* units = heapUnits.get();
    char* bytes = heapBytes.get();
    if (!units || !bytes) {
        units = pieceOfUnits;
        bytes = pieceOfBytes;
        capacity = pieceUnits;
    }

    const HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (stream && stream != INVALID_HANDLE_VALUE) {
        const bool console = GetConsoleMode(stream, &mode) != 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t count = widen(text, at, L"\r\n", units, capacity);
            if (count == 0)
                break;
            DWORD written = 0;
            if (console)
                WriteConsoleW(stream, units, static_cast<DWORD>(count), &written, nullptr);
            else
                writeWhole(stream, bytes, platform::charactersToUtf8(units, count, bytes));
        }
    }
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t count = widen(text, at, L"\n", units, capacity);
        if (count == 0)
            break;
        units[count] = L'\0';
        OutputDebugStringW(units);
    }
    // They held the report, the peer's texts in it.
    wipeMemory(units, (capacity + 1) * sizeof *units);
    wipeMemory(bytes, 3 * capacity);
}

}  // namespace valdrin
