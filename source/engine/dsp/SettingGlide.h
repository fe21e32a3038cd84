#pragma once

#include "Vectorised.h"

#include <algorithm>
#include <cmath>

namespace lumenfold
{
/** How the engine gets from one setting to the next: a moved knob glides along a straight line
    for glideSeconds, whatever the sample rate and the block size; what is worked out from a
    setting (filter designs, band centres) follows the gliding value at every controlInterval-th
    sample of the stream (the bands' gains at every bandInterval-th), counted from preparation.
    Levels follow it at every sample.

    The glide is long enough, and the grid fine enough, that a knob a host moves in steps at
    the start of every block (of 512 samples, or even 4096) makes no steps of its own: the
    sharpest bend of the sound while a knob moves stays close to that of the still sound. */
struct Glides
{
    static constexpr double glideSeconds = 0.05;
    static constexpr int controlInterval = 16;

    /** The bands' gains follow the impression at twice the grid's rate: sixteen sharp peaks,
        each ringing a little at every new design, would step audibly on the grid itself. */
    static constexpr int bandInterval = controlInterval / 2;

    /** The band centres, far costlier to work out than a filter's gain, follow the tone at every
        other point of the grid. */
    static constexpr int centreInterval = 2 * controlInterval;

    static int lengthAt (double sampleRate) noexcept { return std::max (1, (int) std::lround (glideSeconds * sampleRate)); }
};

/** Whether a new setting glides there or is taken at once (preparation, a restored project). */
enum class Change { glide, jump };

/** One setting on its way to a new value. Its value at a sample is worked out from how far into
    the glide that sample lies, never summed up step by step, so the same sample has the same
    value however the stream is cut into blocks. The first sample after the change has moved a
    step already, so a change is heard where it falls; the glide's last sample holds the new
    value exactly, and so does every sample after it. */
class SettingGlide
{
public:
    /** The glide's length in samples; a glide under way is finished. */
    void setLength (int numSamples) noexcept
    {
        length = std::max (numSamples, 1);
        position = length;
    }

    /** Glides from where the setting is now; a target it already holds or is gliding to changes nothing. */
    void glideTo (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        start = valueAt (-1);
        target = newTarget;
        step = ((double) target - (double) start) / (double) length;
        position = 0;
    }

    void jumpTo (float newTarget) noexcept
    {
        start = target = newTarget;
        position = length;
    }

    void change (float newTarget, Change how) noexcept
    {
        if (how == Change::jump)
            jumpTo (newTarget);
        else
            glideTo (newTarget);
    }

    void finish() noexcept { jumpTo (target); }

    bool isGliding() const noexcept { return position < length; }
    bool isGlidingAt (int offset) const noexcept { return position + offset < length; }

    /** Whether the setting stands at its new value offset samples from now. */
    bool isOverAt (int offset) const noexcept { return position + offset + 1 >= length; }
    float getTarget() const noexcept { return target; }

    /** How many samples from now on are still on the way (before the glide's last one). */
    int samplesOnTheWay() const noexcept { return std::max (0, length - position - 1); }

    /** The value offset samples from now, which lies on the way. */
    float valueOnTheWay (int offset) const noexcept { return (float) ((double) start + step * (double) (position + offset + 1)); }

   #if LUMENFOLD_SSE
    /** valueOnTheWay (offset + lane) in each of four lanes, each worked out as it works it out. */
    inline __m128 fourValuesOnTheWay (int offset) const noexcept
    {
        const auto first = (double) (position + offset + 1);
        const auto starts = _mm_set1_pd ((double) start), steps = _mm_set1_pd (step);
        const auto low = _mm_add_pd (starts, _mm_mul_pd (steps, _mm_set_pd (first + 1.0, first)));
        const auto high = _mm_add_pd (starts, _mm_mul_pd (steps, _mm_set_pd (first + 3.0, first + 2.0)));
        return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
    }

    /** valueAt (offset + lane) in each of four lanes. */
    inline __m128 fourValuesAt (int offset) const noexcept
    {
        if (offset + 3 < samplesOnTheWay())
            return fourValuesOnTheWay (offset);

        if (offset >= samplesOnTheWay())
            return _mm_set1_ps (target);

        return _mm_setr_ps (valueAt (offset), valueAt (offset + 1), valueAt (offset + 2), valueAt (offset + 3));
    }
   #endif

    /** The value offset samples from now (-1: the sample before). */
    float valueAt (int offset) const noexcept
    {
        const auto at = position + offset + 1;

        return at >= length ? target : valueOnTheWay (offset);
    }

    void advance (int numSamples) noexcept { position = (int) std::min ((long long) position + numSamples, (long long) length); }

private:
    float start = 0.0f, target = 0.0f;
    double step = 0.0;   // per sample
    int length = 1, position = 1;
};
} // namespace lumenfold
