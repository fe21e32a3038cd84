#pragma once

/*  A deliberately plain rendering of the effect: the framework's DSP objects used as they
    come, fresh working buffers every block, every sample worked through one at a time in the
    order and the precision of the signal chain as it was first designed (the delay line's own
    interpolation, the framework's reverb), every value looked up by its identifier. A change
    glides: levels sample by sample, filter designs at every point of the control grid, the
    echo length as a sliding read. It shares no DSP code with the plug-in and exists only to
    check the plug-in's engine against it.
*/

#include "plugin/Parameters.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace lumenfold::test
{
class ReferenceEngine
{
public:
    explicit ReferenceEngine (const EngineParameters& initialParameters = {});

    /** Takes new values: gliding to them, but at once before the first block after preparation
        (or when asked to, as for a restored project). */
    void setParameters (const EngineParameters& newParameters, bool atOnce = false);

    void prepareToPlay (double sampleRate, int samplesPerBlock, int numChannels);
    void processBlock (juce::AudioBuffer<float>& buffer);

    int getDelaySamples() const noexcept { return delaySamples; }
    int getModCounter() const noexcept   { return modCounter; }

    /** The glide's length and the control grid, in samples, and how often the filters' states
        are snapped to zero. */
    static constexpr double glideSeconds = 0.05;
    static constexpr int controlInterval = 16, bandInterval = 8, centreInterval = 32, snapInterval = 4096;

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    /** A straight line from one value to another over the glide's length. */
    struct Glide
    {
        float from = 0.0f, to = 0.0f;
        int position = 0, length = 1;

        // The value offset samples on: the first sample of a glide has moved a step already.
        float at (int offset) const
        {
            if (position + offset + 1 >= length)
                return to;

            return (float) ((double) from + ((double) to - (double) from) / (double) length * (double) (position + offset + 1));
        }

        void set (float target, bool atOnce)
        {
            if (atOnce)
            {
                from = to = target;
                position = length;
            }
            else if (target != to)
            {
                from = at (-1);
                to = target;
                position = 0;
            }
        }
    };

    /** The echo's read distance: a cubic from where it is, at the speed it moves, to the target
        at rest, over the glide's length; held to the lines' range. */
    struct TapeGlide
    {
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
        float to = 0.0f;
        int position = 0, length = 1;

        float at (int offset) const
        {
            const auto u = position + offset + 1;

            if (u >= length)
                return to;

            const auto value = (float) (a + (double) u * (b + (double) u * (c + (double) u * d)));
            return std::min (std::max (value, 102.0f), 5102.0f);
        }

        void set (float target, bool atOnce)
        {
            if (atOnce)
            {
                to = target;
                position = length;
                return;
            }

            if (target == to)
                return;

            const double from = at (-1);
            const auto speed = position >= length ? 0.0 : b + (double) position * (2.0 * c + (double) position * 3.0 * d);
            const auto span = (double) length, difference = (double) target - from;
            a = from;
            b = speed;
            c = (3.0 * difference - 2.0 * speed * span) / (span * span);
            d = (speed * span - 2.0 * difference) / (span * span * span);
            to = target;
            position = 0;
        }
    };

    float value (const char* id) const { return parameters.*(findParameter (id)->setting); }
    void generateLogFrequencies (float start, float end, int divisions, float* out);
    void designFilters (bool placeCentres);
    static float approximateSweep (int phase, int period, bool left);
    void designBands (bool placeCentres);
    void designToneFilters();
    void setTargets (bool atOnce);

    template <typename Function>
    void forEachFilter (Function&& function)
    {
        for (auto* bands : { &bandsLeft, &bandsRight })
            for (auto& filter : *bands)
                function (filter);

        for (auto* tones : { &delayToneFilter, &reverbToneFilter, &glitterToneFilter })
            for (auto& filter : *tones)
                function (filter);
    }
    float processSample (int channel, float input, int j);

    EngineParameters parameters;
    double sampleRate = 0.0;
    bool processedSincePreparation = false;
    juce::int64 streamCounter = 0;

    int delaySamples = 0;
    int sweepPeriod = 0;   // the delay length, taken at the start of a turn that follows a still one
    bool exactSweep = true;   // this turn's factors are the sines, not the polynomial's
    bool lengthStoodStill = true;
    int modCounter = 0;
    float bandFrequencies[16] { 350, 400, 450, 500, 550, 600, 700, 800, 900, 1000, 1200, 1400, 1600, 1800, 2000, 3000 };
    int numBands = 16;
    float bandRangeStart = 200, bandRangeEnd = 8000, bandQ = 5, bandGainBase = 10;
    int delayTimeScale = 5000;
    std::array<Filter, 16> bandsLeft, bandsRight;   // the left channel's chain and the right's
    std::array<Filter, 2> delayToneFilter, reverbToneFilter, glitterToneFilter;
    float delayToneMin = 400, delayToneRange = 10000;
    DelayLine delayLine;
    float feedbackScale = 0.9f;
    float reverbToneMin = 200, reverbToneRange = 8000;
    juce::Reverb reverb;
    juce::Reverb::Parameters reverbParams;
    float glitterToneMin = 80, glitterToneRange = 9000;

    // What glides: the knobs the filters are designed from, and the levels.
    Glide amount, tone, glitterTone, delayTone, reverbTone;
    Glide glitterGain, pullBack, delayGain, feedback, reverbGain;
    TapeGlide delayDistance;
};
} // namespace lumenfold::test
