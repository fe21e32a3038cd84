#pragma once

/*  Test signals and checks on audio buffers, for tests of the processor and of the programs that
    host the built plug-in alike. */

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>

namespace lumenfold::test
{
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
