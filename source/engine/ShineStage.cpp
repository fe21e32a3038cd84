#include "ShineStage.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumenfold
{
namespace
{
/** Whether rounding y to a float gives the same float as rounding any value within 2^-40 of y
    (relative): no midpoint between two floats lies that close. The 29 bits below a float's
    mantissa tell how far y lies from the nearest midpoint, in steps of y's own precision. */
inline bool roundsToFloatUnambiguously (double y) noexcept
{
    const auto magnitude = std::abs (y);

    if (! (magnitude >= 0x1p-120 && magnitude <= 0x1p120))   // zero, subnormal floats, not a number
        return false;

    std::uint64_t bits;
    std::memcpy (&bits, &y, sizeof (bits));

    constexpr std::uint64_t droppedBits = (1u << 29) - 1, midpoint = 1u << 28, margin = 1u << 14;
    const auto low = bits & droppedBits;
    return (low > midpoint ? low - midpoint : midpoint - low) > margin;
}

/** (float) std::tanh (x), the shine's shaper, which costs a library tanh (and the expm1 it
    calls) per sample. Most of them are answered without it: a rational function (below 0.5) or
    one exp gives tanh to within 2^-50, and where rounding that to a float is certain to give
    the float the library's value rounds to (the library is within a few steps of double
    precision, far inside 2^-40), that float is the result. Only a value close to a midpoint
    between floats, about one in 16,000, or anything unusual, asks the library. */
inline float tanhAsFloat (double x) noexcept
{
    const auto magnitude = std::abs (x);
    double y;

    if (magnitude < 0.5)
    {
        // The continued fraction x / (1 + x^2 / (3 + x^2 / (5 + ... / 13))) as one quotient.
        const auto z = x * x;
        y = x * (((z + 378.0) * z + 17325.0) * z + 135135.0) / (((28.0 * z + 3150.0) * z + 62370.0) * z + 135135.0);
    }
    else if (magnitude < 32.0)
    {
        const auto t = 1.0 - 2.0 / (std::exp (2.0 * magnitude) + 1.0);
        y = x < 0.0 ? -t : t;
    }
    else
    {
        return (float) std::tanh (x);
    }

    return roundsToFloatUnambiguously (y) ? (float) y : (float) std::tanh (x);
}
} // namespace

void ShineStage::prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    part.prepare (sampleRate, maximumBlockSize);
    setParameters (parameters);
}

void ShineStage::setParameters (const EngineParameters& parameters) noexcept
{
    part.setTone (parameters.glitterTone);
    part.setGain ((float) ((double) parameters.glitter * 0.7));
    pullBack = 1.0f - (float) ((double) parameters.glitter * 0.05);
}

void ShineStage::shape (int blockPosition, int numSamples) noexcept
{
    // Every fifth sample on the left (block positions 1, 6, 11, ...) and every sixth on the
    // right (3, 9, 15, ...) is pulled back slightly before it is shaped.
    auto* left = part.left();
    auto leftPhase = blockPosition % 5;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = leftPhase == 1 ? pullBack : 1.0f;
        left[i] = tanhAsFloat ((double) left[i] * (double) k * 20.0);
        leftPhase = leftPhase == 4 ? 0 : leftPhase + 1;
    }

    auto* right = part.right();

    if (right == nullptr)
        return;

    auto rightPhase = blockPosition % 6;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = rightPhase == 3 ? pullBack : 1.0f;
        const auto t = (float) ((double) right[i] * (double) k);
        const auto u = t * 15.0f * -5.0f;
        const auto v = std::exp (u);
        right[i] = (float) (2.0 / ((double) v + 1.0) - 1.0);
        rightPhase = rightPhase == 5 ? 0 : rightPhase + 1;
    }
}
} // namespace lumenfold
