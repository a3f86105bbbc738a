// The runtime's hooks for allocating and freeing. Each allocation it could
// not make is reported to the exchange (SOAP_MALLOC), also one it would
// carry on without and one made while the exchange is built: the run fails
// with SOAP_EOM, or making the exchange with std::bad_alloc, and sends
// nothing from then on. The objects it makes from an answer are wiped whole
// as they are freed (SOAP_DELETE). This suite is linked with malloc and free
// wrapped (CMakeLists.txt), so that it can make one allocation fail and look
// at a block as it is freed.

// As the runtime is built: the hooks ahead of the toolkit's header.
#include "RecordingMalloc.h"
#include "WipingObjects.h"

#include "ScriptedExchange.h"

#include "Settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

extern "C" void* __real_malloc(std::size_t size);
extern "C" void __real_free(void* block);

namespace {

#ifdef _WIN32
using ThreadId = DWORD;
ThreadId currentThread() { return GetCurrentThreadId(); }
bool sameThread(ThreadId a, ThreadId b) { return a == b; }
#else
using ThreadId = pthread_t;
ThreadId currentThread() { return pthread_self(); }
bool sameThread(ThreadId a, ThreadId b) { return pthread_equal(a, b) != 0; }
#endif

// While armed, the arming thread's allocations are counted and the one of
// number `failing` (from 0) fails.
std::atomic<bool> armed{false};
ThreadId armingThread;
long counted = 0;
long failing = -1;

// The block whose bytes are looked at as it is freed, and whether they
// were all zero then.
std::atomic<void*> watchedBlock{nullptr};
std::size_t watchedSize = 0;
bool watchedWasWiped = false;

void arm(long failingAllocation) {
    counted = 0;
    failing = failingAllocation;
    armingThread = currentThread();
    armed = true;
}

long disarm() {
    armed = false;
    return counted;
}

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
    if (armed && sameThread(currentThread(), armingThread) && counted++ == failing)
        return nullptr;
    return __real_malloc(size);
}

extern "C" void __wrap_free(void* block) {
    if (block && block == watchedBlock) {
        const auto* bytes = static_cast<const unsigned char*>(block);
        watchedWasWiped = true;
        for (std::size_t i = 0; i < watchedSize; ++i)
            watchedWasWiped = watchedWasWiped && bytes[i] == 0;
        watchedBlock = nullptr;
    }
    __real_free(block);
}

namespace valdrin::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_THE_SANITIZER() GTEST_SKIP() << "the sanitizer's allocator ends the process on such a size"
#else
#define SKIP_UNDER_THE_SANITIZER() (void)0
#endif

TEST(Allocation, OneTheRuntimeCouldNotMakeFailsTheRunAndSendsNothing) {
    SKIP_UNDER_THE_SANITIZER();
    ScriptedExchange exchange;
    EXPECT_EQ(valdrin::allocateRecorded(&exchange.proxy(), PTRDIFF_MAX), nullptr);
    EXPECT_EQ(exchange.call(answer(returnCodeAnswer(7))), SOAP_EOM);
    EXPECT_EQ(exchange.returnCode, ScriptedExchange::untouched);
    for (const std::string& request : exchange.peer.requests())
        EXPECT_EQ(request, "") << "a request went out";
}

// As in the demo service, whose contexts have none.
TEST(Allocation, AContextWithoutTheRecordNotesNothing) {
    SKIP_UNDER_THE_SANITIZER();
    soap context;
    EXPECT_EQ(valdrin::allocateRecorded(&context, PTRDIFF_MAX), nullptr);
    EXPECT_EQ(valdrin::allocateRecorded(nullptr, PTRDIFF_MAX), nullptr);
    EXPECT_EQ(valdrin::AllocationRecord::of(context), nullptr);
}

// How one exchange ends with the allocation of number `failing` of its
// making and its run failing (-1: none): SOAP_EOM (or std::bad_alloc while it
// is made, as -2), or its result. `allocations` gets how many there were.
int exchangeWithFailingAllocation(ScriptedPeer& peer, long failing, long& allocations) {
    const std::string endpoint = peer.endpoint();
    const valdrin::Settings settings{5, "alice", "wonderland"};
    peer.enqueue(answer(returnCodeAnswer(7)));
    int result = -2;
    arm(failing);
    try {
        const auto exchange = std::make_unique<valdrin::Exchange>(settings);
        exchange->proxy().soap_endpoint = endpoint.c_str();
        int returnCode = 0;
        result = exchange->run(returnCode);
    } catch (const std::bad_alloc&) {
    }
    allocations = disarm();
    return result;
}

// Each allocation of an exchange failing in turn, the first (the working
// copy of the proxy's namespace table, made as the proxy is) among them.
TEST(Allocation, EachAllocationOfAnExchangeFailingFailsIt) {
    ScriptedPeer peer;
    long allocations = 0;
    ASSERT_EQ(exchangeWithFailingAllocation(peer, -1, allocations), SOAP_OK);
    ASSERT_GT(allocations, 0);
    for (long allocation = 0; allocation < allocations; ++allocation) {
        SCOPED_TRACE("allocation " + std::to_string(allocation) + " of " + std::to_string(allocations));
        long made = 0;
        const int result = exchangeWithFailingAllocation(peer, allocation, made);
        EXPECT_TRUE(result == SOAP_EOM || result == -2) << "the exchange ended with " << result;
    }
}

// An object's own bytes, not only the strings it holds, are wiped before
// its block is freed.
TEST(Allocation, ObjectsTheToolkitMakesAreWipedWholeAsTheyAreFreed) {
    struct Held {
        char bytes[40];
    };
    Held* object = valdrin::platform::newObject<Held>(nullptr);
    ASSERT_NE(object, nullptr);
    std::memset(object->bytes, 'S', sizeof object->bytes);
    watchedSize = sizeof object->bytes;
    watchedWasWiped = false;
    watchedBlock = object;
    valdrin::platform::deleteObject(object);
    EXPECT_EQ(watchedBlock.load(), nullptr) << "the object's block was not freed";
    EXPECT_TRUE(watchedWasWiped);
}

}  // namespace
}  // namespace valdrin::test
