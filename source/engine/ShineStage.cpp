#include "ShineStage.h"

#include "dsp/TanhAsFloat.h"

#include <cmath>

namespace lumenfold
{
void ShineStage::prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    part.prepare (sampleRate, maximumBlockSize);
    pullBack.setLength (Glides::lengthAt (sampleRate));
    setParameters (parameters, Change::jump);
    reset();
}

void ShineStage::setParameters (const EngineParameters& parameters, Change how) noexcept
{
    part.setTone (parameters.glitterTone, how);
    part.setGain ((float) ((double) parameters.glitter * 0.7), how);
    pullBack.change (1.0f - (float) ((double) parameters.glitter * 0.05), how);
}

void ShineStage::shape (int numSamples) noexcept
{
    // Every fifth sample of the stream on the left (1, 6, 11, ...) and every sixth on the
    // right (3, 9, 15, ...) is pulled back slightly before it is shaped.
    auto* left = part.left();
    auto phase = leftPhase;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = phase == 1 ? pullBack.valueAt (i) : 1.0f;
        left[i] = tanhAsFloat ((double) left[i] * (double) k * 20.0);
        phase = phase == 4 ? 0 : phase + 1;
    }

    leftPhase = phase;
    auto* right = part.right();
    phase = rightPhase;

    if (right != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto k = phase == 3 ? pullBack.valueAt (i) : 1.0f;
            const auto t = (float) ((double) right[i] * (double) k);
            const auto u = t * 15.0f * -5.0f;
            const auto v = std::exp (u);
            right[i] = (float) (2.0 / ((double) v + 1.0) - 1.0);
            phase = phase == 5 ? 0 : phase + 1;
        }
    }

    // A single channel's stream moves the right-hand pattern on all the same.
    rightPhase = (int) (((long long) rightPhase + numSamples) % 6);
}

void ShineStage::skip (int numSamples) noexcept
{
    leftPhase = (int) (((long long) leftPhase + numSamples) % 5);
    rightPhase = (int) (((long long) rightPhase + numSamples) % 6);
}

void ShineStage::advanceGlides (int numSamples) noexcept
{
    part.advanceGlides (numSamples);
    pullBack.advance (numSamples);
}

void ShineStage::finishGlides() noexcept
{
    part.finishGlides();
    pullBack.finish();
}

void ShineStage::reset() noexcept
{
    part.reset();
    leftPhase = rightPhase = 0;
}
} // namespace lumenfold
