#pragma once

#include <algorithm>

namespace lumenfold
{
/** How much of the second of two ways is heard, from 0 to 1: it moves in a straight line over
    its length, after an optional wait, and its value at a sample is worked out from where that
    sample lies, so the same sample has the same share however the stream is cut into blocks. */
class Crossfade
{
public:
    void setLength (int numSamples) noexcept { length = std::max (numSamples, 1); jumpTo (to); }

    /** From the share it has now, to all (true) or nothing (false), starting after waitSamples. */
    void fadeTo (bool all, int waitSamples) noexcept
    {
        from = valueAt (-1);
        to = all ? 1.0f : 0.0f;
        position = -std::max (waitSamples, 0);

        if (from == to)
            position = length;
    }

    void jumpTo (bool all) noexcept { jumpTo (all ? 1.0f : 0.0f); }

    float valueAt (int offset) const noexcept
    {
        const auto at = (long long) position + offset + 1;

        if (at <= 0)
            return from;

        if (at >= length)
            return to;

        return (float) ((double) from + ((double) to - (double) from) * (double) at / (double) length);
    }

    /** Whether the share stands at 0 (or 1) for the next numSamples, waiting or not. */
    bool isNothingFor (int numSamples) const noexcept { return staysAt (0.0f, numSamples); }
    bool isAllFor (int numSamples) const noexcept     { return staysAt (1.0f, numSamples); }

    bool isMoving() const noexcept      { return position < length; }
    bool isHeadingForAll() const noexcept { return to == 1.0f; }

    /** Samples until the share stands at its end. */
    int samplesToGo() const noexcept { return std::max (0, length - position - 1); }

    void advance (int numSamples) noexcept { position = (int) std::min ((long long) position + numSamples, (long long) length); }

private:
    void jumpTo (float share) noexcept
    {
        from = to = share;
        position = length;
    }

    bool staysAt (float share, int numSamples) const noexcept
    {
        return valueAt (-1) == share && valueAt (numSamples - 1) == share;   // it moves one way only
    }

    float from = 0.0f, to = 0.0f;
    int length = 1, position = 1;
};
} // namespace lumenfold
