#pragma once

#include "Quality.h"
#include "dsp/Crossfade.h"
#include "dsp/SettingGlide.h"

#include <array>

namespace lumenfold
{
/** Delays the whole output by the oversampled shine's latency, so that everything else stays
    aligned with it; fades between the output as it is and the delayed one. */
class DelayedOutput
{
public:
    static constexpr int delaySamples = latencyOfHigh;

    void prepare (double sampleRate) noexcept { share.setLength (Glides::lengthAt (sampleRate)); }

    /** Delays the output (or stops), fading over the glide time once the line has filled. */
    void setDelayed (bool delayed, Change how, int waitSamples = 0) noexcept;

    /** Samples until the output stands fully delayed (or not). */
    int samplesToGo() const noexcept { return share.samplesToGo(); }
    bool isMoving() const noexcept   { return share.isMoving(); }

    /** Works on the output in place; right is null for a single channel. */
    void process (float* left, float* right, int numSamples) noexcept;
    void advance (int numSamples) noexcept { share.advance (numSamples); }

    void reset() noexcept;
    bool isAtRest() const noexcept;
    bool isFinite() const noexcept;

private:
    bool isRunning() const noexcept { return share.isHeadingForAll() || share.isMoving(); }
    void delay (float* samples, std::array<float, delaySamples>& line, int numSamples) noexcept;

    Crossfade share;
    std::array<std::array<float, delaySamples>, 2> lines {};
    int linePosition = 0;   // where the oldest sample stands, the same in both lines
};
} // namespace lumenfold
