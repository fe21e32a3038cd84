#pragma once

#include "EngineParameters.h"
#include "TonedPart.h"
#include "dsp/Crossfade.h"
#include "dsp/OversampledShaper.h"

namespace lumenfold
{
/** Shine: the banded signal, band-passed and driven hard into a soft clipper. A few samples on
    a fixed pattern of the stream are pulled back before they are shaped, which gives the stage
    its edge.

    The curve is worked out at the stream's rate, as it always was, or oversampled (8 or 16
    times), which keeps
    what it makes above half the rate from folding back; the oversampled shine comes out
    latencyOfHigh samples late, so the engine delays everything else alike (DelayedOutput). The
    stage fades between the two once the oversampled one has run long enough to be whole. */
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

    /** Adds the curve worked out at the stream's rate, in the share not oversampled. */
    void addTo (float* left, float* right, int numSamples) noexcept;

    /** Adds the oversampled curve, in its share, latencyOfHigh samples late. */
    void addOversampledTo (float* left, float* right, int numSamples) noexcept;

    /** Fades to the oversampled curve (or back), after waitSamples or once it is whole. */
    void setOversampled (bool oversampled, Change how, int waitSamples = 0) noexcept;
    int samplesToGo() const noexcept { return oversampledShare.samplesToGo(); }

    /** Moves the pattern on over samples that need no shaping (silence into a resting stage). */
    void skip (int numSamples) noexcept;

    bool needsControlGrid() const noexcept { return part.needsControlGrid(); }
    void followControlGrid (int offset) noexcept { part.followControlGrid (offset); }
    bool isGliding() const noexcept        { return part.isGliding() || pullBack.isGliding() || oversampledShare.isMoving(); }
    void advanceGlides (int numSamples) noexcept;
    void finishGlides() noexcept;

    /** Empties the filter and starts the pattern again. */
    void reset() noexcept;
    void snapToZero() noexcept     { part.snapToZero(); }
    bool isAtRest() const noexcept;
    bool isFinite() const noexcept;

private:
    friend class EngineProbe;   // the tests' one view inside

    bool oversamplingRuns() const noexcept { return oversampledShare.isHeadingForAll() || oversampledShare.isMoving(); }
    void shapeOversampled (int numSamples) noexcept;
    void shapeAtTheStreamsRate (int numSamples) noexcept;

    TonedPart part { 80.0f, 9000.0f };
    SettingGlide pullBack;
    int leftPhase = 0, rightPhase = 0;   // where the stream stands in each channel's pattern

    // The curves and what they make of the section. The left one, tanh (20x), folds back far
    // less than the right one, tanh (37.5x): at eight times the rate its loudest fold already
    // lies some 90 dB down, where the right one needs sixteen times to pass 70 dB.
    OversampledShaper<8> oversampledLeft { 20.0f };
    OversampledShaper<16> oversampledRight { 37.5f };
    std::array<std::vector<float>, 2> oversampled;
    Crossfade oversampledShare;
};
} // namespace lumenfold
