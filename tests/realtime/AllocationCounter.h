#pragma once

#include <atomic>

namespace lumenfold::test
{
/** Counts heap allocations made by the current thread while an instance is alive. Every
    allocation in the process goes through the C allocator, which this test program replaces
    with a counting wrapper. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    int count() const;

private:
    int startCount;
};
} // namespace lumenfold::test
