#pragma once

#include "EngineParameters.h"
#include "StageBuffer.h"
#include "dsp/Biquad.h"
#include "dsp/DelayModulation.h"
#include "dsp/FeedbackDelayLine.h"

namespace lumenfold
{
/** Echo: the banded signal, band-passed, into a feedback delay per channel whose echoes are
    swept by a sine that runs once per echo period. */
class EchoStage
{
public:
    /** Allocates the lines for the longest echo and sets the length for the given settings. */
    explicit EchoStage (const EngineParameters& parameters);

    /** How much of each echo comes round again at full decay. */
    static constexpr float feedbackScale = 0.9f;

    /** The delay length, in samples, that a value of time gives. */
    static int delaySamplesFor (float time) noexcept { return (int) (5000.0f * time + 100.0f); }

    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);

    /** Any change empties the lines: they are set to the length of the (new) time. */
    void setParameters (const EngineParameters& parameters) noexcept;

    /** The section's input, filtered by the tone filter (which the engine runs alongside the
        shine stage's). */
    void takeInput (const float* left, const float* right, int numSamples) noexcept { signal.copyFrom (left, right, numSamples); }
    ToneFilter& getToneFilter() noexcept  { return toneFilter; }
    StageBuffer& getSignal() noexcept     { return signal; }

    /** Runs the filtered section through the lines, leaving the swept echoes in its place. */
    void runLines (int numSamples) noexcept;
    void addTo (float* left, float* right, int numSamples) noexcept { signal.scaleAndAddTo (left, right, numSamples, gain); }

    /** Moves the sweep on as the given number of samples would, when the lines are known to hold nothing. */
    void skipSilence (int numSamples) noexcept;

    void reset() noexcept;
    void snapToZero() noexcept     { toneFilter.snapToZero(); }
    bool isAtRest() const noexcept { return toneFilter.isAtRest() && lineLeft.isAtRest() && lineRight.isAtRest(); }

    int getDelaySamples() const noexcept { return delaySamples; }
    int getSweepPhase() const noexcept   { return sweepPhase; }
    BiquadCoefficients getToneCoefficients() const noexcept { return toneFilter.getCoefficients(); }

private:
    void setLength (int newDelaySamples) noexcept;

    static constexpr float toneLowest = 400.0f, toneRange = 10000.0f;

    double sampleRate = 0.0;
    ToneFilter toneFilter;
    FeedbackDelayLine lineLeft, lineRight;
    DelayModulation sweep;
    int delaySamples = 0, sweepPhase = 0;
    StageBuffer signal;
    float feedback = 0.0f, gain = 0.0f;
};
} // namespace lumenfold
