#pragma once

#include "EngineParameters.h"
#include "TonedPart.h"

namespace lumenfold
{
/** Shine: the banded signal, band-passed and driven hard into a soft clipper. A few samples on
    a fixed pattern are pulled back before they are shaped, which gives the stage its edge. */
class ShineStage
{
public:
    void prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters);
    void setParameters (const EngineParameters& parameters) noexcept;

    /** The section's input, to be band-passed (the engine filters it alongside the echo
        stage's) and then shaped. */
    TonedPart& getPart() noexcept { return part; }

    /** Shapes the filtered section; blockPosition is where the section starts in its block. */
    void shape (int blockPosition, int numSamples) noexcept;
    void addTo (float* left, float* right, int numSamples) noexcept { part.addTo (left, right, numSamples); }

    void reset() noexcept          { part.reset(); }
    void snapToZero() noexcept     { part.snapToZero(); }
    bool isAtRest() const noexcept { return part.isAtRest(); }
    bool isFinite() const noexcept { return part.isFinite(); }

private:
    friend class EngineProbe;   // the tests' one view inside

    TonedPart part { 80.0f, 9000.0f };
    float pullBack = 1.0f;
};
} // namespace lumenfold
