#include "dsp/Biquad.h"
#include "dsp/DelayModulation.h"
#include "dsp/FeedbackDelayLine.h"
#include "dsp/TanhAsFloat.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using lumenfold::DelayModulation;
using lumenfold::FeedbackDelayLine;

/** Runs a feedback comb as the delay stage does and returns what the line gives back. */
std::vector<float> combResponse (FeedbackDelayLine& line, int distance, const std::vector<float>& input, float feedback)
{
    std::vector<float> echoes;

    for (auto x : input)
    {
        const auto echo = line.read (distance);
        line.push (echo * feedback + x);
        echoes.push_back (echo);
    }

    return echoes;
}

TEST (FeedbackDelayLine, EchoesComeTheDistanceApartScaledByTheFeedback)
{
    FeedbackDelayLine line;
    line.allocate (5102);

    for (int distance : { 102, 2602, 5102 })
    {
        line.clear();
        std::vector<float> input (4 * (size_t) distance + 20, 0.0f);
        input[3] = 1.0f;

        const auto echoes = combResponse (line, distance, input, 0.5f);

        for (size_t i = 0; i < echoes.size(); ++i)
        {
            const auto k = (i >= 3 && (i - 3) % (size_t) distance == 0) ? (i - 3) / (size_t) distance : 0;
            const auto expected = k > 0 ? std::pow (0.5f, (float) (k - 1)) : 0.0f;
            ASSERT_EQ (echoes[i], expected) << "distance " << distance << ", sample " << i;
        }
    }
}

TEST (FeedbackDelayLine, ReadsExactlyAsTheFrameworksLinearDelayLineAtWholeAndSlidingDistances)
{
    // The framework's line given the same room, read at the same distance: whole, then sliding
    // by fractions of a sample either way, as while the echo length glides. Signed zeros and
    // non-finite values included: a read is value1 + fraction * (value2 - value1).
    constexpr int capacity = 300;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> framework;
    framework.prepare ({ 48000.0, 64, 1 });
    framework.setMaximumDelayInSamples (capacity + 1);

    FeedbackDelayLine line;
    line.allocate (capacity);

    const float inf = std::numeric_limits<float>::infinity();
    const float special[] { -0.0f, 0.0f, 1.0f, -1.0f, inf, -inf, std::nanf (""), 1.0e-30f, -2.5f };
    juce::Random random (12);
    float distance = 102.0f;

    for (int i = 0; i < 6000; ++i)
    {
        const auto input = random.nextInt (3) == 0 ? special[random.nextInt (9)] : random.nextFloat() - 0.5f;
        const auto feedback = random.nextInt (4) == 0 ? 0.0f : 0.7f;

        if (i >= 2000)   // sliding, now and then by a whole sample or standing still
            distance = std::clamp (distance + (float) random.nextInt (5) * 0.37f - 0.74f, 1.0f, (float) capacity);

        framework.setDelay (distance);
        const auto expected = framework.popSample (0);
        framework.pushSample (0, expected * feedback + input);
        const auto actual = i < 2000 ? line.read ((int) distance) : line.read (distance);
        line.push (actual * feedback + input);

        // A NaN's sign is whichever operand the processor propagates, which is the compiler's choice.
        ASSERT_TRUE ((std::isnan (expected) && std::isnan (actual)) || std::memcmp (&expected, &actual, sizeof (float)) == 0)
            << "sample " << i << " at " << distance << ": " << expected << " vs " << actual;
    }
}

TEST (BiquadLanes, SnapToZeroMatchesTheFrameworksThreshold)
{
    const float values[] { 1.0e-9f, -1.0e-9f, 1.0e-8f, -1.0e-8f, 1.1e-8f, -1.1e-8f, std::nanf (""),
                           -0.0f, std::numeric_limits<float>::infinity(), 0.25f, -3.0f, 1.0e-38f };

    // Two values are tried per pass, one in each state variable, so the table needs an even number
    // of entries. They lie on, just inside and just outside 1e-8 for both signs.
    for (size_t start = 0; start < std::size (values); start += 2)
    {
        lumenfold::BiquadLanes lanes;
        lanes.s1[0] = values[start];
        lanes.s2[0] = values[start + 1];
        lanes.snapToZero();

        const float s1 = lanes.s1.get (0), s2 = lanes.s2.get (0);

        for (auto [index, state] : { std::pair { start, s1 }, { start + 1, s2 } })
        {
            float expected = values[index];
            juce::dsp::util::snapToZero (expected);
            EXPECT_EQ (std::memcmp (&state, &expected, sizeof (float)), 0) << values[index];
        }
    }
}

TEST (DelayModulation, FactorsAreTheSinesOfThePhaseForEveryPeriod)
{
    DelayModulation modulation;
    modulation.allocate (5100);

    // Returning to 100 after 2600 shows that a shorter period leaves nothing of the longer one in
    // use.
    for (int period : { 100, 2600, 100, 5100 })
    {
        modulation.setPeriod (period);

        for (int phase = 0; phase < period; phase += 7)
        {
            // The factors of a phase are read only after prepare has been called for it. The right
            // one runs at half the left one's rate with the opposite sign: a quarter into the
            // period they are 1 and about -0.707.
            modulation.prepare (phase);
            EXPECT_NEAR (modulation.left (phase), std::sin (2.0 * M_PI * phase / period), 1.0e-6) << period;
            EXPECT_NEAR (modulation.right (phase), std::sin (-M_PI * phase / period), 1.0e-6) << period;
        }
    }

    // The loop ended near phase 5096 of 5100, so this steps back, to a phase its stride of 7
    // passed over. The prepared factor must equal the directly computed one exactly.
    modulation.prepare (25);
    EXPECT_EQ (modulation.left (25), DelayModulation::leftFactor (25, 5100));
}
} // namespace

namespace
{
std::uint32_t bitsOf (float value)
{
    // Copying the bytes is the defined way to read a float's representation; a pointer cast would
    // break the aliasing rules.
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
} // namespace

TEST (TanhAsFloat, IsTheLibrarysTanhRoundedToAFloatWhereverTheShineMeetsIt)
{
    // The edges of both ways it is worked out, zeros, the smallest and largest values, what is
    // not a number; then a dense random walk over all the shaper meets (a sample of up to +-2
    // times 20) and well beyond, and close to zero.
    const auto infinity = std::numeric_limits<double>::infinity();
    std::vector<double> values { 0.0, -0.0, 0.5, -0.5, std::nextafter (0.5, 0.0), std::nextafter (-0.5, 0.0), 32.0,
                                 std::nextafter (32.0, 0.0), -32.0, 1.0e-300, -1.0e-300, 5.0e-324, 1.0e-30, 9.1, 10.0,
                                 22.0, 40.0, 1.0e300, infinity, -infinity, std::numeric_limits<double>::quiet_NaN() };

    std::mt19937_64 random (2026);
    std::uniform_real_distribution<double> wide (-45.0, 45.0), narrow (-1.0e-3, 1.0e-3);

    for (int i = 0; i < 3'000'000; ++i)
        values.push_back (wide (random));

    for (int i = 0; i < 500'000; ++i)
        values.push_back (narrow (random));

    size_t differing = 0, withinReach = 0, answeredWithoutTheLibrary = 0;

    for (const auto x : values)
    {
        const auto expected = (float) std::tanh (x);
        const auto actual = lumenfold::tanhAsFloat (x);
        // Any NaN matches any other, whatever its sign or payload; everything else must agree to
        // the bit, the sign of zero included.
        const auto same = bitsOf (actual) == bitsOf (expected) || (std::isnan (actual) && std::isnan (expected));

        // The increment runs for every mismatch but only the first five are printed, so a broken
        // approximation does not flood the log with millions of lines.
        if (! same && differing++ < 5)
            ADD_FAILURE() << "tanh (" << x << "): " << actual << " where the library gives " << expected;

        // Strict bounds leave out zeros, infinities, ±32 and 1e-30 itself, and NaN fails both
        // comparisons. About 2.6 million values remain, so the limit below allows some 2,600 of
        // them to go to the library.
        if (std::abs (x) < 32.0 && std::abs (x) > 1.0e-30)
        {
            ++withinReach;
            float answer;
            // Only the returned flag is counted; the value itself was already checked through
            // tanhAsFloat.
            answeredWithoutTheLibrary += lumenfold::tanhAsFloatWithoutTheLibrary (x, answer) ? 1u : 0u;
        }
    }

    EXPECT_EQ (differing, 0u);

    // The library is asked only close to a midpoint between floats: hardly ever.
    EXPECT_GT ((double) answeredWithoutTheLibrary / (double) withinReach, 0.999);
}
