#pragma once

#include "Finite.h"
#include "Silence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

#include "Vectorised.h"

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

    /** Every buffer and damping state exactly zero and no gain on its way to a new value:
        silence in gives silence out, and the buffers' positions no longer matter. */
    bool isAtRest() const noexcept
    {
        for (const auto* smoothed : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
            if (smoothed->isSmoothing())
                return false;

        return everyStatePasses (allZeroBits);
    }

    bool isFinite() const noexcept { return everyStatePasses (allFinite); }

    /** Whether no buffer or damping state holds a value above the magnitude. */
    bool isEveryStateWithin (float magnitude) const noexcept
    {
        return everyStatePasses ([magnitude] (const float* values, size_t count) { return allWithin (values, count, magnitude); });
    }

    /** The longest way through, in samples: the longest comb and then every all-pass. Whatever
        the buffers hold has reached the output, or been lost, within that many samples. */
    int getLongestRound() const noexcept { return longestRound; }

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
            combBuffers[0][i].setSize ((intSampleRate * combTunings[i]) / 44100);
            combBuffers[1][i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
        }

        for (auto& side : combLast)
            side.fill (0.0f);

        for (size_t i = 0; i < numAllPasses; ++i)
        {
            allPassBuffers[0][i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
            allPassBuffers[1][i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
        }

        longestRound = 0;

        for (size_t channel = 0; channel < 2; ++channel)
        {
            auto round = 0;

            for (const auto& buffer : combBuffers[channel])
                round = std::max (round, (int) buffer.samples.size());

            for (const auto& buffer : allPassBuffers[channel])
                round += (int) buffer.samples.size();

            longestRound = std::max (longestRound, round);
        }

        const double smoothTime = 0.01;
        damping.reset (sampleRate, smoothTime);
        feedback.reset (sampleRate, smoothTime);
        dryGain.reset (sampleRate, smoothTime);
        wetGain1.reset (sampleRate, smoothTime);
        wetGain2.reset (sampleRate, smoothTime);
    }

    /** Empties every buffer and damping state, as the framework's reset does; allocates nothing. */
    void reset() noexcept
    {
        for (size_t channel = 0; channel < 2; ++channel)
        {
            combLast[channel].fill (0.0f);

            for (auto& buffer : combBuffers[channel])
                buffer.clear();

            for (auto& buffer : allPassBuffers[channel])
                buffer.clear();
        }
    }

    void processStereo (float* left, float* right, int numSamples) noexcept
    {
        process<2> (left, right, numSamples);
    }

    void processMono (float* samples, int numSamples) noexcept
    {
        process<1> (samples, nullptr, numSamples);
    }

private:
    static constexpr size_t numCombs = 8, numAllPasses = 4;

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

    /** Whether the test (given a run of samples and its length) holds for every damping state
        and every buffer, of both channels. */
    template <typename Test>
    bool everyStatePasses (Test&& test) const noexcept
    {
        for (size_t channel = 0; channel < 2; ++channel)
        {
            if (! test (combLast[channel].data(), numCombs))
                return false;

            for (const auto& buffer : combBuffers[channel])
                if (! test (buffer.samples.data(), buffer.samples.size()))
                    return false;

            for (const auto& buffer : allPassBuffers[channel])
                if (! test (buffer.samples.data(), buffer.samples.size()))
                    return false;
        }

        return true;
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

            clear();
        }

        void clear() noexcept { std::fill (samples.begin(), samples.end(), 0.0f); }

        /** Samples left before the position wraps round. */
        size_t remaining() const noexcept { return samples.size() - index; }
        float* current() noexcept         { return samples.data() + index; }

        void advance (size_t steps) noexcept
        {
            index += steps;

            if (index == samples.size())
                index = 0;
        }

        std::vector<float> samples;
        size_t index = 0;
    };

    /** One comb step, operation for operation as the framework's comb filter. */
    static inline float combStep (float* cell, float& last, float input, float damp, float feedbackLevel) noexcept
    {
        const float output = *cell;
        last = (output * (1.0f - damp)) + (last * damp);
        JUCE_UNDENORMALISE (last);

        float temp = input + (last * feedbackLevel);
        JUCE_UNDENORMALISE (temp);
        *cell = temp;
        return output;
    }

    /** One all-pass step, operation for operation as the framework's all-pass filter. */
    static inline float allPassStep (float* cell, float input) noexcept
    {
        const float bufferedValue = *cell;
        float temp = input + (bufferedValue * 0.5f);
        JUCE_UNDENORMALISE (temp);
        *cell = temp;
        return bufferedValue - input;
    }

    using CombCells = std::array<std::array<float*, numCombs>, 2>;
    using AllPassCells = std::array<std::array<float*, numAllPasses>, 2>;

    /** The all-passes and the mix for one sample, given the sum of each side's combs. */
    template <int numChannels>
    void finishSample (const AllPassCells& allPassCells, size_t k, float outL, float outR,
                       float* left, float* right) noexcept
    {
        for (size_t j = 0; j < numAllPasses; ++j)
        {
            outL = allPassStep (allPassCells[0][j] + k, outL);

            if constexpr (numChannels == 2)
                outR = allPassStep (allPassCells[1][j] + k, outR);
        }

        const float dry = dryGain.getNextValue();
        const float wet1 = wetGain1.getNextValue();

        if constexpr (numChannels == 2)
        {
            const float wet2 = wetGain2.getNextValue();
            *left = outL * wet1 + outR * wet2 + *left * dry;
            *right = outR * wet1 + outL * wet2 + *right * dry;
        }
        else
        {
            *left = outL * wet1 + *left * dry;
        }
    }

    template <int numChannels>
    void processOneSample (const CombCells& combCells, const AllPassCells& allPassCells, size_t k,
                           float* left, float* right) noexcept
    {
        const float input = numChannels == 2 ? (*left + *right) * gain : *left * gain;
        float outL = 0, outR = 0;

        const float damp = damping.getNextValue();
        const float feedbck = feedback.getNextValue();

        for (size_t j = 0; j < numCombs; ++j)
        {
            outL += combStep (combCells[0][j] + k, combLast[0][j], input, damp, feedbck);

            if constexpr (numChannels == 2)
                outR += combStep (combCells[1][j] + k, combLast[1][j], input, damp, feedbck);
        }

        finishSample<numChannels> (allPassCells, k, outL, outR, left, right);
    }

   #if LUMENFOLD_SSE
    /** What the combs take at each of four samples, each broadcast to all four lanes. */
    struct CombInputs
    {
        __m128 input[4], keep[4], damp[4], feedback[4];   // keep is 1 - damp
    };

    /** The combs' four steps for four samples: each group of four combs runs its four steps with
        one comb per lane (a comb's four outputs were written a whole buffer length ago, so they
        can be read together), with exactly the scalar step's operations in the same order. The
        sums over the combs, in comb order, for each sample, one vector per channel. */
    template <int numChannels>
    void runCombsFourSteps (const CombCells& combCells, size_t k, const CombInputs& inputs, __m128 (&sums)[2]) noexcept
    {
        const auto undenormalise = _mm_set1_ps (0.1f);
        sums[0] = sums[1] = _mm_setzero_ps();

        for (size_t c = 0; c < (size_t) numChannels; ++c)
        {
            for (size_t group = 0; group < numCombs; group += 4)
            {
                __m128 atTime[4];

                for (size_t j = 0; j < 4; ++j)
                {
                    atTime[j] = _mm_loadu_ps (combCells[c][group + j] + k);
                    sums[c] = _mm_add_ps (sums[c], atTime[j]);
                }

                _MM_TRANSPOSE4_PS (atTime[0], atTime[1], atTime[2], atTime[3]);

                auto* last = combLast[c].data() + group;
                auto lastValues = _mm_loadu_ps (last);
                __m128 written[4];

                for (int t = 0; t < 4; ++t)
                {
                    lastValues = _mm_add_ps (_mm_mul_ps (atTime[t], inputs.keep[t]), _mm_mul_ps (lastValues, inputs.damp[t]));
                    lastValues = _mm_sub_ps (_mm_add_ps (lastValues, undenormalise), undenormalise);

                    const auto temp = _mm_add_ps (inputs.input[t], _mm_mul_ps (lastValues, inputs.feedback[t]));
                    written[t] = _mm_sub_ps (_mm_add_ps (temp, undenormalise), undenormalise);
                }

                _MM_TRANSPOSE4_PS (written[0], written[1], written[2], written[3]);

                for (size_t j = 0; j < 4; ++j)
                    _mm_storeu_ps (combCells[c][group + j] + k, written[j]);

                _mm_storeu_ps (last, lastValues);
            }
        }
    }

    /** Four samples while a setting glides: the combs four at a time, each sample with its own
        gliding damping and feedback, then the all-passes and the mix sample by sample. */
    template <int numChannels>
    void processFourSamples (const CombCells& combCells, const AllPassCells& allPassCells, size_t k,
                             float* left, float* right) noexcept
    {
        CombInputs inputs;

        for (int t = 0; t < 4; ++t)
        {
            const auto input = numChannels == 2 ? (left[t] + right[t]) * gain : left[t] * gain;
            const auto damp = damping.getNextValue();
            inputs.input[t] = _mm_set1_ps (input);
            inputs.keep[t] = _mm_set1_ps (1.0f - damp);
            inputs.damp[t] = _mm_set1_ps (damp);
            inputs.feedback[t] = _mm_set1_ps (feedback.getNextValue());
        }

        __m128 sums[2];
        runCombsFourSteps<numChannels> (combCells, k, inputs, sums);

        alignas (16) float outL[4], outR[4];
        _mm_store_ps (outL, sums[0]);
        _mm_store_ps (outR, sums[1]);

        for (size_t t = 0; t < 4; ++t)
            finishSample<numChannels> (allPassCells, k + t, outL[t], outR[t], left + t,
                                       numChannels == 2 ? right + t : nullptr);
    }

    bool isSteady() const noexcept
    {
        return ! (damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing()
                  || wetGain1.isSmoothing() || wetGain2.isSmoothing());
    }

    /** Four stereo samples while no setting glides, the usual case: the all-passes (whose four
        cells were written a whole buffer length ago) and the mix run in the lanes of one vector
        too, with exactly the scalar operations in the same order. */
    void processFourSteadySamples (const CombCells& combCells, const AllPassCells& allPassCells, size_t k,
                                   float* left, float* right) noexcept
    {
        const auto undenormalise = _mm_set1_ps (0.1f);
        const auto dryIn = _mm_loadu_ps (left), dryInRight = _mm_loadu_ps (right);
        const auto input = _mm_mul_ps (_mm_add_ps (dryIn, dryInRight), _mm_set1_ps (gain));

        const auto damp = damping.getTargetValue();
        const auto keep = _mm_set1_ps (1.0f - damp), dampVector = _mm_set1_ps (damp);
        const auto feedbackVector = _mm_set1_ps (feedback.getTargetValue());
        const CombInputs inputs { { _mm_shuffle_ps (input, input, 0x00), _mm_shuffle_ps (input, input, 0x55),
                                    _mm_shuffle_ps (input, input, 0xaa), _mm_shuffle_ps (input, input, 0xff) },
                                  { keep, keep, keep, keep },
                                  { dampVector, dampVector, dampVector, dampVector },
                                  { feedbackVector, feedbackVector, feedbackVector, feedbackVector } };

        __m128 sums[2];
        runCombsFourSteps<2> (combCells, k, inputs, sums);

        const auto half = _mm_set1_ps (0.5f);

        for (size_t j = 0; j < numAllPasses; ++j)
        {
            for (size_t c = 0; c < 2; ++c)
            {
                auto* cells = allPassCells[c][j] + k;
                const auto buffered = _mm_loadu_ps (cells);
                const auto temp = _mm_add_ps (sums[c], _mm_mul_ps (buffered, half));
                _mm_storeu_ps (cells, _mm_sub_ps (_mm_add_ps (temp, undenormalise), undenormalise));
                sums[c] = _mm_sub_ps (buffered, sums[c]);
            }
        }

        const auto dry = _mm_set1_ps (dryGain.getTargetValue());
        const auto wet1 = _mm_set1_ps (wetGain1.getTargetValue()), wet2 = _mm_set1_ps (wetGain2.getTargetValue());
        _mm_storeu_ps (left, _mm_add_ps (_mm_add_ps (_mm_mul_ps (sums[0], wet1), _mm_mul_ps (sums[1], wet2)), _mm_mul_ps (dryIn, dry)));
        _mm_storeu_ps (right, _mm_add_ps (_mm_add_ps (_mm_mul_ps (sums[1], wet1), _mm_mul_ps (sums[0], wet2)), _mm_mul_ps (dryInRight, dry)));
    }
   #endif

    /** Works through the block in runs during which no buffer wraps round, so each step
        addresses every buffer by the same offset from its current position. */
    template <int numChannels>
    void process (float* left, float* right, int numSamples) noexcept
    {
        CombCells combCells {};
        AllPassCells allPassCells {};

        for (int done = 0; done < numSamples;)
        {
            auto run = (size_t) (numSamples - done);

            for (size_t c = 0; c < (size_t) numChannels; ++c)
            {
                for (size_t j = 0; j < numCombs; ++j)
                {
                    run = std::min (run, combBuffers[c][j].remaining());
                    combCells[c][j] = combBuffers[c][j].current();
                }

                for (size_t j = 0; j < numAllPasses; ++j)
                {
                    run = std::min (run, allPassBuffers[c][j].remaining());
                    allPassCells[c][j] = allPassBuffers[c][j].current();
                }
            }

            size_t k = 0;

           #if LUMENFOLD_SSE
            for (; k + 4 <= run; k += 4)
            {
                if (numChannels == 2 && isSteady())
                    processFourSteadySamples (combCells, allPassCells, k, left + done + k, right + done + k);
                else
                    processFourSamples<numChannels> (combCells, allPassCells, k, left + done + k,
                                                     numChannels == 2 ? right + done + k : nullptr);
            }
           #endif

            for (; k < run; ++k)
                processOneSample<numChannels> (combCells, allPassCells, k, left + done + k,
                                               numChannels == 2 ? right + done + k : nullptr);

            for (size_t c = 0; c < (size_t) numChannels; ++c)
            {
                for (auto& buffer : combBuffers[c])
                    buffer.advance (run);

                for (auto& buffer : allPassBuffers[c])
                    buffer.advance (run);
            }

            done += (int) run;
        }
    }

    Parameters parameters;
    float gain = 0.0f;
    int longestRound = 0;

    std::array<std::array<DelayBuffer, numCombs>, 2> combBuffers;
    std::array<std::array<float, numCombs>, 2> combLast {};   // each comb's damping state, side by side for the vector steps
    std::array<std::array<DelayBuffer, numAllPasses>, 2> allPassBuffers;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace lumenfold
