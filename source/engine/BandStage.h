#pragma once

#include "EngineParameters.h"
#include "dsp/Biquad.h"
#include "dsp/SettingGlide.h"

#include <array>

namespace lumenfold
{
/** The first stage: sixteen peak filters per channel, the left channel's boosts where the
    right's cut and the other way round. Its output is both the dry signal and every parallel
    stage's input. */
class BandStage
{
public:
    static constexpr int numBands = (int) StereoBandCascade::numSections;
    using Coefficients = StereoBandCascade::Coefficients;

    /** The designs the cascade runs with, channel 0 (left) or 1. */
    Coefficients getCoefficients (int channel) const noexcept
    {
        Coefficients designs;

        for (size_t band = 0; band < (size_t) numBands; ++band)
            designs[band] = cascade.getCoefficients (channel, band);

        return designs;
    }
    using Centres = std::array<float, (size_t) numBands>;

    /** Centres shifted by the tone and coefficients for the amount, as every change makes them,
        and empty filters. */
    void prepare (double sampleRate, const EngineParameters& parameters) noexcept;

    /** Follows a new amount and tone, gliding or at once; the filters keep their state. */
    void setParameters (const EngineParameters& parameters, Change how) noexcept;

    /** While the amount or the tone glides, the coefficients follow them at every bandInterval-th
        sample of the stream (the centres at every centreInterval-th), until they stand at the new
        values. */
    bool needsControlGrid() const noexcept { return ! settled; }
    void advanceGlides (int numSamples) noexcept { amount.advance (numSamples); tone.advance (numSamples); }
    void finishGlides() noexcept;

    /** Filters in place (right is null for a single channel) the section that begins streamPhase
        samples into the stream, following the glides on the control grid as it goes. */
    void process (float* left, float* right, int numSamples, int streamPhase) noexcept;

    void reset() noexcept                     { cascade.reset(); }
    void snapToZero() noexcept                { cascade.snapToZero(); }
    bool isAtRest() const noexcept            { return cascade.isAtRest(); }
    bool isFinite() const noexcept            { return cascade.isFinite(); }

    /** Fills out[0 .. divisions) with frequencies spaced geometrically from start towards
        max (end, start + 200), stopping one step short of it. Complains on stderr, and writes
        nothing, when an argument is not positive. */
    static void generateLogFrequencies (float start, float end, int divisions, float* out);

private:
    friend class EngineProbe;   // the tests' one view inside

    /** At a point of the control grid, offset samples from where the glides stand. */
    void followControlGrid (int offset, bool placeCentres) noexcept;
    void design (float toneNow, float amountNow, bool placeCentres, bool amountOnTheWay) noexcept;
    void placeBands (float toneNow) noexcept;
    void updateCoefficients (float amountNow, bool onTheWay) noexcept;

    static constexpr float rangeStart = 200.0f, rangeEnd = 8000.0f;
    static constexpr float q = 5.0f, gainBase = 10.0f;

    double sampleRate = 0.0;
    Centres centres { 350, 400, 450, 500, 550, 600, 700, 800, 900, 1000, 1200, 1400, 1600, 1800, 2000, 3000 };
    float tonePlaced = -1.0f;   // the tone the centres and the cascade's shapes were worked out for
    StereoBandCascade cascade;
    SettingGlide amount, tone;
    bool settled = true;
};
} // namespace lumenfold
