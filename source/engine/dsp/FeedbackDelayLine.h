#pragma once

#include "Finite.h"
#include "Silence.h"
#include "Vectorised.h"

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

   #if LUMENFOLD_SSE
    /** Four pops and pushes, worked out in the lanes of a vector (sample i in lane i): the four
        oldest samples, and what goes in for each (input plus it times feedback). */
    struct FourSteps
    {
        __m128 popped, written;
    };

    /** Works out the next four steps without taking them; false when they cannot be taken as
        one: they would wrap round the buffer, or a pop's interpolation (which adds zero times a
        difference) would not leave its sample as it is, for a negative zero, a value the
        processor flushes to zero, or values that are not finite. */
    inline bool planFour (__m128 input, __m128 feedback, FourSteps& steps) const noexcept
    {
        if (position < 4 || position + 1 >= size)
            return false;

        const auto* cells = storage.data() + position - 3;   // sample i reads and writes cell position - i
        const auto stored = _mm_loadu_ps (cells);
        const auto oldest = _mm_shuffle_ps (stored, stored, _MM_SHUFFLE (0, 1, 2, 3));
        const auto written = _mm_add_ps (_mm_mul_ps (oldest, feedback), input);

        // The cell each pop interpolates towards: the one beyond the first, then each sample just written.
        const auto neighbours = _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (written), 4)),
                                             _mm_set_ss (storage[(size_t) position + 1]));

        const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const auto largest = _mm_set1_ps (0x1p126f), smallestNormal = _mm_set1_ps (0x1p-126f);
        const auto oldestMagnitude = _mm_and_ps (oldest, magnitudeMask);
        const auto positiveZero = _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (oldest), _mm_setzero_si128()));
        const auto oldestIsKept = _mm_or_ps (positiveZero, _mm_and_ps (_mm_cmpge_ps (oldestMagnitude, smallestNormal),
                                                                       _mm_cmplt_ps (oldestMagnitude, largest)));
        const auto neighboursAreFinite = _mm_cmplt_ps (_mm_and_ps (neighbours, magnitudeMask), largest);

        if (_mm_movemask_ps (_mm_and_ps (oldestIsKept, neighboursAreFinite)) != 0xf)
            return false;

        steps = { oldest, written };
        return true;
    }

    /** Takes four steps planned by planFour. */
    inline void takeFour (const FourSteps& steps) noexcept
    {
        _mm_storeu_ps (storage.data() + position - 3, _mm_shuffle_ps (steps.written, steps.written, _MM_SHUFFLE (0, 1, 2, 3)));
        position -= 4;
    }

    int getPosition() const noexcept { return position; }
   #endif

private:
    std::vector<float> storage;
    int maximumDelay = 0, size = 2, position = 0;
};
} // namespace lumenfold
