#pragma once

#include "SettingGlide.h"
#include "Vectorised.h"

#include <algorithm>

namespace lumenfold
{
/** How far back the echo lines are read while scatter moves, as tape heads would move: their
    speed changes smoothly. A new target is reached over the glide's length along a cubic that
    sets out at the speed the heads have and comes to rest at the target, so neither a new
    target nor the end of a glide bends the echoes. As with SettingGlide, a sample's value is
    worked out from its place in the glide, so the same sample has the same value however the
    stream is cut into blocks, and the first sample after a change has moved a step already.
    Values stay within the range given, which a cubic setting out fast could overshoot. */
class TapeGlide
{
public:
    void setLength (int numSamples) noexcept
    {
        length = std::max (numSamples, 1);
        position = length;
    }

    void setRange (float lowest, float highest) noexcept { low = lowest; high = highest; }

    void change (float newTarget, Change how) noexcept
    {
        if (how == Change::jump)
        {
            target = newTarget;
            position = length;
            return;
        }

        if (newTarget == target)
            return;

        // p(u) = a + b u + c u^2 + d u^3 from where the heads are now (u = 0, the sample before)
        // at their speed, to the target at rest (u = length).
        const auto from = (double) valueAt (-1), speed = speedNow();
        const auto span = (double) length, difference = (double) newTarget - from;
        a = from;
        b = speed;
        c = (3.0 * difference - 2.0 * speed * span) / (span * span);
        d = (speed * span - 2.0 * difference) / (span * span * span);
        target = newTarget;
        position = 0;
    }

    void finish() noexcept { position = length; }

    bool isGliding() const noexcept { return position < length; }
    bool isOverAt (int offset) const noexcept { return position + offset + 1 >= length; }
    float getTarget() const noexcept { return target; }

    /** The value offset samples from now (-1: the sample before). */
    float valueAt (int offset) const noexcept
    {
        const auto at = position + offset + 1;
        return at >= length ? target : onTheWay ((double) at);
    }

   #if LUMENFOLD_SSE
    /** valueAt (offset + lane) in each of four lanes, each worked out as it works it out. */
    inline __m128 fourValuesAt (int offset) const noexcept
    {
        const auto first = position + offset + 1;

        if (first + 3 < length)
        {
            const auto cubic = [this] (__m128d u)
            {
                const auto inner = _mm_add_pd (_mm_set1_pd (c), _mm_mul_pd (u, _mm_set1_pd (d)));
                const auto middle = _mm_add_pd (_mm_set1_pd (b), _mm_mul_pd (u, inner));
                return _mm_add_pd (_mm_set1_pd (a), _mm_mul_pd (u, middle));
            };
            const auto low4 = _mm_set1_ps (low), high4 = _mm_set1_ps (high);
            const auto values = _mm_movelh_ps (_mm_cvtpd_ps (cubic (_mm_setr_pd (first, first + 1.0))),
                                               _mm_cvtpd_ps (cubic (_mm_setr_pd (first + 2.0, first + 3.0))));
            return _mm_min_ps (_mm_max_ps (values, low4), high4);
        }

        return _mm_setr_ps (valueAt (offset), valueAt (offset + 1), valueAt (offset + 2), valueAt (offset + 3));
    }
   #endif

    void advance (int numSamples) noexcept { position = (int) std::min ((long long) position + numSamples, (long long) length); }

private:
    float onTheWay (double u) const noexcept
    {
        const auto value = (float) (a + u * (b + u * (c + u * d)));
        return std::min (std::max (value, low), high);
    }

    /** How fast the heads move at the sample before, in samples per sample. */
    double speedNow() const noexcept
    {
        if (position >= length)
            return 0.0;

        const auto u = (double) position;
        return b + u * (2.0 * c + u * 3.0 * d);
    }

    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    float target = 0.0f, low = 0.0f, high = 1.0e9f;
    int length = 1, position = 1;
};
} // namespace lumenfold
