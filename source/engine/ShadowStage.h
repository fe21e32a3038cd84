#pragma once

#include "EngineParameters.h"
#include "StageBuffer.h"
#include "dsp/Biquad.h"
#include "dsp/StereoReverb.h"

namespace lumenfold
{
/** Shadow: the banded signal through a fully wet, fully damped reverb whose room grows with the
    decay, then band-passed. */
class ShadowStage
{
public:
    explicit ShadowStage (const EngineParameters& parameters);

    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);
    void setParameters (const EngineParameters& parameters) noexcept;

    /** The stage's part of a section of the banded signal; right is null for a single channel. */
    void process (const float* left, const float* right, int numSamples) noexcept;

    /** The stage's part when its input is silent. */
    void processSilence (bool stereo, int numSamples) noexcept;

    void addTo (float* left, float* right, int numSamples) noexcept { signal.scaleAndAddTo (left, right, numSamples, gain); }

    void reset() noexcept;
    void snapToZero() noexcept     { toneFilter.snapToZero(); }
    bool isAtRest() const noexcept { return reverb.isAtRest() && toneFilter.isAtRest(); }

    const StereoReverb::Parameters& getReverbParameters() const noexcept { return reverbParameters; }
    BiquadCoefficients getToneCoefficients() const noexcept { return toneFilter.getCoefficients(); }

private:
    void runReverbAndTone (int numSamples) noexcept;

    static constexpr float toneLowest = 200.0f, toneRange = 8000.0f;

    double sampleRate = 0.0;
    StereoReverb reverb;
    StereoReverb::Parameters reverbParameters;
    ToneFilter toneFilter;
    StageBuffer signal;
    float gain = 0.0f;
};
} // namespace lumenfold
