#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace lumenfold
{
/** A parallel stage's own copy of a section of the banded signal, one or two channels, allocated
    once for the prepared block size. */
class StageBuffer
{
public:
    /** Never called on the audio thread. */
    void allocate (int maximumBlockSize)
    {
        for (auto& channel : channels)
            channel.assign ((size_t) maximumBlockSize, 0.0f);
    }

    /** Starts a section from the banded signal; right is null for a single channel. */
    void copyFrom (const float* left, const float* right, int numSamples) noexcept
    {
        stereo = right != nullptr;
        juce::FloatVectorOperations::copy (channels[0].data(), left, numSamples);

        if (stereo)
            juce::FloatVectorOperations::copy (channels[1].data(), right, numSamples);
    }

    /** Starts a section from silence. */
    void clear (bool stereoSection, int numSamples) noexcept
    {
        stereo = stereoSection;
        juce::FloatVectorOperations::clear (channels[0].data(), numSamples);

        if (stereo)
            juce::FloatVectorOperations::clear (channels[1].data(), numSamples);
    }

    float* left() noexcept  { return channels[0].data(); }
    float* right() noexcept { return stereo ? channels[1].data() : nullptr; }

    /** Scales the section as a buffer's gain does (unity leaves it alone, zero clears it) and adds
        it to the output. */
    void scaleAndAddTo (float* outLeft, float* outRight, int numSamples, float gain) noexcept
    {
        scaleAndAdd (channels[0].data(), outLeft, numSamples, gain);

        if (stereo)
            scaleAndAdd (channels[1].data(), outRight, numSamples, gain);
    }

private:
    static void scaleAndAdd (float* samples, float* out, int numSamples, float gain) noexcept
    {
        if (gain == 0.0f)
            juce::FloatVectorOperations::clear (samples, numSamples);
        else if (gain != 1.0f)
            juce::FloatVectorOperations::multiply (samples, gain, numSamples);

        juce::FloatVectorOperations::add (out, samples, numSamples);
    }

    std::array<std::vector<float>, 2> channels;
    bool stereo = true;
};
} // namespace lumenfold
