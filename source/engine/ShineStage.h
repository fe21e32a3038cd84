#pragma once

#include "EngineParameters.h"
#include "StageBuffer.h"
#include "dsp/Biquad.h"

namespace lumenfold
{
/** Shine: the banded signal, band-passed and driven hard into a soft clipper. A few samples on
    a fixed pattern are pulled back before they are shaped, which gives the stage its edge. */
class ShineStage
{
public:
    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);
    void setParameters (const EngineParameters& parameters) noexcept;

    /** The section's input, filtered by the tone filter (which the engine runs alongside the
        echo stage's). */
    void takeInput (const float* left, const float* right, int numSamples) noexcept { signal.copyFrom (left, right, numSamples); }
    ToneFilter& getToneFilter() noexcept  { return toneFilter; }
    StageBuffer& getSignal() noexcept     { return signal; }

    /** Shapes the filtered section; blockPosition is where the section starts in its block. */
    void shape (int blockPosition, int numSamples) noexcept;
    void addTo (float* left, float* right, int numSamples) noexcept { signal.scaleAndAddTo (left, right, numSamples, gain); }

    void reset() noexcept          { toneFilter.reset(); }
    void snapToZero() noexcept     { toneFilter.snapToZero(); }
    bool isAtRest() const noexcept { return toneFilter.isAtRest(); }

    BiquadCoefficients getToneCoefficients() const noexcept { return toneFilter.getCoefficients(); }

private:
    static constexpr float toneLowest = 80.0f, toneRange = 9000.0f;

    double sampleRate = 0.0;
    ToneFilter toneFilter;
    StageBuffer signal;
    float pullBack = 1.0f, gain = 0.0f;
};
} // namespace lumenfold
