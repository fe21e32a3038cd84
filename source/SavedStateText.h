#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace lumenfold
{
/** Whether the text of a saved state, in the framework's binary XML form (a magic number, the
    text's length, the text, read up to its end or its first zero byte), is safe to give to the
    framework's XML reader, which does not survive two kinds of text:
    - bytes that are not UTF-8: it steps over a multi-byte character by its first byte alone,
      without looking for the end of the text, and so can run past the end of its buffer;
    - a processing instruction ("<?...?>") inside an element followed by text: it skips the
      instruction, finds text, steps back to the instruction and loops there for ever.
    The plug-in writes a processing instruction only as the declaration that opens the text, so
    any other is refused. Data that is not in the binary XML form passes: the framework refuses
    it without reading any text. */
inline bool savedStateTextIsSafeToRead (const void* data, int sizeInBytes) noexcept
{
    constexpr std::uint32_t xmlMagic = 0x21324356;   // "VC2!", the framework's marker

    if (data == nullptr || sizeInBytes <= 8)
        return true;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    auto word = [bytes] (int at)
    {
        return (std::uint32_t) bytes[at] | ((std::uint32_t) bytes[at + 1] << 8)
             | ((std::uint32_t) bytes[at + 2] << 16) | ((std::uint32_t) bytes[at + 3] << 24);
    };

    const auto declared = (std::int32_t) word (4);

    if (word (0) != xmlMagic || declared <= 0)
        return true;

    const auto* text = bytes + 8;
    const auto length = (std::size_t) (declared < sizeInBytes - 8 ? declared : sizeInBytes - 8);

    for (std::size_t i = 0; i < length && text[i] != 0;)
    {
        const auto lead = text[i];
        std::size_t extra = 0;

        if (lead < 0x80)            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf) extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef) extra = 2;
        else if (lead >= 0xf0 && lead <= 0xf4) extra = 3;
        else                        return false;

        for (std::size_t k = 1; k <= extra; ++k)
            if (i + k >= length || (text[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    bool seenAnythingButWhitespace = false;

    for (std::size_t i = 0; i < length && text[i] != 0; ++i)
    {
        if (text[i] == '<' && i + 1 < length && text[i + 1] == '?' && seenAnythingButWhitespace)
            return false;

        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n')
            seenAnythingButWhitespace = true;
    }

    return true;
}
/** For a saved value's text that the framework's number reader would read with an exponent too
    long for its integer (more than nine digits after leading zeros: a signed overflow), the
    value it means: an infinity of the number's sign for a positive exponent, a zero for a
    negative one or a zero mantissa. Nothing for any other text, which the framework reads. */
inline std::optional<double> valueOfOverlongExponent (const char* text) noexcept
{
    auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };

    while (isSpace (*text))
        ++text;

    const auto negative = *text == '-';

    if (*text == '-' || *text == '+')
        ++text;

    bool anyDigit = false, nonZeroMantissa = false, pointSeen = false;

    for (;; ++text)
    {
        if (isDigit (*text))
        {
            anyDigit = true;
            nonZeroMantissa = nonZeroMantissa || *text != '0';
        }
        else if (*text == '.' && ! pointSeen)
        {
            pointSeen = true;
        }
        else
        {
            break;
        }
    }

    if (! anyDigit || (*text != 'e' && *text != 'E'))
        return std::nullopt;

    ++text;
    const auto negativeExponent = *text == '-';

    if (*text == '-' || *text == '+')
        ++text;

    while (*text == '0')
        ++text;

    int significantDigits = 0;

    while (isDigit (*text++))
        ++significantDigits;

    if (significantDigits <= 9)
        return std::nullopt;

    if (negativeExponent || ! nonZeroMantissa)
        return negative ? -0.0 : 0.0;

    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
}
} // namespace lumenfold
