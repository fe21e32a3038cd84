#pragma once

#include <cstddef>
#include <cstdint>

namespace lumenfold
{
/** Whether bytes are UTF-8 whose every character ends inside them. The framework's readers step
    over a multi-byte character by its first byte alone, so anything else can take them past the
    end of their buffer. Zero bytes count as characters here. */
inline bool isUtf8 (const std::uint8_t* text, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length;)
    {
        const auto lead = text[i];
        std::size_t extra = 0;

        if (lead < 0x80)                        extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf) extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef) extra = 2;
        else if (lead >= 0xf0 && lead <= 0xf4) extra = 3;
        else                                    return false;

        for (std::size_t k = 1; k <= extra; ++k)
            if (i + k >= length || (text[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}
} // namespace lumenfold
