/* The definitions behind FaultInjection.h: each forwards to the next
   definition of its name (the C library's, or a sanitizer's in front of it),
   found with dlsym(RTLD_NEXT). */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stddef.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "FaultInjection.h"

/* The order matters: a kind's value indexes both calls and valdrinFaultsCounted. The assertion
   below checks only that the lengths agree, so a new kind goes before kinds and its name goes in
   the same position. */
enum Kind {
    allocationKind, socketKind, connectKind, pollKind, selectKind, getsockoptKind, setsockoptKind, fcntlKind,
    sendKind, sendtoKind, recvKind, recvfromKind, shutdownKind, closeKind, openKind, readKind, writeKind,
    newlocaleKind, kinds
};
_Static_assert(kinds == VALDRIN_FAULTS_KINDS, "every kind counted has its name");
/* valdrinFaultsArm finds the kind to fail by comparing against these names. malloc, calloc and
   realloc share the single name "allocation", and so one count. */
const char* const valdrinFaultsCounted[VALDRIN_FAULTS_KINDS] = {"allocation", "socket",   "connect",  "poll",     "select",  "getsockopt",
                                         "setsockopt", "fcntl",    "send",     "sendto",   "recv",    "recvfrom",
                                         "shutdown",   "close",    "open",     "read",     "write",   "newlocale"};

enum { liveCapacity = 4096 };

/* Only this flag is atomic. The plain state below is set before the flag goes up, and after that
   counts and forgetLive let only the armed thread at it. */
static atomic_int armed;
static pthread_t armedThread;
static int failKind = -1;
/* Counted from zero: 0 fails the first call of the kind. */
static long failNth;
static int failError;
static long calls[kinds];
static int injected;
static void* live[liveCapacity];
static long liveCount;
static int liveOverflowed;

/* Whether this call is counted, and whether it is the one to fail. */
static int counts(enum Kind kind, int* fail) {
    *fail = 0;
    /* The flag is read first because armedThread means nothing until valdrinFaultsArm has set it.
       Calls from other threads go through uncounted and never fail. */
    if (!atomic_load(&armed) || !pthread_equal(pthread_self(), armedThread))
        return 0;
    /* Compared before the increment, so exactly one call matches. With failNth 2, the calls that
       find 0 and 1 pass, the third finds 2 and fails, and the fourth finds 3 and passes again. */
    if ((int)kind == failKind && calls[kind] == failNth) {
        *fail = 1;
        injected = 1;
    }
    /* The failed call is counted too. */
    ++calls[kind];
    return 1;
}

/* Callers check counts first, so this runs on the armed thread only. A block that finds the list
   full is not recorded, and the overflow mark stays until the next arming, since the list can no
   longer tell what is live. */
static void keepLive(void* block) {
    if (liveCount == liveCapacity)
        liveOverflowed = 1;
    else
        live[liveCount++] = block;
}

/* Blocks allocated before arming are not in the list, and freeing them changes nothing. */
static void forgetLive(void* block) {
    if (!block || !atomic_load(&armed) || !pthread_equal(pthread_self(), armedThread))
        return;
    for (long i = liveCount - 1; i >= 0; --i)
        if (live[i] == block) {
            /* The last entry fills the gap, so order is not kept: freeing A from A, B, C leaves C,
               B. */
            live[i] = live[--liveCount];
            return;
        }
}

/* While dlsym finds the next malloc, what it allocates comes from here. */
static _Alignas(max_align_t) unsigned char bootstrap[4096];
/* Only grows: arena blocks are never given back, and free ignores them. */
static size_t bootstrapUsed;
static atomic_int resolving;  /* seen by the calls dlsym makes back into this file */

static int fromBootstrap(const void* block) {
    return (const unsigned char*)block >= bootstrap && (const unsigned char*)block < bootstrap + sizeof bootstrap;
}

/* The counter goes up before dlsym runs, so that a malloc or calloc made inside the lookup takes
   the arena instead of starting the same lookup again. */
static void* next(const char* name) {
    ++resolving;
    void* found = dlsym(RTLD_NEXT, name);
    --resolving;
    return found;
}

/* The pointer is static inside each wrapper, so a successful lookup is made once per function. It
   has to stand before any use of the real_ name. */
#define NEXT(name) \
    static __typeof__(&name) real_##name; \
    if (!real_##name) \
        real_##name = (__typeof__(&name))next(#name)

static void* fromArena(size_t size) {
    /* Rounds up to a multiple of 16 to keep the next block aligned: 1 becomes 16, 16 stays, 17
       becomes 32. */
    size = (size + 15) & ~(size_t)15;
    if (bootstrapUsed + size > sizeof bootstrap)
        return NULL;
    void* block = bootstrap + bootstrapUsed;
    bootstrapUsed += size;
    return block;
}

void* malloc(size_t size) {
    /* Has to come before NEXT: during the lookup real_malloc is still null. */
    if (resolving)
        return fromArena(size);
    NEXT(malloc);
    int fail;
    const int counted = counts(allocationKind, &fail);
    /* An allocation fails with ENOMEM whatever error was given to valdrinFaultsArm. */
    if (fail) {
        errno = ENOMEM;
        return NULL;
    }
    void* block = real_malloc(size);
    if (counted && block)
        keepLive(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    if (resolving) {
        /* The division catches a product that would wrap, and the test of count keeps it from
           dividing by zero. With a 64-bit size_t, count 2 and size 2^63 gives NULL rather than a
           block of 0 bytes. */
        void* block = count && size > (size_t)-1 / count ? NULL : fromArena(count * size);
        if (block)
            memset(block, 0, count * size);
        return block;
    }
    NEXT(calloc);
    int fail;
    const int counted = counts(allocationKind, &fail);
    if (fail) {
        errno = ENOMEM;
        return NULL;
    }
    void* block = real_calloc(count, size);
    if (counted && block)
        keepLive(block);
    return block;
}

void* realloc(void* block, size_t size) {
    NEXT(realloc);
    int fail;
    const int counted = counts(allocationKind, &fail);
    /* The old block is neither freed nor forgotten here, as with a real realloc that fails. */
    if (fail) {
        errno = ENOMEM;
        return NULL;
    }
    void* moved = real_realloc(block, size);
    /* When a nonzero size fails, the old block is still the caller's and stays listed. A null
       result for size 0 counts as a release, so the block is forgotten with nothing in its place.
       A block resized where it stands is removed and listed again. */
    if (counted && (moved || !size)) {
        forgetLive(block);
        if (moved)
            keepLive(moved);
    }
    return moved;
}

/* What dlsym frees while it finds the next free is left. */
void free(void* block) {
    /* An arena block must not reach real_free, which never handed it out. */
    if (!block || fromBootstrap(block) || resolving)
        return;
    NEXT(free);
    forgetLive(block);
    real_free(block);
}

/* A system call that fails as chosen, or goes on to the next definition. */
#define FAIL_OR_GO_ON(kind, failed)       \
    do {                                  \
        int fail;                         \
        counts(kind, &fail);              \
        if (fail) {                       \
            errno = failError;            \
            return failed;                \
        }                                 \
    } while (0)

/* The lookup comes before the count, and a chosen failure returns without reaching the real
   function, so no descriptor is made. The other wrappers built on FAIL_OR_GO_ON work the same way. */
int socket(int domain, int type, int protocol) {
    NEXT(socket);
    FAIL_OR_GO_ON(socketKind, -1);
    return real_socket(domain, type, protocol);
}

int connect(int socket, const struct sockaddr* address, socklen_t size) {
    NEXT(connect);
    FAIL_OR_GO_ON(connectKind, -1);
    return real_connect(socket, address, size);
}

int poll(struct pollfd* watched, nfds_t count, int milliseconds) {
    NEXT(poll);
    FAIL_OR_GO_ON(pollKind, -1);
    return real_poll(watched, count, milliseconds);
}

int select(int count, fd_set* reading, fd_set* writing, fd_set* excepting, struct timeval* timeout) {
    NEXT(select);
    FAIL_OR_GO_ON(selectKind, -1);
    return real_select(count, reading, writing, excepting, timeout);
}

int getsockopt(int socket, int level, int name, void* value, socklen_t* size) {
    NEXT(getsockopt);
    FAIL_OR_GO_ON(getsockoptKind, -1);
    return real_getsockopt(socket, level, name, value, size);
}

int setsockopt(int socket, int level, int name, const void* value, socklen_t size) {
    NEXT(setsockopt);
    FAIL_OR_GO_ON(setsockoptKind, -1);
    return real_setsockopt(socket, level, name, value, size);
}

int fcntl(int descriptor, int command, ...) {
    NEXT(fcntl);
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);  /* an int or a pointer, passed on as it came */
    va_end(arguments);
    /* Placed after va_end because the macro may return. */
    FAIL_OR_GO_ON(fcntlKind, -1);
    return real_fcntl(descriptor, command, argument);
}

static int oneByteSends;  /* from the chosen send on */

ssize_t send(int socket, const void* data, size_t size, int flags) {
    NEXT(send);
    int fail;
    const int counted = counts(sendKind, &fail);
    /* VALDRIN_FAULTS_ONE_BYTE is no errno value here: it turns the chosen send into the start of
       short sends instead of a failure. */
    if (fail && failError != VALDRIN_FAULTS_ONE_BYTE) {
        errno = failError;
        return -1;
    }
    if (fail)
        oneByteSends = 1;
    /* Only the armed thread's sends are cut, and a size of 0 stays 0. A caller sending 100 bytes
       is told at most 1 was taken and has to send the other 99 itself. */
    if (counted && oneByteSends && size > 1)
        size = 1;
    return real_send(socket, data, size, flags);
}

ssize_t sendto(int socket, const void* data, size_t size, int flags, const struct sockaddr* to, socklen_t toSize) {
    NEXT(sendto);
    FAIL_OR_GO_ON(sendtoKind, -1);
    return real_sendto(socket, data, size, flags, to, toSize);
}

ssize_t recv(int socket, void* buffer, size_t size, int flags) {
    NEXT(recv);
    FAIL_OR_GO_ON(recvKind, -1);
    return real_recv(socket, buffer, size, flags);
}

ssize_t recvfrom(int socket, void* buffer, size_t size, int flags, struct sockaddr* from, socklen_t* fromSize) {
    NEXT(recvfrom);
    FAIL_OR_GO_ON(recvfromKind, -1);
    return real_recvfrom(socket, buffer, size, flags, from, fromSize);
}

int shutdown(int socket, int how) {
    NEXT(shutdown);
    FAIL_OR_GO_ON(shutdownKind, -1);
    return real_shutdown(socket, how);
}

/* close(2) releases the descriptor even when it reports an error: the
   failure comes after the real close. */
int close(int descriptor) {
    NEXT(close);
    int fail;
    counts(closeKind, &fail);
    const int closed = real_close(descriptor);
    /* errno is set after real_close, which could otherwise overwrite it. */
    if (fail) {
        errno = failError;
        return -1;
    }
    return closed;
}

int open(const char* path, int flags, ...) {
    NEXT(open);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    FAIL_OR_GO_ON(openKind, -1);
    return real_open(path, flags, mode);
}

ssize_t read(int descriptor, void* buffer, size_t size) {
    NEXT(read);
    /* A chosen failure consumes nothing: the data is still there for the next read. */
    FAIL_OR_GO_ON(readKind, -1);
    return real_read(descriptor, buffer, size);
}

ssize_t write(int descriptor, const void* data, size_t size) {
    NEXT(write);
    FAIL_OR_GO_ON(writeKind, -1);
    return real_write(descriptor, data, size);
}

locale_t newlocale(int categories, const char* name, locale_t base) {
    NEXT(newlocale);
    FAIL_OR_GO_ON(newlocaleKind, (locale_t)0);
    return real_newlocale(categories, name, base);
}

/* The interface of FaultInjection.h, in C terms. */

void valdrinFaultsArm(const char* function, long nth, int error) {
    memset(calls, 0, sizeof calls);
    injected = 0;
    liveCount = 0;
    liveOverflowed = 0;
    /* A null or unknown name leaves -1, which matches no kind: the run only counts. The counts
       from such a run show which values of nth can hit, 0 up to the count less one. */
    failKind = -1;
    for (int kind = 0; function && kind < kinds; ++kind)
        if (strcmp(function, valdrinFaultsCounted[kind]) == 0)
            failKind = kind;
    failNth = nth;
    failError = error;
    oneByteSends = 0;
    armedThread = pthread_self();
    /* Raised last, so that no call is counted against half-reset state. The thread that arms is
       the one watched. */
    atomic_store(&armed, 1);
}

/* callsOut needs room for VALDRIN_FAULTS_KINDS values, in the order of valdrinFaultsCounted. The
   result is the number of blocks allocated while armed and not yet freed by the armed thread, so
   three mallocs and two frees give 1, or -1 when the list overflowed. An injectedOut of 0 means
   the chosen call was never reached. */
long valdrinFaultsDisarm(long* callsOut, int* injectedOut) {
    atomic_store(&armed, 0);
    memcpy(callsOut, calls, sizeof calls);
    *injectedOut = injected;
    return liveOverflowed ? -1 : liveCount;
}
