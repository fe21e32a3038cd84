#pragma once

#include "PluginProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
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

/** Only the dry, banded signal: the three parallel stages silent. */
inline void silenceStages (OrvanelAudioProcessor& processor)
{
    setParameters (processor, { { "glitter", 0.0f }, { "delayAmount", 0.0f }, { "reverbAmount", 0.0f } });
}

inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    juce::Random random (seed);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * level);

    return buffer;
}

inline juce::AudioBuffer<float> impulse (int numChannels, int numSamples, int position)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    for (int c = 0; c < numChannels; ++c)
        buffer.setSample (c, position, 1.0f);

    return buffer;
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

/** Bit for bit: the sign of zero and NaN payloads count too. */
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
} // namespace lumenfold::test
