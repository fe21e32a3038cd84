#pragma once

#include "dsp/Biquad.h"
#include "dsp/SettingGlide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace lumenfold
{
/** What each parallel stage adds to the banded signal: its own copy of a section of it (one or
    two channels, allocated once for the prepared block size), a band-pass that the stage's tone
    knob steers, and the level at which the part is added to the output. A new level glides
    there sample by sample; a new tone glides there on the control grid. */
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

        tone.setLength (Glides::lengthAt (sampleRate));
        gain.setLength (Glides::lengthAt (sampleRate));
        toneFilter.reset();
    }

    void setTone (float knob, Change how) noexcept
    {
        tone.change (knob, how);

        if (how == Change::jump)
        {
            designTone (knob);
            toneSettled = true;
        }
        else if (tone.isGliding())
        {
            toneSettled = false;
        }
    }

    void setGain (float newGain, Change how) noexcept { gain.change (newGain, how); }

    /** The level the part is added at, offset samples from where the glides stand. */
    float gainAt (int offset) const noexcept { return gain.valueAt (offset); }

    bool needsControlGrid() const noexcept { return ! toneSettled; }
    bool isGliding() const noexcept        { return ! toneSettled || gain.isGliding(); }

    /** At a point of the control grid, offset samples from where the glides stand. */
    void followControlGrid (int offset) noexcept
    {
        if (toneSettled)
            return;

        designTone (tone.valueAt (offset));
        toneSettled = ! tone.isGlidingAt (offset);
    }

    void advanceGlides (int numSamples) noexcept
    {
        tone.advance (numSamples);
        gain.advance (numSamples);
    }

    void finishGlides() noexcept
    {
        tone.finish();
        gain.finish();
        designTone (tone.getTarget());
        toneSettled = true;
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

    /** Filters the part's samples from offset on. */
    void filter (int offset, int numSamples) noexcept
    {
        toneFilter.process (left() + offset, right() != nullptr ? right() + offset : nullptr, numSamples);
    }

    /** Filters two parts in one pass, so that each one's chain of dependent arithmetic overlaps
        the other's. */
    static void filterTogether (TonedPart& first, TonedPart& second, int offset, int numSamples) noexcept
    {
        const auto from = [offset] (float* samples) { return samples != nullptr ? samples + offset : nullptr; };
        ToneFilter::processTogether (first.toneFilter, from (first.left()), from (first.right()),
                                     second.toneFilter, from (second.left()), from (second.right()), numSamples);
    }

    /** Adds the section to the output at its gain, each sample scaled and rounded before it is
        added, as a buffer's gain does (unity adds it as it is, zero clears it and adds silence). */
    void addTo (float* outLeft, float* outRight, int numSamples) noexcept
    {
        if (gain.isGliding())
        {
            scaleAndAddGliding (outLeft, stereo ? outRight : nullptr, numSamples);
            return;
        }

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
    void designTone (float knob) noexcept
    {
        toneFilter.setCoefficients (BiquadCoefficients::bandPass (sampleRate, centreBelowNyquist (knob * range + lowest, sampleRate), 3.0f));
    }

    void scaleAndAdd (float* samples, float* out, int numSamples) const noexcept
    {
        // Scaled on the way (each product rounded, then added), as scaling first and adding then.
        const auto level = gain.getTarget();

        if (level != 0.0f && level != 1.0f)
        {
            juce::FloatVectorOperations::addWithMultiply (out, samples, level, numSamples);
            return;
        }

        if (level == 0.0f)
            juce::FloatVectorOperations::clear (samples, numSamples);

        juce::FloatVectorOperations::add (out, samples, numSamples);
    }

    void scaleAndAddGliding (float* outLeft, float* outRight, int numSamples) noexcept
    {
        // Each sample as the steady level would add it, were the level its own: a level of zero
        // adds silence, whatever the sample. Once the glide is over, the steady level.
        const auto onTheWay = std::min (numSamples, gain.samplesOnTheWay());
        auto* left = channels[0].data();
        auto* right = channels[1].data();

        int i = 0;

       #if LUMENFOLD_SSE
        for (; i + 4 <= onTheWay; i += 4)
        {
            const auto levels = gain.fourValuesOnTheWay (i);
            const auto silent = _mm_cmpeq_ps (levels, _mm_setzero_ps());
            const auto add = [&] (float* out, const float* samples)
            {
                const auto scaled = _mm_andnot_ps (silent, _mm_mul_ps (_mm_loadu_ps (samples + i), levels));
                _mm_storeu_ps (out + i, _mm_add_ps (_mm_loadu_ps (out + i), scaled));
            };

            add (outLeft, left);

            if (outRight != nullptr)
                add (outRight, right);
        }
       #endif

        for (; i < onTheWay; ++i)
        {
            const auto level = gain.valueOnTheWay (i);
            outLeft[i] += level == 0.0f ? 0.0f : left[i] * level;

            if (outRight != nullptr)
                outRight[i] += level == 0.0f ? 0.0f : right[i] * level;
        }

        if (onTheWay < numSamples)
        {
            scaleAndAdd (left + onTheWay, outLeft + onTheWay, numSamples - onTheWay);

            if (outRight != nullptr)
                scaleAndAdd (right + onTheWay, outRight + onTheWay, numSamples - onTheWay);
        }
    }

    const float lowest, range;
    double sampleRate = 0.0;
    ToneFilter toneFilter;
    std::array<std::vector<float>, 2> channels;
    bool stereo = true;
    SettingGlide tone, gain;
    bool toneSettled = true;
};
} // namespace lumenfold
