#pragma once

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

    void setPeriod (int newPeriod) noexcept
    {
        if (newPeriod == period)
            return;

        period = std::min (newPeriod, (int) leftFactors.size());

        // Once in 2^32 changes the tags wrap round and could match stale factors.
        if (++currentGeneration == 0)
        {
            std::fill (generations.begin(), generations.end(), 0u);
            currentGeneration = 1;
        }
    }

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

    /** Makes the factors of this phase current; the phase lies in [0, period). */
    inline void prepare (int phase) noexcept
    {
        auto& tag = generations[(size_t) phase];

        if (tag != currentGeneration)
        {
            leftFactors[(size_t) phase] = leftFactor (phase, period);
            rightFactors[(size_t) phase] = rightFactor (phase, period);
            tag = currentGeneration;
        }
    }

    /** Makes the factors of four phases in a row from this one current; all four lie in [0, period). */
    inline void prepareFour (int phase) noexcept
    {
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
};
} // namespace lumenfold
