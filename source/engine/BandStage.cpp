/*
 * Turns the tone into a row of centre frequencies and the amount into a boost and a cut, then
 * builds mirrored peak filters for the two channels from them. The coefficients depend on the
 * stored sample rate, so prepare has to come before other changes of settings.
 */
#include "BandStage.h"

#include <cmath>
#include <iostream>

namespace lumenfold
{
void BandStage::prepare (double newSampleRate, const EngineParameters& parameters) noexcept
{
    // Preparation follows the tone as every later change does: hosts restore a project's state
    // before they prepare, and the restored tone must sound from the first block.
    sampleRate = newSampleRate;
    setParameters (parameters);
    cascade.reset();
}

void BandStage::setParameters (const EngineParameters& parameters) noexcept
{
    const auto tone = parameters.tone;
    // Tone 0 spans 200 to 8000 Hz, tone 1 spans 2200 to 12000 Hz. At tone 0 each centre is about
    // 1.26 times the one before, and the last lies near 6350 Hz.
    generateLogFrequencies (tone * 2000.0f + rangeStart, tone * 4000.0f + rangeEnd, numBands, centres.data());
    updateCoefficients (parameters.amount);
}

void BandStage::generateLogFrequencies (float start, float end, int divisions, float* out)
{
    // The negated comparisons refuse NaN as well.
    if (! (start > 0.0f) || ! (end > 0.0f) || divisions <= 0)
    {
        std::cerr << "Invalid input: start, end, and divisions should be positive non-zero values." << std::endl;
        return;
    }

    const auto logStart = std::log (start);
    const auto logEnd = std::log (std::max (start + 200.0f, end));
    const auto step = (logEnd - logStart) / (float) divisions;

    for (int i = 0; i < divisions; ++i)
        out[i] = std::exp ((float) i * step + logStart);
}

void BandStage::updateCoefficients (float amount) noexcept
{
    // Amount 1 gives 10 and 0.1, amount 0 gives 1 for both.
    const auto up = std::pow (gainBase, amount);
    const auto down = std::pow (gainBase, amount * -1.0f);

    for (size_t band = 0; band < (size_t) numBands; ++band)
    {
        const auto boostsOnTheRight = band % 2 == 0;
        const auto centre = centreBelowNyquist (centres[band], sampleRate);

        rightChain[band] = BiquadCoefficients::peak (sampleRate, centre, q, boostsOnTheRight ? up : down);
        leftChain[band] = BiquadCoefficients::peak (sampleRate, centre, q, boostsOnTheRight ? down : up);
    }

    cascade.setCoefficients (0, leftChain);
    cascade.setCoefficients (1, rightChain);
}
} // namespace lumenfold
