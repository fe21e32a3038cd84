#include "AllocationCounter.h"
#include "ProcessorHelpers.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace lumenfold::test;

/** Processes one block with the allocation counter running around processBlock alone. */
int allocationsInProcessBlock (OrvanelAudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    ScopedAllocationCounter counter;
    processor.processBlock (block, midi);
    return counter.count();
}

TEST (Realtime, TheCounterSeesAllocations)
{
    // What the framework allocates with (its heap blocks) and what the language does.
    ScopedAllocationCounter counter;
    juce::AudioBuffer<float> buffer (2, 512);
    auto vector = std::make_unique<std::vector<float>> (1000);
    EXPECT_GE (counter.count(), 3);
}

TEST (Realtime, ProcessBlockNeverAllocates)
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
                const auto& spec = lumenfold::parameterSpecs[(size_t) random.nextInt (10)];
                setParameter (processor, spec.id, random.nextFloat());
            }

            // Every size up to the prepared one, and now and then a longer block than announced.
            const auto size = block % 50 == 49 ? 3 * prepared : random.nextInt (prepared + 1);
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), numChannels, 0, size);

            ASSERT_EQ (allocationsInProcessBlock (processor, view), 0)
                << numChannels << " channels, block " << block << " of " << size << " samples";
        }
    }
}
} // namespace
