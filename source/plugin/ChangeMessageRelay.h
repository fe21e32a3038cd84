#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace lumenfold
{
/** Sends a broadcaster's change messages from the message thread only, and runs nothing of its
    own. A change noted on the message thread goes out at once; one noted on any other thread
    (host automation on the audio thread above all) only sets a flag, which goes out as a change
    message the next time the message thread passes by (deliverPending()): an open editor does so
    whenever its knobs follow the parameters, which they do for every such change. Posting the
    message from the other thread would take the message queue's lock, may grow its array and
    writes to a pipe; a timer to look for the flag would wake the message thread however still
    everything is. Changes noted between two passes give one message, as the broadcaster itself
    would coalesce them. Create it on the message thread, where the framework creates processors. */
class ChangeMessageRelay final
{
public:
    explicit ChangeMessageRelay (juce::ChangeBroadcaster& broadcasterToRelay) : broadcaster (broadcasterToRelay) {}

    /** Safe on any thread; on any but the message thread it neither locks, allocates nor makes a
        system call. (The framework's own question, whether this is the message thread, takes a
        lock; the thread this object was made on is known already.) */
    void noteChange() noexcept
    {
        if (isOnTheMessageThread())
            broadcaster.sendChangeMessage();
        else
            pending.store (true, std::memory_order_release);
    }

    /** On the message thread: sends the change message for changes noted elsewhere since the
        last pass, if there were any. */
    void deliverPending()
    {
        if (isOnTheMessageThread() && pending.exchange (false, std::memory_order_acq_rel))
            broadcaster.sendChangeMessage();
    }

private:
    bool isOnTheMessageThread() const noexcept { return juce::Thread::getCurrentThreadId() == messageThread; }

    juce::ChangeBroadcaster& broadcaster;
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE (ChangeMessageRelay)
};
} // namespace lumenfold
