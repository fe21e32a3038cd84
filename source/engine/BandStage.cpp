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
    tonePlaced = -1.0f;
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

void BandStage::process (float* left, float* right, int numSamples, int streamPhase) noexcept
{
    if (settled)
    {
        cascade.process (left, right, numSamples);
        return;
    }

    const auto firstPoint = (Glides::bandInterval - streamPhase % Glides::bandInterval) % Glides::bandInterval;
    cascade.processRedesigning (left, right, numSamples, firstPoint, Glides::bandInterval, [this, streamPhase] (int offset)
    {
        followControlGrid (offset, (streamPhase + offset) % Glides::centreInterval == 0);
        return ! settled;
    });
}

void BandStage::followControlGrid (int offset, bool placeCentres) noexcept
{
    if (settled)
        return;

    design (tone.valueAt (offset), amount.valueAt (offset), placeCentres, ! amount.isOverAt (offset));
    settled = ! (amount.isGlidingAt (offset) || tone.isGlidingAt (offset)) && tonePlaced == tone.getTarget();
}

void BandStage::finishGlides() noexcept
{
    amount.finish();
    tone.finish();
    design (tone.getTarget(), amount.getTarget(), true, false);
    settled = true;
}

void BandStage::design (float toneNow, float amountNow, bool placeCentres, bool amountOnTheWay) noexcept
{
    // Between two placements of the centres, and while only the amount glides, the centres stay
    // where they are, and so does every part of the designs but the gains.
    if (placeCentres && toneNow != tonePlaced)
        placeBands (toneNow);

    updateCoefficients (amountNow, amountOnTheWay);
}

void BandStage::placeBands (float toneNow) noexcept
{
    generateLogFrequencies (toneNow * 2000.0f + rangeStart, toneNow * 4000.0f + rangeEnd, numBands, centres.data());

    std::array<PeakShape, (size_t) numBands> shapes;

    for (size_t band = 0; band < (size_t) numBands; ++band)
        shapes[band] = PeakShape::at (sampleRate, centreBelowNyquist (centres[band], sampleRate), q);

    cascade.setPeakShapes (shapes);
    tonePlaced = toneNow;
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

void BandStage::updateCoefficients (float amountNow, bool onTheWay) noexcept
{
    // On the way to a new amount, the square roots of the gains come from one exponential;
    // where the amount stands, from the framework's formula, so a still knob sounds as it always has.
    constexpr auto halfLogOfBase = 1.15129254649702284f;   // ln (10) / 2
    const auto up = onTheWay ? std::exp (amountNow * halfLogOfBase) : PeakShape::rootOfGain (std::pow (gainBase, amountNow));
    const auto down = onTheWay ? 1.0f / up : PeakShape::rootOfGain (std::pow (gainBase, amountNow * -1.0f));

    // The bands of even index boost on the right and cut on the left, the others the other way round.
    cascade.setPeakGains ({ down, up }, { up, down });
}
} // namespace lumenfold
