#pragma once

#include "Vectorised.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumenfold
{
/** The sine factors that sweep the echoes: at phase r of period P the left echo is multiplied
    by sin(2 pi r / P) and the right echo by sin(-pi r / P), each a double sine of a float phase,
    rounded to float. A phase's factors are computed the first time it comes round after the
    period changes and reused afterwards, so a period change costs nothing up front. */
class DelayModulation
{
public:
    /** Allocates for the longest period; never called on the audio thread. */
    void allocate (int longestPeriod)
    {
        leftFactors.assign ((size_t) longestPeriod, 0.0f);
        rightFactors.assign ((size_t) longestPeriod, 0.0f);
        generations.assign ((size_t) longestPeriod, 0u);
        period = 0;
    }

    /** exactly: the factors as above; otherwise a polynomial's (within 2e-7 of them), which
        costs a fifth, for the turns of a sweep on its way to a new period. Exact factors, once
        worked out, serve the same period on. */
    void setPeriod (int newPeriod, bool exactly = true) noexcept
    {
        if (newPeriod == period && (exact || ! exactly))
            return;

        period = std::min (newPeriod, (int) leftFactors.size());
        exact = exactly;

        // Once in 2^32 changes the tags wrap round and could match stale factors.
        if (++currentGeneration == 0)
        {
            std::fill (generations.begin(), generations.end(), 0u);
            currentGeneration = 1;
        }
    }

    bool isExact() const noexcept { return exact; }

    static float leftFactor (int phase, int period) noexcept
    {
        const auto a = (float) phase / (float) period * 2.0f;
        return (float) std::sin ((double) a * juce::MathConstants<double>::pi);
    }

    static float rightFactor (int phase, int period) noexcept
    {
        const auto b = (float) phase / (float) period * 2.0f * -0.5f;
        return (float) std::sin ((double) b * juce::MathConstants<double>::pi);
    }

    /** sin (pi x) for x in [0, 1], in float arithmetic. */
    static float sineOfPiTimes (float x) noexcept
    {
        x = std::min (x, 1.0f - x);
        const auto x2 = x * x;
        return x * ((((7.775342464e-02f * x2 - 5.983425975e-01f) * x2 + 2.550086498e+00f) * x2 - 5.167710781e+00f) * x2 + 3.141592741e+00f);
    }

    static float approximateLeftFactor (int phase, int period) noexcept
    {
        const auto a = (float) phase / (float) period * 2.0f;
        return a < 1.0f ? sineOfPiTimes (a) : -sineOfPiTimes (a - 1.0f);
    }

    static float approximateRightFactor (int phase, int period) noexcept
    {
        return -sineOfPiTimes ((float) phase / (float) period);
    }

    /** Makes the factors of this phase current; the phase lies in [0, period). */
    inline void prepare (int phase) noexcept
    {
        auto& tag = generations[(size_t) phase];

        if (tag != currentGeneration)
        {
            leftFactors[(size_t) phase] = exact ? leftFactor (phase, period) : approximateLeftFactor (phase, period);
            rightFactors[(size_t) phase] = exact ? rightFactor (phase, period) : approximateRightFactor (phase, period);
            tag = currentGeneration;
        }
    }

    /** Makes the factors of four phases in a row from this one current; all four lie in [0, period). */
    inline void prepareFour (int phase) noexcept
    {
       #if LUMENFOLD_SSE
        if (! exact)
        {
            auto* tags = generations.data() + phase;

            if (tags[0] == currentGeneration && tags[1] == currentGeneration && tags[2] == currentGeneration && tags[3] == currentGeneration)
                return;

            // The same arithmetic as approximateLeftFactor and approximateRightFactor, four at once.
            const auto one = _mm_set1_ps (1.0f);
            const auto sineOfPiTimes = [one] (__m128 x)
            {
                x = _mm_min_ps (x, _mm_sub_ps (one, x));
                const auto x2 = _mm_mul_ps (x, x);
                auto y = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (7.775342464e-02f), x2), _mm_set1_ps (-5.983425975e-01f));
                y = _mm_add_ps (_mm_mul_ps (y, x2), _mm_set1_ps (2.550086498e+00f));
                y = _mm_add_ps (_mm_mul_ps (y, x2), _mm_set1_ps (-5.167710781e+00f));
                y = _mm_add_ps (_mm_mul_ps (y, x2), _mm_set1_ps (3.141592741e+00f));
                return _mm_mul_ps (x, y);
            };
            const auto phases = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (phase), _mm_setr_epi32 (0, 1, 2, 3)));
            const auto fractions = _mm_div_ps (phases, _mm_set1_ps ((float) period));
            const auto a = _mm_mul_ps (fractions, _mm_set1_ps (2.0f));
            const auto firstHalf = _mm_cmplt_ps (a, one);
            const auto folded = _mm_or_ps (_mm_and_ps (firstHalf, a), _mm_andnot_ps (firstHalf, _mm_sub_ps (a, one)));
            const auto left = sineOfPiTimes (folded);
            const auto negative = _mm_set1_ps (-0.0f);
            _mm_storeu_ps (leftFactors.data() + phase, _mm_xor_ps (left, _mm_andnot_ps (firstHalf, negative)));
            _mm_storeu_ps (rightFactors.data() + phase, _mm_xor_ps (sineOfPiTimes (fractions), negative));

            for (int i = 0; i < 4; ++i)
                tags[i] = currentGeneration;

            return;
        }
       #endif

        for (int i = 0; i < 4; ++i)
            prepare (phase + i);
    }

    /** The factors from this phase on, as prepared. */
    inline const float* leftFrom (int phase) const noexcept  { return leftFactors.data() + phase; }
    inline const float* rightFrom (int phase) const noexcept { return rightFactors.data() + phase; }

    inline float left (int phase) const noexcept  { return leftFactors[(size_t) phase]; }
    inline float right (int phase) const noexcept { return rightFactors[(size_t) phase]; }

private:
    std::vector<float> leftFactors, rightFactors;
    std::vector<uint32_t> generations;
    uint32_t currentGeneration = 1;
    int period = 0;
    bool exact = true;
};
} // namespace lumenfold
