#pragma once

#include "EngineParameters.h"
#include "TonedPart.h"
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

    void addTo (float* left, float* right, int numSamples) noexcept { part.addTo (left, right, numSamples); }

    void reset() noexcept;
    void snapToZero() noexcept     { part.snapToZero(); }
    bool isAtRest() const noexcept { return reverb.isAtRest() && part.isAtRest(); }
    bool isFinite() const noexcept { return reverb.isFinite() && part.isFinite(); }

    const StereoReverb::Parameters& getReverbParameters() const noexcept { return reverbParameters; }
    BiquadCoefficients getToneCoefficients() const noexcept { return part.getToneCoefficients(); }

private:
    void runReverbAndTone (int numSamples) noexcept;

    StereoReverb reverb;
    StereoReverb::Parameters reverbParameters;
    TonedPart part { 200.0f, 8000.0f };
};
} // namespace lumenfold
