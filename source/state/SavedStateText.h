#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include <juce_core/juce_core.h>

#include "Utf8.h"

namespace lumenfold
{
namespace savedtext
{
/** The rules below look at the text as the framework's reader sees it: from its start up to its
    end or its first zero byte, whichever comes first. */
struct Text
{
    const std::uint8_t* bytes;
    std::size_t length;

    bool has (std::size_t at, const char* word) const noexcept
    {
        for (std::size_t k = 0; word[k] != 0; ++k)
            if (at + k >= length || bytes[at + k] != (std::uint8_t) word[k])
                return false;

        return true;
    }

    bool contains (const char* word) const noexcept
    {
        for (std::size_t i = 0; i < length; ++i)
            if (has (i, word))
                return true;

        return false;
    }
};

/** A processing instruction inside an element followed by text makes the reader skip the
    instruction, find text, step back to the instruction and loop there for ever. The plug-in
    writes one only as the declaration that opens the text. */
inline bool hasInstructionAfterTheStart (Text text) noexcept
{
    bool seenAnythingButWhitespace = false;

    for (std::size_t i = 0; i < text.length; ++i)
    {
        if (seenAnythingButWhitespace && text.has (i, "<?"))
            return true;

        const auto c = text.bytes[i];
        seenAnythingButWhitespace = seenAnythingButWhitespace || ! (c == ' ' || c == '\t' || c == '\r' || c == '\n');
    }

    return false;
}

/** The reader expands the entities a document type declares with a loop that can run for ever
    or recurse until the stack runs out. The plug-in never writes a document type. */
inline bool declaresADocumentType (Text text) noexcept
{
    return text.contains ("<!DOCTYPE");
}

/** "&<...;" in an element's text is an unknown entity whose name the reader parses again as
    elements, where the end of the name is the end of the text (see the next rule). The plug-in
    writes every '&' as "&amp;". */
inline bool hasAnEntityNamedLikeATag (Text text) noexcept
{
    return text.contains ("&<");
}

/** A hexadecimal character reference ("&#x" and up to eight digits) that the end of the text cuts
    off makes the reader step over the terminating zero and read on past the end of its buffer. */
inline bool endsInsideAHexReference (Text text) noexcept
{
    auto isHexDigit = [] (std::uint8_t c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };

    auto start = text.length;

    for (int digits = 0; digits < 8 && start > 0 && isHexDigit (text.bytes[start - 1]); ++digits)
        --start;

    return start >= 3 && (text.has (start - 3, "&#x") || text.has (start - 3, "&#X"));
}
} // namespace savedtext

/** For a saved value's text that the framework's number reader would read with an exponent too
    long for its integer (more than nine digits after leading zeros: a signed overflow), the
    value it means: an infinity of the number's sign for a positive exponent, a zero for a
    negative one or a zero mantissa. Nothing for any other text, which the framework reads.
    The text must start where the number does: the caller trims leading whitespace by the
    framework's own rule, which counts more characters as whitespace than the usual four. */
inline std::optional<double> valueOfOverlongExponent (const char* text) noexcept
{
    auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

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
