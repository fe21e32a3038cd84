#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lumenfold
{
/** Where the tail reported to hosts ends: -90 dBFS. */
inline constexpr double tailEndLevel = 3.16e-5;

/** The loudest the banded signal gets from full-scale input: the bands boost by up to +20 dB. */
inline constexpr double loudestBanded = 10.0;

/** True when every value is +0, all bits clear. A filter or delay whose state holds nothing else
    and whose input is nothing else stays so and puts out nothing else, to the last bit. */
inline bool allZeroBits (const float* values, size_t count) noexcept
{
    uint32_t bits = 0;

    for (size_t i = 0; i < count; ++i)
    {
        uint32_t valueBits;
        std::memcpy (&valueBits, values + i, sizeof (valueBits));
        bits |= valueBits;
    }

    return bits == 0;
}
} // namespace lumenfold
