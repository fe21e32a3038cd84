#pragma once

#include "PluginProcessor.h"
#include "Signals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <utility>

namespace lumenfold::test
{
/** Sets a parameter the way a host or a knob does, with the host notified. */
inline void setParameter (OrvanelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setParameters (OrvanelAudioProcessor& processor,
                           std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

/** Runs a whole signal through the processor in blocks of the given size. */
inline void processInBlocks (OrvanelAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}
} // namespace lumenfold::test
