#include "FileAccess.h"

#include <algorithm>
#include <initializer_list>

namespace tool {

void markEncoding(FileAccess& access, const unsigned char* bytes, std::size_t size) {
    const auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        return size >= mark.size() && std::equal(mark.begin(), mark.end(), bytes);
    };
    access.utf16 = startsWith({0xFF, 0xFE}) || startsWith({0xFE, 0xFF});
    access.byteOrderMark = access.utf16 || startsWith({0xEF, 0xBB, 0xBF});
    access.nonAscii = std::any_of(bytes, bytes + size, [](unsigned char byte) { return byte > 0x7F; });
    // A UTF-16 text of Latin letters has a NUL byte beside each of them.
    const auto nuls = static_cast<std::size_t>(std::count(bytes, bytes + size, 0));
    access.utf16WithoutMark = !access.byteOrderMark && size >= 4 && nuls * 4 >= size;
}

}  // namespace tool
