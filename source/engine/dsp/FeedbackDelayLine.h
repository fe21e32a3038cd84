#pragma once

#include "Finite.h"
#include "Silence.h"
#include "Vectorised.h"

#include <algorithm>
#include <cmath>
#include <vector>


namespace lumenfold
{
/** A circular delay line, allocated once for the longest delay and read at any distance up to
    it, whole or fractional, as a linearly interpolating delay line is read.

    Writes step backwards through the buffer; a read at distance d, taken before the next write,
    returns the sample written d samples ago, interpolated towards the one written before it:
    value1 + fraction * (value2 - value1). A whole distance keeps that sum, with a fraction of
    zero, as the framework's line does: it decides the sign of zeros and turns infinities into
    NaNs just as that line would. Every sample is written twice, a buffer's length apart, so
    that a read never wraps round. */
class FeedbackDelayLine
{
public:
    /** Allocates room for reads up to longestDistance samples back; never called on the audio thread. */
    void allocate (int longestDistance)
    {
        // One cell for the sample a read interpolates towards, one for the write after it.
        length = std::max (longestDistance, 1) + 2;
        storage.assign (2 * (size_t) length, 0.0f);
        clear();
    }

    /** The longest distance a read may take. */
    int getCapacity() const noexcept { return length - 2; }

    /** Nothing but zeros in the line: the position no longer matters, as every cell is alike. */
    bool isAtRest() const noexcept { return allZeroBits (storage.data(), (size_t) length); }
    bool isFinite() const noexcept { return allFinite (storage.data(), (size_t) length); }
    bool isEveryValueWithin (float magnitude) const noexcept { return allWithin (storage.data(), (size_t) length, magnitude); }

    void clear() noexcept
    {
        std::fill (storage.begin(), storage.end(), 0.0f);
        position = 0;
    }

    /** The sample written distance samples ago (1 .. capacity). */
    inline float read (int distance) const noexcept
    {
        const auto* cell = storage.data() + position + distance;
        return interpolate (cell[0], cell[1], 0.0f);
    }

    /** Between the samples written distance and distance + 1 samples ago (1 .. capacity). */
    inline float read (float distance) const noexcept
    {
        const auto whole = (int) distance;   // the floor: distances are positive
        const auto* cell = storage.data() + position + whole;
        return interpolate (cell[0], cell[1], distance - (float) whole);
    }

    inline void push (float sample) noexcept
    {
        storage[(size_t) position] = storage[(size_t) (position + length)] = sample;
        position = position == 0 ? length - 1 : position - 1;
    }

   #if LUMENFOLD_SSE
    /** Four reads at a whole distance and four pushes, worked out in the lanes of a vector
        (sample i in lane i): the four samples read, and what goes in for each (input plus it
        times feedback). The arithmetic is the scalar read's, lane by lane. */
    struct FourSteps
    {
        __m128 read, written;
    };

    /** Works out the next four steps without taking them; false when they cannot be taken as
        one, for their writes would wrap round the buffer. */
    inline bool planFour (int distance, __m128 input, __m128 feedback, FourSteps& steps) const noexcept
    {
        const auto first = position + distance;   // sample i reads cell first - i and writes position - i

        if (position < 4)
            return false;

        const auto older = _mm_loadu_ps (storage.data() + first - 2);
        const auto oldest = _mm_loadu_ps (storage.data() + first - 3);
        const auto value1 = _mm_shuffle_ps (oldest, oldest, _MM_SHUFFLE (0, 1, 2, 3));
        const auto value2 = _mm_shuffle_ps (older, older, _MM_SHUFFLE (0, 1, 2, 3));
        const auto read = _mm_add_ps (value1, _mm_mul_ps (_mm_setzero_ps(), _mm_sub_ps (value2, value1)));
        steps = { read, _mm_add_ps (_mm_mul_ps (read, feedback), input) };
        return true;
    }

    /** Takes four steps planned by planFour. */
    inline void takeFour (const FourSteps& steps) noexcept { pushFour (steps.written); }

    /** Whether four pushes can be made as one: they would not wrap round the buffer. */
    bool canPushFour() const noexcept { return position >= 4; }

    /** The four reads of the next four steps, sample i at the fractional distance in lane i,
        each taken after the pushes of the samples before it, as the scalar read takes it. The
        distances must be at least four, so that no read lands on a cell those pushes write. */
    inline __m128 readFour (__m128 distances) const noexcept
    {
        const auto wholes = _mm_cvttps_epi32 (distances);   // the floor: distances are positive
        const auto fractions = _mm_sub_ps (distances, _mm_cvtepi32_ps (wholes));
        alignas (16) int cells[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (cells), _mm_add_epi32 (wholes, _mm_set_epi32 (position - 3, position - 2, position - 1, position)));
        const auto* data = storage.data();
        const auto value1 = _mm_setr_ps (data[cells[0]], data[cells[1]], data[cells[2]], data[cells[3]]);
        const auto value2 = _mm_setr_ps (data[cells[0] + 1], data[cells[1] + 1], data[cells[2] + 1], data[cells[3] + 1]);
        return _mm_add_ps (value1, _mm_mul_ps (fractions, _mm_sub_ps (value2, value1)));
    }

    /** Four pushes, sample i in lane i; canPushFour() must hold. */
    inline void pushFour (__m128 samples) noexcept
    {
        const auto written = _mm_shuffle_ps (samples, samples, _MM_SHUFFLE (0, 1, 2, 3));
        _mm_storeu_ps (storage.data() + position - 3, written);
        _mm_storeu_ps (storage.data() + position - 3 + length, written);
        position -= 4;
    }
   #endif

    int getPosition() const noexcept { return position; }

private:
    static inline float interpolate (float value1, float value2, float fraction) noexcept
    {
        return value1 + fraction * (value2 - value1);
    }

    std::vector<float> storage = std::vector<float> (6, 0.0f);
    int length = 3, position = 0;   // the buffer's length, written twice over in storage
};
} // namespace lumenfold
