#pragma once

#include "Finite.h"
#include "Silence.h"
#include "Vectorised.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>


namespace lumenfold
{
/** Second-order coefficients normalised by a0, in the order the framework's IIR filter keeps
    them: b0, b1, b2, a1, a2. */
struct BiquadCoefficients
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    /** Normalises raw { b0, b1, b2, a0, a1, a2 } exactly as the framework's coefficient sets do. */
    static BiquadCoefficients fromRaw (const std::array<float, 6>& raw) noexcept
    {
        const auto a0 = raw[3];
        const auto a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
        return { raw[0] * a0Inv, raw[1] * a0Inv, raw[2] * a0Inv, raw[4] * a0Inv, raw[5] * a0Inv };
    }

    static BiquadCoefficients peak (double sampleRate, float frequency, float q, float gainFactor) noexcept
    {
        return fromRaw (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, frequency, q, gainFactor));
    }

    static BiquadCoefficients bandPass (double sampleRate, float frequency, float q) noexcept
    {
        return fromRaw (juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (sampleRate, frequency, q));
    }
};

/** What a peak filter's design takes from its centre and Q, worked out step for step as the
    framework's design works it out, so that the designs for many gains at one centre cost a
    few operations each and come out the same to the bit. */
struct PeakShape
{
    float alpha = 0.0f, c2 = 0.0f;

    static PeakShape at (double sampleRate, float frequency, float q) noexcept
    {
        const auto omega = (2 * juce::MathConstants<float>::pi * std::max (frequency, 2.0f)) / static_cast<float> (sampleRate);
        return { std::sin (omega) / (q * 2), -2 * std::cos (omega) };
    }

    /** The square root of a gain factor, as the framework's design takes it. */
    static float rootOfGain (float gainFactor) noexcept { return std::max (0.0f, std::sqrt (gainFactor)); }
};

/** At very low sample rates a centre could reach half the sample rate, where the filter designs
    turn unstable. Every centre stays below it at 44.1 kHz and above. */
inline float centreBelowNyquist (float frequency, double sampleRate) noexcept
{
    return std::min (frequency, (float) (sampleRate * 0.499));
}

/** The lanes of one vector register, each running its own second-order section with the
    framework's transposed direct form II, operation for operation. Lane arithmetic is ordinary
    float arithmetic, so every lane's output is the same as scalar filtering, to the last bit. */
struct BiquadLanes
{
    using Vector = juce::dsp::SIMDRegister<float>;
    static constexpr size_t numLanes = Vector::size();

    Vector b0 { 0.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
    Vector s1 { 0.0f }, s2 { 0.0f };

    void setCoefficients (size_t lane, const BiquadCoefficients& c) noexcept
    {
        b0[lane] = c.b0;
        b1[lane] = c.b1;
        b2[lane] = c.b2;
        a1[lane] = c.a1;
        a2[lane] = c.a2;
    }

    /** Every lane a peak design, worked out as the framework's design finishes it (and
        normalised as BiquadCoefficients::fromRaw normalises), the same operations lane by lane:
        each lane's shape (alpha and c2) and the square root of its gain. */
    void setPeakDesigns (const float* alpha, const float* c2, const float* rootOfGain) noexcept
    {
       #if LUMENFOLD_SSE
        static_assert (numLanes == 4, "four float lanes");
        const auto one = _mm_set1_ps (1.0f);
        const auto alphas = _mm_loadu_ps (alpha), c2s = _mm_loadu_ps (c2), roots = _mm_loadu_ps (rootOfGain);
        const auto alphaTimesA = _mm_mul_ps (alphas, roots);
        const auto alphaOverA = _mm_div_ps (alphas, roots);
        const auto a0 = _mm_add_ps (one, alphaOverA);
        const auto a0Inv = _mm_and_ps (_mm_div_ps (one, a0), _mm_cmpneq_ps (a0, _mm_setzero_ps()));
        b0 = Vector::fromNative (_mm_mul_ps (_mm_add_ps (one, alphaTimesA), a0Inv));
        b1 = Vector::fromNative (_mm_mul_ps (c2s, a0Inv));
        b2 = Vector::fromNative (_mm_mul_ps (_mm_sub_ps (one, alphaTimesA), a0Inv));
        a1 = b1;
        a2 = Vector::fromNative (_mm_mul_ps (_mm_sub_ps (one, alphaOverA), a0Inv));
       #else
        alignas (Vector::SIMDRegisterSize) float values[5][numLanes];

        for (size_t lane = 0; lane < numLanes; ++lane)
        {
            const auto alphaTimesA = alpha[lane] * rootOfGain[lane];
            const auto alphaOverA = alpha[lane] / rootOfGain[lane];
            const auto a0 = 1 + alphaOverA;
            const auto a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
            values[0][lane] = (1 + alphaTimesA) * a0Inv;
            values[1][lane] = c2[lane] * a0Inv;
            values[2][lane] = (1 - alphaTimesA) * a0Inv;
            values[3][lane] = c2[lane] * a0Inv;
            values[4][lane] = (1 - alphaOverA) * a0Inv;
        }

        b0 = Vector::fromRawArray (values[0]);
        b1 = Vector::fromRawArray (values[1]);
        b2 = Vector::fromRawArray (values[2]);
        a1 = Vector::fromRawArray (values[3]);
        a2 = Vector::fromRawArray (values[4]);
       #endif
    }

    BiquadCoefficients getCoefficients (size_t lane) const noexcept
    {
        return { b0[lane], b1[lane], b2[lane], a1[lane], a2[lane] };
    }

    /** Lanes 2 and 3 take the designs of another section's lanes 2 and 3; lanes 0 and 1 keep theirs. */
    /** Every lane's design from the other's; the states stay. */
    void takeDesignsFrom (const BiquadLanes& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a1 = other.a1;
        a2 = other.a2;
    }

    /** A step whose first two lanes run on these designs and the other two on the old ones
        (the step that straddles a change of designs); the states are these. */
    inline Vector processStraddling (Vector x, const BiquadLanes& old) noexcept
    {
       #if LUMENFOLD_SSE
        static_assert (numLanes == 4, "four float lanes");
        const auto lower = _mm_castsi128_ps (_mm_set_epi32 (0, 0, -1, -1));
        const auto mixed = [lower] (const Vector& mine, const Vector& theirs)
        {
            return Vector::fromNative (_mm_or_ps (_mm_and_ps (lower, mine.value), _mm_andnot_ps (lower, theirs.value)));
        };
        const auto output = (x * mixed (b0, old.b0)) + s1;
        s1 = (x * mixed (b1, old.b1)) - (output * mixed (a1, old.a1)) + s2;
        s2 = (x * mixed (b2, old.b2)) - (output * mixed (a2, old.a2));
        return output;
       #else
        auto straddling = *this;

        for (size_t lane = 2; lane < numLanes; ++lane)
            straddling.setCoefficients (lane, old.getCoefficients (lane));

        const auto output = straddling.process (x);
        s1 = straddling.s1;
        s2 = straddling.s2;
        return output;
       #endif
    }

    inline Vector process (Vector x) noexcept
    {
        const auto output = (x * b0) + s1;
        s1 = (x * b1) - (output * a1) + s2;
        s2 = (x * b2) - (output * a2);
        return output;
    }

    /** The same step for a single lane. */
    inline float process (size_t lane, float x) noexcept
    {
        const auto output = (x * b0[lane]) + s1[lane];
        s1[lane] = (x * b1[lane]) - (output * a1[lane]) + s2[lane];
        s2[lane] = (x * b2[lane]) - (output * a2[lane]);
        return output;
    }

    void reset() noexcept { s1 = s2 = Vector (0.0f); }

    bool isAtRest() const noexcept { return statesPass (allZeroBits); }
    bool isFinite() const noexcept { return statesPass (allFinite); }

    /** Whether the test (given a run of samples and its length) holds for both states of every lane. */
    template <typename Test>
    bool statesPass (Test&& test) const noexcept
    {
        alignas (Vector::SIMDRegisterSize) float states[2 * numLanes];
        s1.copyToRawArray (states);
        s2.copyToRawArray (states + numLanes);
        return test (states, 2 * numLanes);
    }

    /** The framework snaps its filter states to zero at the end of every block it processes. */
    void snapToZero() noexcept
    {
        // As the framework's snap: anything not clearly beyond +-1e-8, NaN included, becomes 0.
        const Vector above (1.0e-8f), below (-1.0e-8f);

        for (auto* state : { &s1, &s2 })
            *state = *state & (Vector::lessThan (*state, below) | Vector::greaterThan (*state, above));
    }
};

/** Two cascades of sixteen second-order sections, one per channel, each with its own
    coefficients. A sample must pass all sixteen sections in turn, which is a long chain of
    dependent arithmetic; to shorten it, the vector lanes hold the first eight sections of both
    channels for one sample and the last eight for the sample before, so every vector step does
    four sections' work and the chain is half as long. */
class StereoBandCascade
{
public:
    static constexpr size_t numSections = 16;
    using Coefficients = std::array<BiquadCoefficients, numSections>;

    /** Peak designs for every section of both channels: each section's shape (see
        setPeakShapes), and the square roots of the gains of the sections whose index is even and
        odd, per channel. */
    void setPeakGains (const std::array<float, 2>& rootsOfEvenGains, const std::array<float, 2>& rootsOfOddGains) noexcept
    {
        const float even[] { rootsOfEvenGains[0], rootsOfEvenGains[1], rootsOfEvenGains[0], rootsOfEvenGains[1] };
        const float odd[] { rootsOfOddGains[0], rootsOfOddGains[1], rootsOfOddGains[0], rootsOfOddGains[1] };

        for (size_t section = 0; section < half; ++section)
            pairs[section].setPeakDesigns (laneShapes[section].alpha, laneShapes[section].c2, section % 2 == 0 ? even : odd);
    }

    /** The sections' shapes, laid out in their lanes once for every gain they are designed with
        (the gains glide far more often than the centres move). */
    void setPeakShapes (const std::array<PeakShape, numSections>& shapes) noexcept
    {
        static_assert (BiquadLanes::numLanes == 4 && half % 2 == 0, "four float lanes; a section and the one half a cascade on alike");

        for (size_t section = 0; section < half; ++section)
        {
            const auto& first = shapes[section];
            const auto& second = shapes[section + half];
            laneShapes[section] = { { first.alpha, first.alpha, second.alpha, second.alpha }, { first.c2, first.c2, second.c2, second.c2 } };
        }
    }

    BiquadCoefficients getCoefficients (int channel, size_t section) const noexcept
    {
        return pairs[section % half].getCoefficients (laneOf (channel, section));
    }

    void reset() noexcept
    {
        for (auto& pair : pairs)
            pair.reset();
    }

    void snapToZero() noexcept
    {
        for (auto& pair : pairs)
            pair.snapToZero();
    }

    /** Every state exactly zero: silence in gives silence out. */
    bool isAtRest() const noexcept
    {
        return std::all_of (pairs.begin(), pairs.end(), [] (const auto& pair) { return pair.isAtRest(); });
    }

    bool isFinite() const noexcept
    {
        return std::all_of (pairs.begin(), pairs.end(), [] (const auto& pair) { return pair.isFinite(); });
    }

    /** Filters in place; right may be null for a single channel. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        processRedesigning (left, right, numSamples, numSamples, 1, [] (int) { return false; });
    }

    /** Filters in place, with new designs from the sample at firstChange on: redesign (offset)
        sets the designs that sample and the ones after it take, and says whether there will be
        more; if so, the next come interval samples later. */
    template <typename Redesign>
    void processRedesigning (float* left, float* right, int numSamples, int firstChange, int interval, Redesign&& redesign) noexcept
    {
        if (numSamples <= 0)
            return;

        auto nextChange = firstChange;
        const auto change = [&] (int offset)
        {
            nextChange = redesign (offset) ? offset + interval : numSamples;
        };

        if (nextChange == 0)
            change (0);

        // The first half of the first sample on its own...
        auto midLeft = left[0];
        auto midRight = right != nullptr ? right[0] : 0.0f;

        for (auto& pair : pairs)
        {
            midLeft = pair.process (0, midLeft);
            midRight = pair.process (1, midRight);
        }

        // ...then each step takes sample i through the first half and sample i - 1 through
        // the second. Where the designs change at sample i, that step runs the first half on
        // the new ones and the second (sample i - 1) on the old ones...
        const auto step = [&] (int i, BiquadLanes::Vector x)
        {
            if (i != nextChange)
            {
                for (auto& pair : pairs)
                    x = pair.process (x);

                return x;
            }

            keepDesigns();
            change (i);
            return straddle (x);
        };

        int i = 1;

       #if LUMENFOLD_SSE
        if (right != nullptr)
        {
            // Both channels' samples halfway through stay in the register from step to step.
            auto carried = _mm_setr_ps (midLeft, midRight, 0.0f, 0.0f);

            for (; i < numSamples; ++i)
            {
                const auto input = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
                carried = step (i, BiquadLanes::Vector::fromNative (_mm_movelh_ps (input, carried))).value;
                _mm_store_ss (left + i - 1, _mm_movehl_ps (carried, carried));
                _mm_store_ss (right + i - 1, _mm_shuffle_ps (carried, carried, _MM_SHUFFLE (3, 3, 3, 3)));
            }

            midLeft = _mm_cvtss_f32 (carried);
            midRight = _mm_cvtss_f32 (_mm_shuffle_ps (carried, carried, _MM_SHUFFLE (1, 1, 1, 1)));
        }
       #endif

        alignas (16) float lanes[BiquadLanes::numLanes] {};

        for (; i < numSamples; ++i)
        {
            lanes[0] = left[i];
            lanes[1] = right != nullptr ? right[i] : 0.0f;
            lanes[2] = midLeft;
            lanes[3] = midRight;
            step (i, BiquadLanes::Vector::fromRawArray (lanes)).copyToRawArray (lanes);
            midLeft = lanes[0];
            midRight = lanes[1];
            left[i - 1] = lanes[2];

            if (right != nullptr)
                right[i - 1] = lanes[3];
        }

        // ...and the second half of the last sample on its own.
        for (auto& pair : pairs)
        {
            midLeft = pair.process (2, midLeft);
            midRight = pair.process (3, midRight);
        }

        left[numSamples - 1] = midLeft;

        if (right != nullptr)
            right[numSamples - 1] = midRight;
    }

private:
    static constexpr size_t half = numSections / 2;

    // Out of the sample loop's way: only a change of designs takes these.
   #if defined (__GNUC__)
    __attribute__ ((noinline))
   #endif
    void keepDesigns() noexcept
    {
        for (size_t pair = 0; pair < half; ++pair)
            previous[pair].takeDesignsFrom (pairs[pair]);
    }

   #if defined (__GNUC__)
    __attribute__ ((noinline))
   #endif
    BiquadLanes::Vector straddle (BiquadLanes::Vector x) noexcept
    {
        for (size_t pair = 0; pair < half; ++pair)
            x = pairs[pair].processStraddling (x, previous[pair]);

        return x;
    }
    static_assert (BiquadLanes::numLanes >= 4, "needs four float lanes");

    static size_t laneOf (int channel, size_t section) noexcept
    {
        return (size_t) channel + (section < half ? 0 : 2);
    }

    struct LaneShapes
    {
        float alpha[BiquadLanes::numLanes], c2[BiquadLanes::numLanes];
    };

    std::array<BiquadLanes, half> pairs;
    std::array<BiquadLanes, half> previous;   // the designs before a change, for the step that straddles it
    std::array<LaneShapes, half> laneShapes {};
};

/** A single band-pass section shared by both channels (left in lane 0, right in lane 1). */
class ToneFilter
{
public:
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
       #if LUMENFOLD_SSE
        // Lanes 2 and 3 are never used, and stay at zero.
        const auto inChannels = [] (float value) { return BiquadLanes::Vector::fromNative (_mm_setr_ps (value, value, 0.0f, 0.0f)); };
        section.b0 = inChannels (c.b0);
        section.b1 = inChannels (c.b1);
        section.b2 = inChannels (c.b2);
        section.a1 = inChannels (c.a1);
        section.a2 = inChannels (c.a2);
       #else
        section.setCoefficients (0, c);
        section.setCoefficients (1, c);
       #endif
    }

    BiquadCoefficients getCoefficients() const noexcept { return section.getCoefficients (0); }

    void reset() noexcept      { section.reset(); }
    void snapToZero() noexcept { section.snapToZero(); }
    bool isAtRest() const noexcept { return section.isAtRest(); }
    bool isFinite() const noexcept { return section.isFinite(); }

    /** Filters in place; right may be null for a single channel. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        alignas (16) float lanes[BiquadLanes::numLanes] {};
        int i = 0;

       #if LUMENFOLD_SSE
        // Four stereo samples at a time (the unused lanes take zeros, as below).
        if (right != nullptr)
            i = processTransposed<2> (section, { left, right }, numSamples);
       #endif

        for (; i < numSamples; ++i)
        {
            lanes[0] = left[i];
            lanes[1] = right != nullptr ? right[i] : 0.0f;
            section.process (BiquadLanes::Vector::fromRawArray (lanes)).copyToRawArray (lanes);
            left[i] = lanes[0];

            if (right != nullptr)
                right[i] = lanes[1];
        }
    }

    /** Runs two filters over their own signals in one pass, so that each one's chain of
        dependent arithmetic overlaps the other's. */
    static void processTogether (ToneFilter& first, float* firstLeft, float* firstRight,
                                 ToneFilter& second, float* secondLeft, float* secondRight,
                                 int numSamples) noexcept
    {
       #if LUMENFOLD_SSE
        if (firstRight != nullptr && secondRight != nullptr)
        {
            processStereoPairTogether (first, { firstLeft, firstRight, secondLeft, secondRight }, second, numSamples);
            return;
        }
       #endif

        alignas (16) float a[BiquadLanes::numLanes] {};
        alignas (16) float b[BiquadLanes::numLanes] {};

        for (int i = 0; i < numSamples; ++i)
        {
            a[0] = firstLeft[i];
            a[1] = firstRight != nullptr ? firstRight[i] : 0.0f;
            b[0] = secondLeft[i];
            b[1] = secondRight != nullptr ? secondRight[i] : 0.0f;

            first.section.process (BiquadLanes::Vector::fromRawArray (a)).copyToRawArray (a);
            second.section.process (BiquadLanes::Vector::fromRawArray (b)).copyToRawArray (b);

            firstLeft[i] = a[0];
            secondLeft[i] = b[0];

            if (firstRight != nullptr)
                firstRight[i] = a[1];

            if (secondRight != nullptr)
                secondRight[i] = b[1];
        }
    }

private:
   #if LUMENFOLD_SSE
    /** Runs a section over channels in its first lanes (the others take zeros), four samples at
        a time turned into four time steps by a transpose: the same arithmetic for every lane as
        sample by sample. Returns how many samples that covered, a multiple of four; the rest are
        the caller's. */
    template <size_t numChannels>
    static int processTransposed (BiquadLanes& lanes, const std::array<float*, numChannels>& channels, int numSamples) noexcept
    {
        static_assert (numChannels <= 4 && BiquadLanes::numLanes == 4, "four float lanes");
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
        {
            __m128 steps[4] = { _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps() };

            for (size_t c = 0; c < numChannels; ++c)
                steps[c] = _mm_loadu_ps (channels[c] + i);

            _MM_TRANSPOSE4_PS (steps[0], steps[1], steps[2], steps[3]);

            for (auto& step : steps)
                step = lanes.process (BiquadLanes::Vector::fromNative (step)).value;

            _MM_TRANSPOSE4_PS (steps[0], steps[1], steps[2], steps[3]);

            for (size_t c = 0; c < numChannels; ++c)
                _mm_storeu_ps (channels[c] + i, steps[c]);
        }

        return i;
    }

    /** Both filters on both channels in the four lanes of one section (the first filter's two
        lanes, then the second's): the same arithmetic for every lane as filtering each on its own. */
    static void processStereoPairTogether (ToneFilter& first, const std::array<float*, 4>& channels,
                                           ToneFilter& second, int numSamples) noexcept
    {
        static_assert (BiquadLanes::numLanes == 4, "four float lanes");
        // Lanes 0 and 1 of each filter are its channels; its lanes 2 and 3 stay as they are.
        const auto designsAndStates = { &BiquadLanes::b0, &BiquadLanes::b1, &BiquadLanes::b2, &BiquadLanes::a1,
                                        &BiquadLanes::a2, &BiquadLanes::s1, &BiquadLanes::s2 };
        BiquadLanes both;

        for (auto member : designsAndStates)
            both.*member = BiquadLanes::Vector::fromNative (_mm_movelh_ps ((first.section.*member).value, (second.section.*member).value));

        auto i = processTransposed<4> (both, channels, numSamples);

        for (; i < numSamples; ++i)
        {
            alignas (16) float lanes[4] = { channels[0][i], channels[1][i], channels[2][i], channels[3][i] };
            both.process (BiquadLanes::Vector::fromRawArray (lanes)).copyToRawArray (lanes);

            for (size_t c = 0; c < 4; ++c)
                channels[c][i] = lanes[c];
        }

        for (auto state : { &BiquadLanes::s1, &BiquadLanes::s2 })
        {
            const auto together = (both.*state).value;
            auto& firstState = first.section.*state;
            auto& secondState = second.section.*state;
            firstState = BiquadLanes::Vector::fromNative (_mm_shuffle_ps (together, firstState.value, _MM_SHUFFLE (3, 2, 1, 0)));
            secondState = BiquadLanes::Vector::fromNative (_mm_shuffle_ps (together, secondState.value, _MM_SHUFFLE (3, 2, 3, 2)));
        }
    }
   #endif

    BiquadLanes section;
};
} // namespace lumenfold
