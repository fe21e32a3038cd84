#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace lumenfold
{
/** The framework's stereo reverb (eight parallel combs and four series all-passes per side,
    with smoothed damping, feedback and gains), with the same arithmetic step for step, so its
    output is identical to the last bit. Its delay buffers wrap with a comparison instead of an
    integer division per filter and sample, which makes it several times cheaper to run. */
class StereoReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    StereoReverb()
    {
        setParameters (Parameters());
        setSampleRate (44100.0);
    }

    const Parameters& getParameters() const noexcept { return parameters; }

    void setParameters (const Parameters& newParams) noexcept
    {
        const float wetScaleFactor = 3.0f;
        const float dryScaleFactor = 2.0f;

        const float wet = newParams.wetLevel * wetScaleFactor;
        dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
        wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
        wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

        gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
        parameters = newParams;
        updateDamping();
    }

    /** Sizes the delay buffers for a sample rate and clears them; allocates. */
    void setSampleRate (double sampleRate)
    {
        static constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44.1 kHz
        static constexpr short allPassTunings[] = { 556, 441, 341, 225 };
        constexpr int stereoSpread = 23;
        const auto intSampleRate = (int) sampleRate;

        for (size_t i = 0; i < numCombs; ++i)
        {
            comb[0][i].setSize ((intSampleRate * combTunings[i]) / 44100);
            comb[1][i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
        }

        for (size_t i = 0; i < numAllPasses; ++i)
        {
            allPass[0][i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
            allPass[1][i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
        }

        const double smoothTime = 0.01;
        damping.reset (sampleRate, smoothTime);
        feedback.reset (sampleRate, smoothTime);
        dryGain.reset (sampleRate, smoothTime);
        wetGain1.reset (sampleRate, smoothTime);
        wetGain2.reset (sampleRate, smoothTime);
    }

    void processStereo (float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float input = (left[i] + right[i]) * gain;
            float outL = 0, outR = 0;

            const float damp = damping.getNextValue();
            const float feedbck = feedback.getNextValue();

            for (size_t j = 0; j < numCombs; ++j)
            {
                outL += comb[0][j].process (input, damp, feedbck);
                outR += comb[1][j].process (input, damp, feedbck);
            }

            for (size_t j = 0; j < numAllPasses; ++j)
            {
                outL = allPass[0][j].process (outL);
                outR = allPass[1][j].process (outR);
            }

            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            const float wet2 = wetGain2.getNextValue();

            left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
            right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
        }
    }

    void processMono (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float input = samples[i] * gain;
            float output = 0;

            const float damp = damping.getNextValue();
            const float feedbck = feedback.getNextValue();

            for (size_t j = 0; j < numCombs; ++j)
                output += comb[0][j].process (input, damp, feedbck);

            for (size_t j = 0; j < numAllPasses; ++j)
                output = allPass[0][j].process (output);

            const float dry = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();

            samples[i] = output * wet1 + samples[i] * dry;
        }
    }

private:
    static bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

    void updateDamping() noexcept
    {
        const float roomScaleFactor = 0.28f;
        const float roomOffset = 0.7f;
        const float dampScaleFactor = 0.4f;

        if (isFrozen (parameters.freezeMode))
            setDamping (0.0f, 1.0f);
        else
            setDamping (parameters.damping * dampScaleFactor, parameters.roomSize * roomScaleFactor + roomOffset);
    }

    void setDamping (float dampingToUse, float roomSizeToUse) noexcept
    {
        damping.setTargetValue (dampingToUse);
        feedback.setTargetValue (roomSizeToUse);
    }

    /** A circular buffer that keeps its read position when resized to the same length. */
    struct DelayBuffer
    {
        void setSize (int newSize)
        {
            newSize = std::max (newSize, 1); // rates below ~200 Hz would otherwise give no cells

            if (newSize != (int) samples.size())
            {
                index = 0;
                samples.assign ((size_t) newSize, 0.0f);
            }

            std::fill (samples.begin(), samples.end(), 0.0f);
        }

        inline void advance() noexcept
        {
            if (++index == samples.size())
                index = 0;
        }

        std::vector<float> samples;
        size_t index = 0;
    };

    struct CombFilter
    {
        void setSize (int size)
        {
            buffer.setSize (size);
            last = 0;
        }

        inline float process (float input, float damp, float feedbackLevel) noexcept
        {
            const float output = buffer.samples[buffer.index];
            last = (output * (1.0f - damp)) + (last * damp);
            JUCE_UNDENORMALISE (last);

            float temp = input + (last * feedbackLevel);
            JUCE_UNDENORMALISE (temp);
            buffer.samples[buffer.index] = temp;
            buffer.advance();
            return output;
        }

        DelayBuffer buffer;
        float last = 0.0f;
    };

    struct AllPassFilter
    {
        void setSize (int size) { buffer.setSize (size); }

        inline float process (float input) noexcept
        {
            const float bufferedValue = buffer.samples[buffer.index];
            float temp = input + (bufferedValue * 0.5f);
            JUCE_UNDENORMALISE (temp);
            buffer.samples[buffer.index] = temp;
            buffer.advance();
            return bufferedValue - input;
        }

        DelayBuffer buffer;
    };

    static constexpr size_t numCombs = 8, numAllPasses = 4;

    Parameters parameters;
    float gain = 0.0f;

    std::array<std::array<CombFilter, numCombs>, 2> comb;
    std::array<std::array<AllPassFilter, numAllPasses>, 2> allPass;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace lumenfold
