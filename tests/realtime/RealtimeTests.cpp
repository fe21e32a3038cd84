#include "AllocationCounter.h"
#include "EditorParts.h"
#include "ProcessorHelpers.h"
#include "plugin/Parameters.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (the loop that can run for a while and return
// is only built with modal loops, which this project leaves off).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace lumenfold::test;

struct Counts
{
    int allocations = 0, locks = 0, writes = 0;

    void add (const ScopedRealtimeCounter& counter)
    {
        allocations += counter.allocations();
        locks += counter.locks();
        writes += counter.writes();
    }
};

/** Counts change messages as an editor receives them, on the message thread. */
struct ChangeCounter final : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++received; }
    int received = 0;
};

/** Runs the message loop for a while, so that posted messages and timers are delivered. */
void deliverMessages()
{
    const auto until = juce::Time::getMillisecondCounter() + 200;

    while (juce::Time::getMillisecondCounter() < until)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

/** Runs the message loop for a while; how many writes (every posted message among them) any
    thread of the process made meanwhile. */
int writesWhileTheMessageLoopRuns (int milliseconds)
{
    const auto before = writesByAnyThread();
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < until)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);

    return writesByAnyThread() - before;
}

TEST (Realtime, TheCounterSeesAllocationsLocksAndMessagePosts)
{
    std::thread other ([]
    {
        ScopedRealtimeCounter counter;
        juce::AudioBuffer<float> buffer (2, 512);
        auto vector = std::make_unique<std::vector<float>> (1000);
        EXPECT_GE (counter.allocations(), 3);

        juce::CriticalSection frameworkLock;
        { const juce::ScopedLock held (frameworkLock); }
        std::mutex standardLock;
        { const std::lock_guard<std::mutex> held (standardLock); }
        EXPECT_GE (counter.locks(), 2);

        const auto locksBefore = counter.locks(), writesBefore = counter.writes();
        juce::MessageManager::callAsync ([] {});
        EXPECT_GT (counter.locks(), locksBefore) << "the message queue's lock";
        EXPECT_GT (counter.writes(), writesBefore) << "the byte that wakes the message thread";
    });
    other.join();
    deliverMessages();
}

TEST (Realtime, ProcessBlockNeverAllocatesLocksOrWrites)
{
    for (int numChannels : { 2, 1 })
    {
        OrvanelAudioProcessor processor;

        if (numChannels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (processor.setBusesLayout (mono));
        }

        setParameters (processor, { { "glitter", 0.5f }, { "delayAmount", 0.5f }, { "reverbAmount", 0.5f } });
        constexpr int prepared = 512;
        processor.prepareToPlay (48000.0, prepared);

        juce::Random random (numChannels);
        auto signal = noise (numChannels, 4 * prepared, 1);

        for (int block = 0; block < 400; ++block)
        {
            // Automation arriving on the audio thread between blocks: the next block applies it.
            if (block % 3 == 0)
            {
                const auto& parameter = lumenfold::parameterTable[(size_t) random.nextInt (10)];
                setParameter (processor, parameter.id, random.nextFloat());
            }

            // Each quality in turn, fading from one to the next, and High for renders rendering.
            if (block % 100 == 50)
            {
                processor.setQuality ((lumenfold::Quality) ((block / 100 + 1) % 3));
                processor.setNonRealtime (block == 150);
            }

            // Every size up to the prepared one, and now and then a longer block than announced.
            const auto size = block % 50 == 49 ? 3 * prepared : random.nextInt (prepared + 1);
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), numChannels, 0, size);
            juce::MidiBuffer midi;

            // The host's bypass goes on and off now and then, crossfading each time.
            ScopedRealtimeCounter counter;

            if ((block / 40) % 2 == 1)
                processor.processBlockBypassed (view, midi);
            else
                processor.processBlock (view, midi);

            ASSERT_EQ (counter.allocations() + counter.locks() + counter.writes(), 0)
                << numChannels << " channels, block " << block << " of " << size << " samples";
        }

        // Then silence, long enough for the stages before the reverb to come to rest and be
        // skipped.
        for (int block = 0; block < 1000; ++block)
        {
            juce::AudioBuffer<float> silence (signal.getArrayOfWritePointers(), numChannels, 0, prepared);
            silence.clear();
            juce::MidiBuffer midi;

            ScopedRealtimeCounter counter;
            processor.processBlock (silence, midi);
            ASSERT_EQ (counter.allocations() + counter.locks() + counter.writes(), 0) << "silent block " << block;
        }
    }
}

/** The processor with its reaction to parameter changes counted, as the framework calls it. */
struct ObservedProcessor final : OrvanelAudioProcessor
{
    void parameterChanged (const juce::String& id, float value) override
    {
        ScopedRealtimeCounter counter;
        OrvanelAudioProcessor::parameterChanged (id, value);
        reaction.add (counter);
    }

    Counts reaction;
};

/** What the audio thread does when automation moves every parameter before each block: the
    processor's own part (its reaction to each change and the block) and the framework's part
    (delivering each new value to its listeners, the processor among them). */
struct AutomationCounts
{
    Counts processor, framework;
};

AutomationCounts automateOnAnAudioThread (ObservedProcessor& processor, int blocks)
{
    AutomationCounts counts;

    std::thread audio ([&]
    {
        auto signal = noise (2, 256, 3);
        juce::MidiBuffer midi;
        Counts delivery;

        for (int block = 0; block < blocks; ++block)
        {
            for (const auto& parameter : lumenfold::parameterTable)
            {
                auto* hosted = processor.valueTreeState.getParameter (parameter.id);
                const auto value = (float) ((block + 1) % 10) / 10.0f;

                ScopedRealtimeCounter counter;
                hosted->setValue (value);
                hosted->sendValueChangedMessageToListeners (value);
                delivery.add (counter);
            }

            ScopedRealtimeCounter counter;
            processor.processBlock (signal, midi);
            counts.processor.add (counter);
        }

        const auto& reaction = processor.reaction;
        counts.processor.allocations += reaction.allocations;
        counts.processor.locks += reaction.locks;
        counts.processor.writes += reaction.writes;
        counts.framework = { delivery.allocations - reaction.allocations, delivery.locks - reaction.locks,
                             delivery.writes - reaction.writes };
    });
    audio.join();
    return counts;
}

TEST (Realtime, AutomationOnTheAudioThreadWithAListenerNeitherLocksAllocatesNorPosts)
{
    ObservedProcessor processor;
    ChangeCounter listener;
    processor.addChangeListener (&listener);
    processor.prepareToPlay (48000.0, 256);
    deliverMessages();
    listener.received = 0;

    constexpr int blocks = 50;
    const auto counts = automateOnAnAudioThread (processor, blocks);

    EXPECT_EQ (counts.processor.allocations, 0);
    EXPECT_EQ (counts.processor.locks, 0);
    EXPECT_EQ (counts.processor.writes, 0) << "no message posted from the audio thread";

    // The framework's parameter listener lists take their (uncontended) locks; nothing else.
    EXPECT_EQ (counts.framework.allocations, 0);
    EXPECT_EQ (counts.framework.writes, 0);
    std::printf ("editor closed, per parameter change: %.1f framework locks, no allocation, no post\n",
                 counts.framework.locks / (double) (blocks * 10));

    // Nothing runs on its own to look for the change: with no editor open, a second of the
    // message loop brings no message from any thread (no timer posts one), and the listener
    // hears of the change, once for all of them, when the message thread next passes by.
    EXPECT_EQ (writesWhileTheMessageLoopRuns (1000), 0) << "a message was posted with no editor open";
    EXPECT_EQ (listener.received, 0);
    processor.deliverPendingChangeMessage();
    deliverMessages();
    EXPECT_EQ (listener.received, 1);
    processor.removeChangeListener (&listener);
}

TEST (Realtime, AStillEditorWakesNothingAndFollowsEveryChange)
{
    ObservedProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ChangeCounter listener;
    processor.addChangeListener (&listener);
    deliverMessages();

    // Open and still: not a message from any thread in a second.
    EXPECT_EQ (writesWhileTheMessageLoopRuns (1000), 0) << "a message was posted while nothing changed";

    auto knobsShowTheParameters = [&]
    {
        for (const auto& parameter : lumenfold::parameterTable)
        {
            auto* knob = findKnob (*editor, parameter.name);
            auto* hosted = processor.valueTreeState.getParameter (parameter.id);

            if (knob == nullptr || std::abs (knob->getValue() - hosted->convertFrom0to1 (hosted->getValue())) > 1.0e-6)
                return false;
        }

        return true;
    };

    // Automation on the audio thread reaches every knob, and the listener.
    automateOnAnAudioThread (processor, 7);
    deliverMessages();
    EXPECT_TRUE (knobsShowTheParameters());
    EXPECT_GE (listener.received, 1);

    // And so does a value set on the message thread while audio is stopped.
    processor.releaseResources();
    listener.received = 0;
    lumenfold::test::setParameter (processor, "time", 0.37f);
    deliverMessages();
    EXPECT_TRUE (knobsShowTheParameters());
    EXPECT_GE (listener.received, 1);

    // Closed again, the instance is as quiet as before it opened.
    processor.removeChangeListener (&listener);
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    deliverMessages();
    EXPECT_EQ (writesWhileTheMessageLoopRuns (500), 0) << "a message was posted after the editor closed";
}

TEST (Realtime, WithTheEditorOpenOnlyTheKnobAttachmentsPost)
{
    ObservedProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    deliverMessages();

    constexpr int blocks = 50;
    const auto counts = automateOnAnAudioThread (processor, blocks);

    EXPECT_EQ (counts.processor.allocations + counts.processor.locks + counts.processor.writes, 0);

    // Each knob's attachment asks for an update on the message thread when its parameter moves
    // on another thread: a message post, with the queue's lock and a write, at most once per
    // delivered update.
    EXPECT_GT (counts.framework.writes, 0);
    std::printf ("editor open, per block with all ten parameters moving: %.1f posts, %.1f locks, %.1f allocations\n",
                 counts.framework.writes / (double) blocks, counts.framework.locks / (double) blocks,
                 counts.framework.allocations / (double) blocks);

    deliverMessages();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}
} // namespace
