#include "ShineStage.h"
#include "ToneBandPass.h"

#include <cmath>

namespace lumenfold
{
void ShineStage::prepare (double newSampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    sampleRate = newSampleRate;
    signal.allocate (maximumBlockSize);
    setParameters (parameters);
    toneFilter.reset();
}

void ShineStage::setParameters (const EngineParameters& parameters) noexcept
{
    toneFilter.setCoefficients (toneBandPass (sampleRate, parameters.glitterTone, toneLowest, toneRange));
    pullBack = 1.0f - (float) ((double) parameters.glitter * 0.05);
    gain = (float) ((double) parameters.glitter * 0.7);
}

void ShineStage::shape (int blockPosition, int numSamples) noexcept
{
    // Every fifth sample on the left (block positions 1, 6, 11, ...) and every sixth on the
    // right (3, 9, 15, ...) is pulled back slightly before it is shaped.
    auto* left = signal.left();
    auto leftPhase = blockPosition % 5;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = leftPhase == 1 ? pullBack : 1.0f;
        left[i] = (float) std::tanh ((double) left[i] * (double) k * 20.0);
        leftPhase = leftPhase == 4 ? 0 : leftPhase + 1;
    }

    auto* right = signal.right();

    if (right == nullptr)
        return;

    auto rightPhase = blockPosition % 6;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = rightPhase == 3 ? pullBack : 1.0f;
        const auto t = (float) ((double) right[i] * (double) k);
        const auto u = t * 15.0f * -5.0f;
        const auto v = std::exp (u);
        right[i] = (float) (2.0 / ((double) v + 1.0) - 1.0);
        rightPhase = rightPhase == 5 ? 0 : rightPhase + 1;
    }
}
} // namespace lumenfold
