#include "ModuleAllocation.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __real_calloc(std::size_t count, std::size_t size);
extern "C" void* __real_realloc(void* block, std::size_t size);

namespace valdrin::platform {
namespace {

std::atomic<std::size_t> refusedFrom{0};

// Per thread: null, the reserve in force, or `marked`.
DWORD threadWord = TLS_OUT_OF_INDEXES;
char marked;
// How many threads have a reserve in force: while none has, a failed
// allocation costs no look at the thread's word.
std::atomic<int> reservesHeld{0};

// The thread's word; the thread's last error is left as it was.
void* ownWord() {
    const DWORD error = GetLastError();
    void* const word = TlsGetValue(threadWord);
    SetLastError(error);
    return word;
}

// A block of the calling thread's reserve, if one is in force.
void* fromReserve(std::size_t size) {
    if (reservesHeld.load(std::memory_order_acquire) == 0)
        return nullptr;
    void* const word = ownWord();
    return word && word != &marked ? static_cast<ThreadReserve*>(word)->take(size) : nullptr;
}

}  // namespace

void prepareModuleAllocation() { threadWord = TlsAlloc(); }

void refuseBlocksFrom(std::size_t size) { refusedFrom = size; }

ThreadReserve::ThreadReserve() {
    for (void*& block : block_)
        if (!(block = __real_malloc(blockSize)))
            return;
    made_ = true;
    if (threadWord == TLS_OUT_OF_INDEXES)
        return;
    ++reservesHeld;
    held_ = TlsSetValue(threadWord, this) != 0;
    if (!held_)
        --reservesHeld;
}

ThreadReserve::~ThreadReserve() {
    if (held_) {
        TlsSetValue(threadWord, nullptr);
        --reservesHeld;
    }
    for (std::size_t i = taken_; i < blocks; ++i)
        std::free(block_[i]);
}

void* ThreadReserve::take(std::size_t size) {
    return size <= blockSize && taken_ < blocks ? block_[taken_++] : nullptr;
}

bool threadIsMarked() { return threadWord != TLS_OUT_OF_INDEXES && ownWord() == &marked; }

void markThread() {
    if (threadWord != TLS_OUT_OF_INDEXES)
        TlsSetValue(threadWord, &marked);
}

}  // namespace valdrin::platform

using valdrin::platform::fromReserve;

extern "C" void* __wrap_malloc(std::size_t size) {
    const std::size_t refused = valdrin::platform::refusedFrom.load(std::memory_order_relaxed);
    if (refused && size >= refused)
        return nullptr;
    void* const block = __real_malloc(size);
    return block ? block : fromReserve(size);
}

extern "C" void* __wrap_calloc(std::size_t count, std::size_t size) {
    void* block = __real_calloc(count, size);
    if (block || (size != 0 && count > SIZE_MAX / size))
        return block;
    if ((block = fromReserve(count * size)))
        std::memset(block, 0, count * size);
    return block;
}

// A block that cannot grow in place or be moved by the C runtime is moved
// to a block of the reserve.
extern "C" void* __wrap_realloc(void* block, std::size_t size) {
    void* const moved = __real_realloc(block, size);
    if (moved || size == 0)
        return moved;
    void* const spare = fromReserve(size);
    if (spare && block) {
        const std::size_t old = _msize(block);
        std::memcpy(spare, block, old < size ? old : size);
        std::free(block);
    }
    return spare;
}
