#pragma once

#include "dsp/Biquad.h"

#include <algorithm>

namespace lumenfold
{
/** At very low sample rates a centre could reach half the sample rate, where the filter designs
    turn unstable. Every centre stays below it at 44.1 kHz and above. */
inline float centreBelowNyquist (float frequency, double sampleRate) noexcept
{
    return std::min (frequency, (float) (sampleRate * 0.499));
}

/** The band-pass that a stage's tone knob steers, from lowest (knob at 0) to lowest + range. */
inline BiquadCoefficients toneBandPass (double sampleRate, float knob, float lowest, float range) noexcept
{
    return BiquadCoefficients::bandPass (sampleRate, centreBelowNyquist (knob * range + lowest, sampleRate), 3.0f);
}
} // namespace lumenfold
