/*
 * Replaces the C allocator, mutex locking, write and send for the program with wrappers that count
 * a call and then forward it to glibc. Each thread keeps its own running totals, which grow only
 * while a ScopedRealtimeCounter is alive on it. A counter notes the totals when it is made and
 * reports how far they have moved since. Writes also go into one process-wide total, whether or
 * not a counter is alive.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

// glibc's own entry points, which the wrappers below forward to.
extern "C"
{
// The wrappers must forward to these names: calling malloc from malloc would recurse without end.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
ssize_t __write (int, const void*, size_t);
ssize_t __send (int, const void*, size_t, int);
}

// glibc's mutex functions under the names it keeps for old programs (their current names are
// the ones replaced here).
__asm__ (".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver glibcMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");
extern "C" int glibcMutexLock (pthread_mutex_t*);
extern "C" int glibcMutexTrylock (pthread_mutex_t*);

namespace
{
// A depth, not a flag, so that an inner counter's end leaves the outer one counting.
thread_local int countersOnThisThread = 0;   // counters nest
thread_local int allocationsOnThisThread = 0, locksOnThisThread = 0, writesOnThisThread = 0;
std::atomic<int> writesAnywhere { 0 };   // by every thread, counted or not

inline void noteAllocation()
{
    if (countersOnThisThread > 0)
        ++allocationsOnThisThread;
}

inline void noteLock()
{
    if (countersOnThisThread > 0)
        ++locksOnThisThread;
}

inline void noteWrite()
{
    if (countersOnThisThread > 0)
        ++writesOnThisThread;
}
} // namespace

extern "C"
{
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// Counts as one allocation whatever the new size, even if the block stays where it is.
void* realloc (void* pointer, size_t size)
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    noteLock();
    return glibcMutexLock (mutex);
}

// An attempt counts even when the mutex is already held and nothing is locked.
int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    noteLock();
    return glibcMutexTrylock (mutex);
}

ssize_t write (int file, const void* data, size_t size)
{
    // Relaxed is enough: the total is only a tally and orders no other memory.
    writesAnywhere.fetch_add (1, std::memory_order_relaxed);
    noteWrite();
    return __write (file, data, size);
}

ssize_t send (int socket, const void* data, size_t size, int flags)
{
    writesAnywhere.fetch_add (1, std::memory_order_relaxed);
    noteWrite();
    return __send (socket, data, size, flags);
}
}

namespace lumenfold::test
{
ScopedRealtimeCounter::ScopedRealtimeCounter()
    : startAllocations (allocationsOnThisThread), startLocks (locksOnThisThread), startWrites (writesOnThisThread)
{
    ++countersOnThisThread;
}

ScopedRealtimeCounter::~ScopedRealtimeCounter()
{
    --countersOnThisThread;
}

// Totals are never reset, so nested counters both see an event: if the outer starts at 0 and the
// inner at 3, a total of 5 gives 5 and 2. Ask on the thread that made the counter, since another
// thread would subtract from its own totals.
int ScopedRealtimeCounter::allocations() const { return allocationsOnThisThread - startAllocations; }
int ScopedRealtimeCounter::locks() const { return locksOnThisThread - startLocks; }
int ScopedRealtimeCounter::writes() const { return writesOnThisThread - startWrites; }

int writesByAnyThread() { return writesAnywhere.load (std::memory_order_relaxed); }
} // namespace lumenfold::test
