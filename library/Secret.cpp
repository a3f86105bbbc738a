#include "Secret.h"

#include "platform/Platform.h"

namespace valdrin {

void wipe(std::string& text) {
    text.resize(text.capacity());  // no reallocation: the bytes stay where they are
    platform::wipeMemory(text.data(), text.size());
    text.clear();
}

}  // namespace valdrin
