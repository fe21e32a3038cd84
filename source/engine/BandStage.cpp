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
    amount.setLength (Glides::lengthAt (sampleRate));
    tone.setLength (Glides::lengthAt (sampleRate));
    setParameters (parameters, Change::jump);
    cascade.reset();
}

void BandStage::setParameters (const EngineParameters& parameters, Change how) noexcept
{
    amount.change (parameters.amount, how);
    tone.change (parameters.tone, how);

    if (how == Change::jump)
        finishGlides();
    else if (amount.isGliding() || tone.isGliding())
        settled = false;
}

void BandStage::followControlGrid() noexcept
{
    if (settled)
        return;

    design (tone.valueAt (0), amount.valueAt (0));
    settled = ! (amount.isGliding() || tone.isGliding());
}

void BandStage::finishGlides() noexcept
{
    amount.finish();
    tone.finish();
    design (tone.getTarget(), amount.getTarget());
    settled = true;
}

void BandStage::design (float toneNow, float amountNow) noexcept
{
    generateLogFrequencies (toneNow * 2000.0f + rangeStart, toneNow * 4000.0f + rangeEnd, numBands, centres.data());
    updateCoefficients (amountNow);
}

void BandStage::generateLogFrequencies (float start, float end, int divisions, float* out)
{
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

void BandStage::updateCoefficients (float amountNow) noexcept
{
    const auto up = std::pow (gainBase, amountNow);
    const auto down = std::pow (gainBase, amountNow * -1.0f);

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
