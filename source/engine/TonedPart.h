#pragma once

#include "dsp/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace lumenfold
{
/** What each parallel stage adds to the banded signal: its own copy of a section of it (one or
    two channels, allocated once for the prepared block size), a band-pass that the stage's tone
    knob steers, and the level at which the part is added to the output. */
class TonedPart
{
public:
    /** The band-pass centre runs from lowestCentre (knob at 0) to lowestCentre + centreRange. */
    TonedPart (float lowestCentre, float centreRange) noexcept : lowest (lowestCentre), range (centreRange) {}

    /** Allocates and empties the filter; never called on the audio thread. */
    void prepare (double newSampleRate, int maximumBlockSize)
    {
        sampleRate = newSampleRate;

        for (auto& channel : channels)
            channel.assign ((size_t) maximumBlockSize, 0.0f);

        toneFilter.reset();
    }

    void setTone (float knob) noexcept
    {
        toneFilter.setCoefficients (BiquadCoefficients::bandPass (sampleRate, centreBelowNyquist (knob * range + lowest, sampleRate), 3.0f));
    }

    void setGain (float newGain) noexcept { gain = newGain; }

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

    void filter (int numSamples) noexcept { toneFilter.process (left(), right(), numSamples); }

    /** Filters two parts in one pass, so that each one's chain of dependent arithmetic overlaps
        the other's. */
    static void filterTogether (TonedPart& first, TonedPart& second, int numSamples) noexcept
    {
        ToneFilter::processTogether (first.toneFilter, first.left(), first.right(),
                                     second.toneFilter, second.left(), second.right(), numSamples);
    }

    /** Adds the section to the output at its gain, each sample scaled and rounded before it is
        added, as a buffer's gain does (unity adds it as it is, zero clears it and adds silence). */
    void addTo (float* outLeft, float* outRight, int numSamples) noexcept
    {
        scaleAndAdd (channels[0].data(), outLeft, numSamples);

        if (stereo)
            scaleAndAdd (channels[1].data(), outRight, numSamples);
    }

    void reset() noexcept          { toneFilter.reset(); }
    void snapToZero() noexcept     { toneFilter.snapToZero(); }
    bool isAtRest() const noexcept { return toneFilter.isAtRest(); }
    bool isFinite() const noexcept { return toneFilter.isFinite(); }

    BiquadCoefficients getToneCoefficients() const noexcept { return toneFilter.getCoefficients(); }

private:
    void scaleAndAdd (float* samples, float* out, int numSamples) const noexcept
    {
        // Scaled on the way (each product rounded, then added), as scaling first and adding then.
        if (gain != 0.0f && gain != 1.0f)
        {
            juce::FloatVectorOperations::addWithMultiply (out, samples, gain, numSamples);
            return;
        }

        if (gain == 0.0f)
            juce::FloatVectorOperations::clear (samples, numSamples);

        juce::FloatVectorOperations::add (out, samples, numSamples);
    }

    const float lowest, range;
    double sampleRate = 0.0;
    ToneFilter toneFilter;
    std::array<std::vector<float>, 2> channels;
    bool stereo = true;
    float gain = 0.0f;
};
} // namespace lumenfold
