#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumenfold
{
/** The bit pattern of the largest magnitude among the values. Patterns of positive floats are
    ordered as their values are, with infinity and then every NaN above all finite values, so one
    integer maximum (which the compiler vectorises) answers both "is anything not finite?" and
    "is anything louder than this?". */
inline uint32_t largestMagnitudeBits (const float* values, size_t count) noexcept
{
    int32_t largest = 0;

    for (size_t i = 0; i < count; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, values + i, sizeof (bits));
        largest = std::max (largest, (int32_t) (bits & 0x7fffffffu));
    }

    return (uint32_t) largest;
}

/** The bit pattern of a magnitude, to compare with largestMagnitudeBits. */
inline uint32_t magnitudeBits (float value) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits & 0x7fffffffu;
}

/** No value louder than the magnitude, and none that is not a number. */
inline bool allWithin (const float* values, size_t count, float magnitude) noexcept
{
    return largestMagnitudeBits (values, count) <= magnitudeBits (magnitude);
}

/** The same for a section of one or two channels; right is null for a single channel. */
inline bool bothWithin (const float* left, const float* right, size_t count, float magnitude) noexcept
{
    return allWithin (left, count, magnitude) && (right == nullptr || allWithin (right, count, magnitude));
}

inline constexpr uint32_t infinityBits = 0x7f800000u;

/** No NaN and no infinity among the values. */
inline bool allFinite (const float* values, size_t count) noexcept
{
    return largestMagnitudeBits (values, count) < infinityBits;
}

/** Replaces every NaN and infinity with zero. */
inline void zeroNonFinite (float* values, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        if (magnitudeBits (values[i]) >= infinityBits)
            values[i] = 0.0f;
}
} // namespace lumenfold
