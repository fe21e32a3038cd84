#pragma once

#include "EngineParameters.h"
#include "TonedPart.h"
#include "dsp/StereoReverb.h"

#include <cstdint>

namespace lumenfold
{
/** Shadow: the banded signal through a fully wet, fully damped reverb whose room grows with the
    decay, then band-passed. */
class ShadowStage
{
public:
    explicit ShadowStage (const EngineParameters& parameters);

    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);
    /** Follows new settings; the reverb's room glides as the reverb's own settings do. */
    void setParameters (const EngineParameters& parameters, Change how) noexcept;

    bool needsControlGrid() const noexcept { return part.needsControlGrid(); }
    void followControlGrid (int offset) noexcept { part.followControlGrid (offset); }
    bool isGliding() const noexcept        { return part.isGliding(); }
    void advanceGlides (int numSamples) noexcept { part.advanceGlides (numSamples); }
    void finishGlides() noexcept           { part.finishGlides(); }

    /** The reverb's part of a section of the banded signal, to be band-passed by filter();
        right is null for a single channel. inputIsSilent says that every sample of the section
        is zero. */
    void process (const float* left, const float* right, int numSamples, bool inputIsSilent) noexcept;
    void filter (int offset, int numSamples) noexcept { part.filter (offset, numSamples); }

    /** The stage's part, band-passed, when its input is silent. */
    void processSilence (bool stereo, int numSamples) noexcept;

    void addTo (float* left, float* right, int numSamples) noexcept { part.addTo (left, right, numSamples); }

    /** The part the reverb's output is band-passed and scaled in. */
    const TonedPart& getPart() const noexcept { return part; }

    void reset() noexcept;
    void snapToZero() noexcept     { part.snapToZero(); }
    bool isAtRest() const noexcept { return reverb.isAtRest() && part.isAtRest(); }
    bool isFinite() const noexcept { return reverb.isFinite() && part.isFinite(); }

    /** The reverb amount's scale; the band-pass after the reverb peaks at unity. */
    static constexpr float maximumGain = 2.0f;

    /** How long the reverb's ring takes, from the loudest input the engine expects, to fall below
        -90 dBFS at this decay: the reverb's part of the tail the plug-in reports to hosts. */
    static double ringSeconds (float decay) noexcept;

    /** Once the ring's time has passed, the ring is let go of if the reverb's output has stayed
        below this (-80 dB, 10 dB above the cycle it settles into at full decay) for a round: only
        input far louder than the loudest expected can still ring above it by then. */
    static constexpr float inaudibleRing = 1.0e-4f;

private:
    friend class EngineProbe;   // the tests' one view inside

    void runReverb (int numSamples, bool inputIsSilent) noexcept;
    void followTheRing (int numSamples) noexcept;
    void heardSound() noexcept;

    StereoReverb reverb;
    StereoReverb::Parameters reverbParameters;
    TonedPart part { 200.0f, 8000.0f };

    // Since the input last held sound: how many samples, and for how many of the latest the
    // reverb's output stayed below audibility.
    double sampleRate = 44100.0;
    int64_t ringSamples = 0;
    int64_t silentSamples = 0, quietSamples = 0;
    bool ringLetGo = false;
};
} // namespace lumenfold
