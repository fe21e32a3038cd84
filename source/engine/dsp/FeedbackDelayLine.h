#pragma once

#include "Finite.h"
#include "Silence.h"

#include <algorithm>
#include <vector>

namespace lumenfold
{
/** A circular delay line read at delay zero, allocated once for the longest delay.

    Reads and writes step backwards through a buffer of (maximum delay + 2) cells, and a read
    returns the cell that the following write overwrites, so a sample comes back (maximum delay
    + 2) samples after it went in. Reads interpolate linearly towards the neighbouring cell with
    a fraction of zero, which is kept because it decides the sign of zeros and turns infinities
    into NaNs exactly as a linearly interpolating delay line does. */
class FeedbackDelayLine
{
public:
    /** Allocates room for the longest delay; never called on the audio thread. */
    void allocate (int longestDelayInSamples)
    {
        storage.assign ((size_t) longestDelayInSamples + 2, 0.0f);
        setMaximumDelayInSamples (std::min (maximumDelay, longestDelayInSamples));
    }

    /** Sets the length and empties the line; allocation-free within the allocated size. */
    void setMaximumDelayInSamples (int maximumDelayInSamples) noexcept
    {
        maximumDelay = std::clamp (maximumDelayInSamples, 0, getCapacity());
        size = maximumDelay + 2;
        clear();
    }

    int getMaximumDelayInSamples() const noexcept { return maximumDelay; }
    int getCapacity() const noexcept              { return std::max (0, (int) storage.size() - 2); }

    /** Nothing but zeros in the line: the position no longer matters, as every cell is alike. */
    bool isAtRest() const noexcept { return allZeroBits (storage.data(), (size_t) size); }
    bool isFinite() const noexcept { return allFinite (storage.data(), (size_t) size); }
    bool isEveryValueWithin (float magnitude) const noexcept { return allWithin (storage.data(), (size_t) size, magnitude); }

    void clear() noexcept
    {
        std::fill (storage.begin(), storage.end(), 0.0f);
        position = 0;
    }

    /** Reads the oldest sample; the following push overwrites it. */
    inline float pop() noexcept
    {
        const auto next = position + 1 < size ? position + 1 : 0;
        const auto value1 = storage[(size_t) position];
        const auto value2 = storage[(size_t) next];
        return value1 + 0.0f * (value2 - value1);
    }

    inline void push (float sample) noexcept
    {
        storage[(size_t) position] = sample;
        position = position == 0 ? size - 1 : position - 1;
    }

private:
    std::vector<float> storage;
    int maximumDelay = 0, size = 2, position = 0;
};
} // namespace lumenfold
