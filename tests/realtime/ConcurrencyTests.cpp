#include "ProcessorHelpers.h"
#include "plugin/Parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace lumenfold::test;

/*  One thread turns parameters, chooses the quality, saves and restores the state and asks for
    the tail while another processes audio. Run under ThreadSanitizer, any half-written hand-over between the
    two shows as a data race; in any build the output must stay finite. */
TEST (Concurrency, ParameterChangesWhileAudioRuns)
{
    OrvanelAudioProcessor processor;
    setParameters (processor, { { "glitter", 0.5f }, { "delayAmount", 0.7f }, { "reverbAmount", 0.5f } });
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
    {
        auto signal = noise (2, 256, 3);
        juce::MidiBuffer midi;

        while (running.load())
        {
            auto block = signal;
            processor.processBlock (block, midi);

            if (! lumenfold::test::allFinite (block))
                allFinite = false;

            ++blocks;
        }
    });

    juce::Random random (5);
    int changes = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 2500.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        const auto& parameter = lumenfold::parameterTable[(size_t) random.nextInt (10)];
        setParameter (processor, parameter.id, random.nextFloat());
        ++changes;

        if (changes % 50 == 0)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }

        if (changes % 7 == 0)
        {
            EXPECT_GT (processor.getTailLengthSeconds(), 0.0);
        }

        if (changes % 31 == 0)
            processor.setQuality ((lumenfold::Quality) random.nextInt (3));
    }

    running = false;
    audio.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (changes, 100);
}
} // namespace
