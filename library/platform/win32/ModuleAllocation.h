#pragma once

// The DLL's own allocation functions. The DLL is linked with malloc, calloc
// and realloc wrapped (--wrap): every call of them in the DLL, those of the
// C++ runtime and the thread library linked into it included, comes here
// and goes on to the C runtime's.

#include <cstddef>

namespace valdrin::platform {

// At load: makes the thread-local word the reserves and marks below are
// found by. Without it (no TLS index left) none is kept: a reserve is made
// but not given, and no thread stays marked.
void prepareModuleAllocation();

// While not 0, malloc refuses blocks of this size or more, as if memory had
// run out for them.
void refuseBlocksFrom(std::size_t size);

// Blocks made while memory is there, which allocations of the calling
// thread that fail while the object lives are given instead (up to
// blockSize bytes each): enough for the records a thread's first exception
// needs (../CallingThread.h). Blocks not given away are freed when it goes.
class ThreadReserve {
  public:
    static constexpr std::size_t blockSize = 1024;
    static constexpr std::size_t blocks = 8;

    ThreadReserve();
    ~ThreadReserve();
    ThreadReserve(const ThreadReserve&) = delete;
    ThreadReserve& operator=(const ThreadReserve&) = delete;

    // Whether the blocks could be made: memory is not out. (Without the
    // thread-local word they are made but not given.)
    bool made() const { return made_; }

    void* take(std::size_t size);

  private:
    void* block_[blocks] = {};
    std::size_t taken_ = 0;
    bool made_ = false;
    bool held_ = false;  // in force for this thread
};

// A mark of the calling thread's own that stays for the thread's life.
bool threadIsMarked();
void markThread();

}  // namespace valdrin::platform
