#pragma once

namespace lumenfold::test
{
/** Counts what the current thread does, while an instance is alive, that a real-time thread
    must not: heap allocations, mutex locks and writes to files or sockets (a message posted to
    the message thread writes a byte to wake it). This test program replaces the C allocator,
    the mutex lock and write with counting wrappers, so every caller in the process, the
    framework included, is seen. */
class ScopedRealtimeCounter
{
public:
    ScopedRealtimeCounter();
    ~ScopedRealtimeCounter();

    int allocations() const;
    int locks() const;
    int writes() const;

private:
    int startAllocations, startLocks, startWrites;
};

/** Writes to files or sockets by every thread of the process so far: among them every message
    posted to the message thread, whoever posts it (a timer's thread, the audio thread). */
int writesByAnyThread();
} // namespace lumenfold::test
