#include "ValueTreeBytes.h"
#include "state/Utf8.h"

#include <limits>

namespace lumenfold::vst3
{
namespace
{
/** Walks the framework's binary value-tree form: a tree is its type (a zero-terminated string),
    a count of properties, each a name (zero-terminated) and a value, then a count of children,
    each a tree. A value is its size in bytes, then a type byte and what that type holds. */
class ValueTreeWalker
{
public:
    ValueTreeWalker (const std::uint8_t* data, std::size_t size) noexcept : next (data), left (size) {}

    bool tree (int depth) noexcept
    {
        std::size_t typeLength = 0;

        if (depth > maxDepth || ! string (typeLength))
            return false;

        // The reader stops at a tree without a type and ignores whatever follows.
        if (typeLength == 0)
            return true;

        std::size_t properties = 0;

        if (! count (properties))
            return false;

        for (std::size_t i = 0; i < properties; ++i)
        {
            std::size_t nameLength = 0;

            if (! string (nameLength) || nameLength == 0 || ! value (depth))
                return false;
        }

        std::size_t children = 0;

        if (! count (children))
            return false;

        for (std::size_t i = 0; i < children; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    static constexpr int maxDepth = 16;

    // The type bytes of the framework's values.
    enum : std::uint8_t { intType = 1, trueType, falseType, doubleType, stringType, int64Type, arrayType };

    const std::uint8_t* next;
    std::size_t left;

    bool take (std::size_t bytes) noexcept
    {
        if (bytes > left)
            return false;

        next += bytes;
        left -= bytes;
        return true;
    }

    /** A zero-terminated UTF-8 string; its length without the zero. */
    bool string (std::size_t& length) noexcept
    {
        for (length = 0; length < left && next[length] != 0; ++length) {}

        return length < left && isUtf8 (next, length) && take (length + 1);
    }

    /** The framework's compressed integer: a byte with the number of bytes that follow (at
        most four) and the sign in its top bit, then the magnitude, little-endian. Only what a
        count or a size can be is accepted: from zero up to the bytes left. */
    bool count (std::size_t& result) noexcept
    {
        if (left == 0)
            return false;

        const auto sizeByte = *next;
        const auto numBytes = (std::size_t) (sizeByte & 0x7f);

        if (numBytes > 4 || ! take (1) || numBytes > left)
            return false;

        std::uint32_t magnitude = 0;

        for (std::size_t i = 0; i < numBytes; ++i)
            magnitude |= (std::uint32_t) next[i] << (8 * i);

        take (numBytes);
        result = magnitude;

        const auto negative = (sizeByte & 0x80) != 0 && magnitude != 0;
        return ! negative && magnitude <= (std::uint32_t) std::numeric_limits<std::int32_t>::max()
            && result <= left;
    }

    bool value (int depth) noexcept
    {
        std::size_t size = 0;

        if (! count (size))
            return false;

        if (size == 0)
            return true;

        // The size counted the type byte, so the payload lies within what is left.
        const auto type = *next;
        take (1);
        const auto payload = size - 1;

        switch (type)
        {
            case intType:    return payload == 4 && take (4);
            case trueType:
            case falseType:  return payload == 0;
            case doubleType:
            case int64Type:  return payload == 8 && take (8);
            case stringType: return isUtf8 (next, payload) && take (payload);
            case arrayType:
            {
                // The reader takes an array's elements by their own sizes, after a count.
                const auto end = left - payload;
                std::size_t elements = 0;

                if (depth >= maxDepth || ! count (elements))
                    return false;

                for (std::size_t i = 0; i < elements; ++i)
                    if (! value (depth + 1))
                        return false;

                return left == end;
            }
            default:         return take (payload);   // binary data, and the types the reader skips
        }
    }
};
} // namespace

bool isWellFormedValueTree (const std::uint8_t* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return size == 0;

    ValueTreeWalker walker (data, size);
    return walker.tree (0);
}
} // namespace lumenfold::vst3
