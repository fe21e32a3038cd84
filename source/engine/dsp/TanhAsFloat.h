#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumenfold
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

/** (float) std::tanh (x) without the library, where that is certain: a rational function
    (below 0.5) or one exp gives tanh to within 2^-50, and where rounding that to a float is
    certain to give the float the library's value rounds to (the library is within a few steps
    of double precision, far inside 2^-40), that float is the answer. Nothing close to a midpoint
    between floats (about one value in 16,000), beyond 32 or not a number: false then. */
inline bool tanhAsFloatWithoutTheLibrary (double x, float& answer) noexcept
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
        return false;
    }

    answer = (float) y;
    return roundsToFloatUnambiguously (y);
}

/** (float) std::tanh (x), the shine's shaper, which would cost a library tanh (and the expm1 it
    calls) for every sample; the library is asked only where the answer is not certain without. */
inline float tanhAsFloat (double x) noexcept
{
    float answer;
    return tanhAsFloatWithoutTheLibrary (x, answer) ? answer : (float) std::tanh (x);
}
} // namespace lumenfold
