#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace lumenfold
{
/** Sends a broadcaster's change messages from the message thread only. A change noted on the
    message thread goes out at once; one noted on any other thread (host automation on the audio
    thread above all) only sets a flag, which a timer on the message thread turns into a change
    message. Posting the message from there would take the message queue's lock, may grow its
    array and writes to a pipe. Changes noted between two ticks give one message, as the
    broadcaster itself would coalesce them. Create it on the message thread, where the framework
    creates processors. */
class ChangeMessageRelay final : private juce::Timer
{
public:
    explicit ChangeMessageRelay (juce::ChangeBroadcaster& broadcasterToRelay) : broadcaster (broadcasterToRelay)
    {
        startTimerHz (ticksPerSecond);
    }

    ~ChangeMessageRelay() override { stopTimer(); }

    /** Safe on any thread; on any but the message thread it neither locks, allocates nor makes a
        system call. (The framework's own question, whether this is the message thread, takes a
        lock; the thread this object was made on is known already.) */
    void noteChange() noexcept
    {
        if (juce::Thread::getCurrentThreadId() == messageThread)
            broadcaster.sendChangeMessage();
        else
            pending.store (true, std::memory_order_release);
    }

private:
    static constexpr int ticksPerSecond = 30;

    void timerCallback() override
    {
        if (pending.exchange (false, std::memory_order_acq_rel))
            broadcaster.sendChangeMessage();
    }

    juce::ChangeBroadcaster& broadcaster;
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE (ChangeMessageRelay)
};
} // namespace lumenfold
