#pragma once

#include "EngineParameters.h"
#include "TonedPart.h"

namespace lumenfold
{
/** Shine: the banded signal, band-passed and driven hard into a soft clipper. A few samples on
    a fixed pattern of the stream are pulled back before they are shaped, which gives the stage
    its edge. */
class ShineStage
{
public:
    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);
    void setParameters (const EngineParameters& parameters, Change how) noexcept;

    /** The section's input, to be band-passed (the engine filters it alongside the echo
        stage's) and then shaped. */
    TonedPart& getPart() noexcept { return part; }

    /** Shapes the filtered section, the next numSamples of the stream. */
    void shape (int numSamples) noexcept;
    void addTo (float* left, float* right, int numSamples) noexcept { part.addTo (left, right, numSamples); }

    /** Moves the pattern on over samples that need no shaping (silence into a resting stage). */
    void skip (int numSamples) noexcept;

    bool needsControlGrid() const noexcept { return part.needsControlGrid(); }
    void followControlGrid (int offset) noexcept { part.followControlGrid (offset); }
    bool isGliding() const noexcept        { return part.isGliding() || pullBack.isGliding(); }
    void advanceGlides (int numSamples) noexcept;
    void finishGlides() noexcept;

    /** Empties the filter and starts the pattern again. */
    void reset() noexcept;
    void snapToZero() noexcept     { part.snapToZero(); }
    bool isAtRest() const noexcept { return part.isAtRest(); }
    bool isFinite() const noexcept { return part.isFinite(); }

private:
    friend class EngineProbe;   // the tests' one view inside

    TonedPart part { 80.0f, 9000.0f };
    SettingGlide pullBack;
    int leftPhase = 0, rightPhase = 0;   // where the stream stands in each channel's pattern
};
} // namespace lumenfold
