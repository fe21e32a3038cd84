/*
 * Saturates the stage's part in place, between its band-pass filtering and its mixing into the
 * output, with a steeper curve on the right channel than on the left. The glitter setting drives
 * both the mix level and the depth of the pull-back.
 */
#include "ShineStage.h"

#include "dsp/TanhAsFloat.h"

#include <cmath>

namespace lumenfold
{
void ShineStage::prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    part.prepare (sampleRate, maximumBlockSize);
    // Must follow the part's prepare, since the band-pass is designed from the sample rate stored
    // there.
    setParameters (parameters);
}

void ShineStage::setParameters (const EngineParameters& parameters) noexcept
{
    part.setTone (parameters.glitterTone);
    part.setGain ((float) ((double) parameters.glitter * 0.7));
    pullBack = 1.0f - (float) ((double) parameters.glitter * 0.05);
}

void ShineStage::shape (int blockPosition, int numSamples) noexcept
{
    // Every fifth sample on the left (block positions 1, 6, 11, ...) and every sixth on the
    // right (3, 9, 15, ...) is pulled back slightly before it is shaped.
    auto* left = part.left();
    // Taken from the block position so the pattern runs on across sections: one starting at 7 has
    // phase 2 and next pulls back at 11.
    auto leftPhase = blockPosition % 5;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = leftPhase == 1 ? pullBack : 1.0f;
        left[i] = tanhAsFloat ((double) left[i] * (double) k * 20.0);
        leftPhase = leftPhase == 4 ? 0 : leftPhase + 1;
    }

    auto* right = part.right();

    if (right == nullptr)
        return;

    auto rightPhase = blockPosition % 6;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = rightPhase == 3 ? pullBack : 1.0f;
        const auto t = (float) ((double) right[i] * (double) k);
        const auto u = t * 15.0f * -5.0f;
        const auto v = std::exp (u);
        // With u = -75t this equals tanh (37.5t); a strongly negative t overflows v to infinity,
        // which still gives -1.
        right[i] = (float) (2.0 / ((double) v + 1.0) - 1.0);
        rightPhase = rightPhase == 5 ? 0 : rightPhase + 1;
    }
}
} // namespace lumenfold
