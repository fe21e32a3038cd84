#include "AllocationCounter.h"

#include <cerrno>
#include <cstddef>

// glibc's own entry points, which the wrappers below forward to.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
}

namespace
{
thread_local bool countingOnThisThread = false;
thread_local int allocationsOnThisThread = 0;

inline void noteAllocation()
{
    if (countingOnThisThread)
        ++allocationsOnThisThread;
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
}

namespace lumenfold::test
{
ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocationsOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    countingOnThisThread = false;
}

int ScopedAllocationCounter::count() const
{
    return allocationsOnThisThread - startCount;
}
} // namespace lumenfold::test
