/*
 * Replaces operator new so that one chosen allocation of one loaded module throws: the caller's
 * return address tells which module asks, and a per-thread countdown picks the allocation.
 */
#include "FailingAllocation.h"

#include <dlfcn.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local const void* failingModule = nullptr;   // none fails while null
thread_local int allocationsBeforeTheFailure = 0;
thread_local bool failedOnThisThread = false;

const void* moduleOf (const void* address)
{
    Dl_info info {};
    return address != nullptr && dladdr (address, &info) != 0 ? info.dli_fbase : nullptr;
}

void* allocate (std::size_t size, const void* caller)
{
    // Only the chosen module's requests reach the countdown: from 2, they see 2, 1 and 0, and the
    // third throws.
    if (failingModule != nullptr && moduleOf (caller) == failingModule && allocationsBeforeTheFailure-- == 0)
    {
        // Disarmed before the throw, so that allocations made while handling the failure can
        // succeed.
        failingModule = nullptr;
        failedOnThisThread = true;
        throw std::bad_alloc();
    }

    // malloc (0) may return null, which would look like exhausted memory.
    if (auto* memory = std::malloc (size > 0 ? size : 1))
        return memory;

    throw std::bad_alloc();
}
} // namespace

// The library's other forms (no-throw) come through these two; its operator delete frees what
// malloc gave.
void* operator new (std::size_t size) { return allocate (size, __builtin_return_address (0)); }
void* operator new[] (std::size_t size) { return allocate (size, __builtin_return_address (0)); }

namespace lumenfold::test
{
ScopedFailingAllocation::ScopedFailingAllocation (const void* anySymbolOfTheModule, int after)
{
    failedOnThisThread = false;
    allocationsBeforeTheFailure = after;
    // An address in no loaded module gives null, which arms nothing.
    failingModule = moduleOf (anySymbolOfTheModule);
}

ScopedFailingAllocation::~ScopedFailingAllocation() { failingModule = nullptr; }

bool ScopedFailingAllocation::failed() const { return failedOnThisThread; }
} // namespace lumenfold::test
