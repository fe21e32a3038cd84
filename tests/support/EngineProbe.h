#pragma once

#include "engine/Engine.h"

namespace lumenfold
{
/** The tests' one view inside the engine: what its stages have made of their settings (band
    centres, filter designs, the echo length, the sweep's phase, the reverb's settings) and
    whether their states are still finite, none of which shows at the engine's surface. Every
    class it looks into names it as a friend; nothing else does. */
class EngineProbe
{
public:
    explicit EngineProbe (const Engine& engineToLookInto) noexcept : engine (engineToLookInto) {}

    const BandStage::Centres& bandCentres() const noexcept { return engine.bands.centres; }

    BandStage::Coefficients bandCoefficients (int channel) const noexcept { return engine.bands.getCoefficients (channel); }

    BiquadCoefficients shineTone() const noexcept  { return engine.shine.part.getToneCoefficients(); }
    BiquadCoefficients echoTone() const noexcept   { return engine.echo.part.getToneCoefficients(); }
    BiquadCoefficients shadowTone() const noexcept { return engine.shadow.part.getToneCoefficients(); }

    int echoLength() const noexcept { return engine.echo.delaySamples; }
    int sweepPhase() const noexcept { return engine.echo.sweepPhase; }
    int sweepPeriod() const noexcept { return engine.echo.sweepPeriod; }

    const StereoReverb::Parameters& reverbSettings() const noexcept { return engine.shadow.reverbParameters; }
    bool reverbIsAtRest() const noexcept { return engine.shadow.isAtRest(); }

    bool everyStageIsFinite() const noexcept
    {
        return engine.bands.isFinite() && engine.shine.isFinite() && engine.echo.isFinite() && engine.shadow.isFinite();
    }

private:
    const Engine& engine;
};
} // namespace lumenfold
