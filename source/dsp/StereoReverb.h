/*
 * Sums the input, scales it, sends it through the combs in parallel and the all-passes in series,
 * and mixes the result with the dry signal in place. New settings only move the targets of glides,
 * which process advances once per sample; the input gain alone jumps. A new sample rate resizes
 * the buffers and wipes the ring. Mono runs the first side's filters only.
 */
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

    // Parameters go first because reset in setSampleRate jumps each glide to its target, so the
    // default levels hold from the first sample. The buffers need a size too: an empty one would
    // give process runs of zero samples, and its loop would never end.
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
        // Width shares the wet level between a side's own output and the other's. With wetLevel
        // 0.33, wet is 0.99: width 1 gives 0.99 and 0, full separation, while width 0 gives 0.495
        // twice, the same wet signal on both sides.
        wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
        wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

        // Freezing shuts the input off, and with feedback 1 and no damping what the combs already
        // hold goes round undiminished.
        gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
        parameters = newParams;
        // Reads the stored parameters, so it has to follow the assignment.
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
            // Multiplying before dividing drops the fraction only once: at 48 kHz the first comb
            // gets 48000 * 1116 / 44100 = 1214 cells and its right counterpart 1239. That offset
            // is what makes the sides differ, as both get the same input.
            comb[0][i].setSize ((intSampleRate * combTunings[i]) / 44100);
            comb[1][i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
        }

        for (size_t i = 0; i < numAllPasses; ++i)
        {
            allPass[0][i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
            allPass[1][i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
        }

        const double smoothTime = 0.01;
        // Sets ramps of 10 ms, about 480 steps at 48 kHz, and ends a glide in progress by jumping
        // to its target.
        damping.reset (sampleRate, smoothTime);
        feedback.reset (sampleRate, smoothTime);
        dryGain.reset (sampleRate, smoothTime);
        wetGain1.reset (sampleRate, smoothTime);
        wetGain2.reset (sampleRate, smoothTime);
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
    static bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

    void updateDamping() noexcept
    {
        const float roomScaleFactor = 0.28f;
        const float roomOffset = 0.7f;
        const float dampScaleFactor = 0.4f;

        // A roomSize of 0..1 maps to a feedback of 0.7 to 0.98, below 1 so that the ring dies
        // away, and a damping of 0..1 to 0..0.4.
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
                // A position kept from a longer buffer could lie beyond the end of a shorter one.
                index = 0;
                samples.assign ((size_t) newSize, 0.0f);
            }

            std::fill (samples.begin(), samples.end(), 0.0f);
        }

        /** Samples left before the position wraps round. */
        size_t remaining() const noexcept { return samples.size() - index; }
        float* current() noexcept         { return samples.data() + index; }

        void advance (size_t steps) noexcept
        {
            index += steps;

            // Equality is enough because process never steps further than remaining(): with 4
            // cells and index 3, one step gives 4, which becomes 0.
            if (index == samples.size())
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

        DelayBuffer buffer;
        float last = 0.0f;
    };

    struct AllPassFilter
    {
        void setSize (int size) { buffer.setSize (size); }

        DelayBuffer buffer;
    };

    /** One comb step, operation for operation as the framework's comb filter. */
    static inline float combStep (float* cell, float& last, float input, float damp, float feedbackLevel) noexcept
    {
        const float output = *cell;
        // A one-pole low-pass in the feedback path, so treble fades sooner than bass. At damp 0.2
        // the new value is 0.8 of the output plus 0.2 of the previous value.
        last = (output * (1.0f - damp)) + (last * damp);
        // Keeps the fading tail from circulating as denormals, which are slow on many processors.
        JUCE_UNDENORMALISE (last);

        float temp = input + (last * feedbackLevel);
        JUCE_UNDENORMALISE (temp);
        *cell = temp;
        return output;
    }

    /** One all-pass step, operation for operation as the framework's all-pass filter. */
    static inline float allPassStep (float* cell, float input) noexcept
    {
        // An input of 1 into an empty cell returns -1 and stores 1; one round later, with no
        // input, the step returns 1 and stores 0.5.
        const float bufferedValue = *cell;
        float temp = input + (bufferedValue * 0.5f);
        JUCE_UNDENORMALISE (temp);
        *cell = temp;
        return bufferedValue - input;
    }

    /** Works through the block in runs during which no buffer wraps round, so each step
        addresses every buffer by the same offset from its current position. */
    template <int numChannels>
    void process (float* left, float* right, int numSamples) noexcept
    {
        std::array<std::array<float*, numCombs>, 2> combCells {};
        std::array<std::array<float*, numAllPasses>, 2> allPassCells {};

        for (int done = 0; done < numSamples;)
        {
            auto run = (size_t) (numSamples - done);

            for (size_t c = 0; c < (size_t) numChannels; ++c)
            {
                for (size_t j = 0; j < numCombs; ++j)
                {
                    // The nearest wrap among the buffers in use limits the run. It is at least 1,
                    // as every index stays below its size, so the outer loop always moves on. At
                    // 44.1 kHz the smallest buffer has 225 cells, so a block of 512 takes at least
                    // three runs.
                    run = std::min (run, comb[c][j].buffer.remaining());
                    combCells[c][j] = comb[c][j].buffer.current();
                }

                for (size_t j = 0; j < numAllPasses; ++j)
                {
                    run = std::min (run, allPass[c][j].buffer.remaining());
                    allPassCells[c][j] = allPass[c][j].buffer.current();
                }
            }

            for (size_t k = 0; k < run; ++k)
            {
                const auto i = (size_t) done + k;

                if constexpr (numChannels == 2)
                {
                    const float input = (left[i] + right[i]) * gain;
                    float outL = 0, outR = 0;

                    // Taken once per sample and shared by the combs of both sides; taking them
                    // inside the loop would speed the glides up.
                    const float damp = damping.getNextValue();
                    const float feedbck = feedback.getNextValue();

                    for (size_t j = 0; j < numCombs; ++j)
                    {
                        outL += combStep (combCells[0][j] + k, comb[0][j].last, input, damp, feedbck);
                        outR += combStep (combCells[1][j] + k, comb[1][j].last, input, damp, feedbck);
                    }

                    for (size_t j = 0; j < numAllPasses; ++j)
                    {
                        outL = allPassStep (allPassCells[0][j] + k, outL);
                        outR = allPassStep (allPassCells[1][j] + k, outR);
                    }

                    const float dry = dryGain.getNextValue();
                    const float wet1 = wetGain1.getNextValue();
                    const float wet2 = wetGain2.getNextValue();

                    left[i] = outL * wet1 + outR * wet2 + left[i] * dry;
                    right[i] = outR * wet1 + outL * wet2 + right[i] * dry;
                }
                else
                {
                    const float input = left[i] * gain;
                    float output = 0;

                    const float damp = damping.getNextValue();
                    const float feedbck = feedback.getNextValue();

                    for (size_t j = 0; j < numCombs; ++j)
                        output += combStep (combCells[0][j] + k, comb[0][j].last, input, damp, feedbck);

                    for (size_t j = 0; j < numAllPasses; ++j)
                        output = allPassStep (allPassCells[0][j] + k, output);

                    // wetGain2 is not stepped here, so a glide begun in it waits for the next
                    // stereo block. Width still acts on mono through wetGain1.
                    const float dry = dryGain.getNextValue();
                    const float wet1 = wetGain1.getNextValue();

                    left[i] = output * wet1 + left[i] * dry;
                }
            }

            // Positions move only after the run, since the cell pointers count from where it
            // began.
            for (size_t c = 0; c < (size_t) numChannels; ++c)
            {
                for (auto& filter : comb[c])
                    filter.buffer.advance (run);

                for (auto& filter : allPass[c])
                    filter.buffer.advance (run);
            }

            done += (int) run;
        }
    }

    static constexpr size_t numCombs = 8, numAllPasses = 4;

    Parameters parameters;
    float gain = 0.0f;

    std::array<std::array<CombFilter, numCombs>, 2> comb;
    std::array<std::array<AllPassFilter, numAllPasses>, 2> allPass;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
};
} // namespace lumenfold
