#include "OversampledShaper.h"
#include "OversamplingFilters.h"
#include "Vectorised.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace lumenfold
{
namespace
{
// Four neighbouring samples, worked on at once: SSE2 registers, or the same arithmetic one
// lane after the other, which rounds every step the same way.
#if LUMENFOLD_SSE
struct Four
{
    __m128 v;
};

inline Four load (const float* p) noexcept          { return { _mm_loadu_ps (p) }; }
inline void store (float* p, Four a) noexcept        { _mm_storeu_ps (p, a.v); }
inline Four splat (float x) noexcept                 { return { _mm_set1_ps (x) }; }
inline Four operator+ (Four a, Four b) noexcept      { return { _mm_add_ps (a.v, b.v) }; }
inline Four operator- (Four a, Four b) noexcept      { return { _mm_sub_ps (a.v, b.v) }; }
inline Four operator* (Four a, Four b) noexcept      { return { _mm_mul_ps (a.v, b.v) }; }
inline Four operator/ (Four a, Four b) noexcept      { return { _mm_div_ps (a.v, b.v) }; }
inline Four atMost (Four a, float limit) noexcept    { return { _mm_min_ps (a.v, _mm_set1_ps (limit)) }; }

inline Four magnitude (Four a) noexcept             { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
inline Four withSignOf (Four a, Four b) noexcept    { return { _mm_or_ps (a.v, _mm_and_ps (_mm_set1_ps (-0.0f), b.v)) }; }

/** The nearest whole number (ties to even), and 2 to its power. */
inline std::pair<Four, Four> nearestWholeAndItsPowerOfTwo (Four a) noexcept
{
    const auto whole = _mm_cvtps_epi32 (a.v);
    const auto power = _mm_slli_epi32 (_mm_add_epi32 (whole, _mm_set1_epi32 (127)), 23);
    return { { _mm_cvtepi32_ps (whole) }, { _mm_castsi128_ps (power) } };
}

/** a0 b0 a1 b1 a2 b2 a3 b3 */
inline void storeInterleaved (float* p, Four a, Four b) noexcept
{
    _mm_storeu_ps (p, _mm_unpacklo_ps (a.v, b.v));
    _mm_storeu_ps (p + 4, _mm_unpackhi_ps (a.v, b.v));
}

/** Samples 0, 2, 4, 6 and 1, 3, 5, 7 from p. */
inline std::pair<Four, Four> loadDeinterleaved (const float* p) noexcept
{
    const auto low = _mm_loadu_ps (p), high = _mm_loadu_ps (p + 4);
    return { { _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)) }, { _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)) } };
}
#else
struct Four
{
    float v[4];
};

template <typename Operation>
inline Four eachLane (Operation&& operation) noexcept
{
    Four result;

    for (int lane = 0; lane < 4; ++lane)
        result.v[lane] = operation (lane);

    return result;
}

inline Four load (const float* p) noexcept        { return eachLane ([p] (int i) { return p[i]; }); }
inline void store (float* p, Four a) noexcept      { std::memcpy (p, a.v, sizeof (a.v)); }
inline Four splat (float x) noexcept               { return eachLane ([x] (int) { return x; }); }
inline Four operator+ (Four a, Four b) noexcept    { return eachLane ([&] (int i) { return a.v[i] + b.v[i]; }); }
inline Four operator- (Four a, Four b) noexcept    { return eachLane ([&] (int i) { return a.v[i] - b.v[i]; }); }
inline Four operator* (Four a, Four b) noexcept    { return eachLane ([&] (int i) { return a.v[i] * b.v[i]; }); }
inline Four operator/ (Four a, Four b) noexcept    { return eachLane ([&] (int i) { return a.v[i] / b.v[i]; }); }
inline Four atMost (Four a, float limit) noexcept  { return eachLane ([&] (int i) { return a.v[i] < limit ? a.v[i] : limit; }); }
inline Four magnitude (Four a) noexcept            { return eachLane ([&] (int i) { return std::fabs (a.v[i]); }); }
inline Four withSignOf (Four a, Four b) noexcept   { return eachLane ([&] (int i) { return std::copysign (a.v[i], b.v[i]); }); }

inline std::pair<Four, Four> nearestWholeAndItsPowerOfTwo (Four a) noexcept
{
    const auto whole = eachLane ([&] (int i) { return std::nearbyint (a.v[i]); });
    const auto power = eachLane ([&] (int i)
    {
        const auto bits = (std::uint32_t) ((int) whole.v[i] + 127) << 23;
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    });
    return { whole, power };
}

inline void storeInterleaved (float* p, Four a, Four b) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        p[2 * i] = a.v[i];
        p[2 * i + 1] = b.v[i];
    }
}

inline std::pair<Four, Four> loadDeinterleaved (const float* p) noexcept
{
    return { eachLane ([p] (int i) { return p[2 * i]; }), eachLane ([p] (int i) { return p[2 * i + 1]; }) };
}
#endif

/** tanh, odd to the bit: (e - 1) / (e + 1) with e = exp (2 |x|), worked out as 2^n 2^f with
    2^f from a polynomial on -1/2..1/2 (within 3e-7), and e - 1 as (2^n - 1) + 2^n (2^f - 1),
    so that small values keep their precision and silence stays silence. Smooth to far below
    anything the filters let through; beyond 9 tanh is 1 within a float's precision. */
inline Four smoothTanh (Four x) noexcept
{
    const auto t = atMost (magnitude (x), 9.0f) * splat (2.0f * 1.44269504f);
    const auto [whole, power] = nearestWholeAndItsPowerOfTwo (t);
    const auto f = t - whole;
    const auto q = (((splat (1.339087263e-03f) * f + splat (9.666378610e-03f)) * f + splat (5.550356954e-02f)) * f
                    + splat (2.402234823e-01f)) * f + splat (6.931471825e-01f);
    const auto expMinusOne = (power - splat (1.0f)) + power * (f * q);
    return withSignOf (expMinusOne / (expMinusOne + splat (2.0f)), x);
}

// The filters are symmetric; so are the branches they are split into, which take the sum of
// each pair of samples an equal distance from their middle, each pair multiplied once.
template <std::size_t length>
struct Taps
{
    std::array<float, length> values {};
};

/** Every other tap of a filter, from the first, scaled: a branch of its polyphase form. */
template <std::size_t branchLength, std::size_t filterLength>
constexpr Taps<branchLength> branchOf (const std::array<float, filterLength>& filter, std::size_t first, float scale)
{
    Taps<branchLength> branch;

    for (std::size_t j = 0; j < branchLength; ++j)
        branch.values[j] = filter[first + 2 * j] * scale;

    return branch;
}

/** The sum over j of taps[j] x[m - j], for m and the three samples after it. */
template <const auto& taps, std::size_t... pair>
inline Four symmetricFir (const float* x, int m, std::index_sequence<pair...>) noexcept
{
    constexpr auto length = taps.values.size();
    auto sum = splat (taps.values[0]) * (load (x + m) + load (x + m - (int) length + 1));
    ((sum = sum + splat (taps.values[pair + 1]) * (load (x + m - (int) pair - 1) + load (x + m - (int) length + 2 + (int) pair))), ...);

    if constexpr (length % 2 == 1)
        sum = sum + splat (taps.values[length / 2]) * load (x + m - (int) (length / 2));

    return sum;
}

template <const auto& taps>
inline Four symmetricFir (const float* x, int m) noexcept
{
    return symmetricFir<taps> (x, m, std::make_index_sequence<taps.values.size() / 2 - 1>());
}

// A half-band filter of 4K - 1 taps up: the even outputs are its even taps (doubled, for the
// zeros stuffed between the samples) over the input; the odd outputs the input K - 1 samples back.
constexpr auto up1 = branchOf<20> (oversampling::firstStepUp, 0, 2.0f);
constexpr auto up2 = branchOf<12> (oversampling::secondStep, 0, 2.0f);
constexpr auto up3 = branchOf<6> (oversampling::thirdStep, 0, 2.0f);
constexpr auto up4 = branchOf<4> (oversampling::fourthStep, 0, 2.0f);

// Down: the even taps over the even samples, plus half the odd sample K back.
constexpr auto down2 = branchOf<12> (oversampling::secondStep, 0, 1.0f);
constexpr auto down3 = branchOf<6> (oversampling::thirdStep, 0, 1.0f);
constexpr auto down4 = branchOf<4> (oversampling::fourthStep, 0, 1.0f);

// The last step down is a full low-pass: its even taps over the even samples, its odd taps
// over the odd ones, one sample further back.
constexpr auto lastEven = branchOf<31> (oversampling::lastStepDown, 0, 1.0f);
constexpr auto lastOdd = branchOf<30> (oversampling::lastStepDown, 1, 1.0f);

/** numSamples of x up to twice as many in y. */
template <const auto& branch>
void stepUp (const float* x, float* y, int numSamples) noexcept
{
    constexpr int delay = (int) branch.values.size() / 2 - 1;

    for (int m = 0; m < numSamples; m += 4)
        storeInterleaved (y + 2 * m, symmetricFir<branch> (x, m), load (x + m - delay));
}

/** numSamples from the even and odd samples of a signal of twice the rate. */
template <const auto& branch>
void stepDown (const float* even, const float* odd, float* y, int numSamples) noexcept
{
    constexpr int delay = (int) branch.values.size() / 2;

    for (int m = 0; m < numSamples; m += 4)
        store (y + m, symmetricFir<branch> (even, m) + splat (0.5f) * load (odd + m - delay));
}

/** Splits numSamples of x into its even and odd samples. */
void split (const float* x, float* even, float* odd, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; i += 8)
    {
        const auto [e, o] = loadDeinterleaved (x + i);
        store (even + i / 2, e);
        store (odd + i / 2, o);
    }
}

/** Groups of four from numSamples on: what the loops above work out in a chunk. */
constexpr int inFours (int numSamples) noexcept { return (numSamples + 3) / 4 * 4; }
} // namespace

template <int factor>
template <int historyLength, int chunkAtRate>
void OversampledShaper<factor>::Signal<historyLength, chunkAtRate>::keepHistory (int numSamples) noexcept
{
    std::memmove (samples.data(), samples.data() + numSamples, sizeof (float) * historyLength);
}

template <int factor>
template <int historyLength, int chunkAtRate>
void OversampledShaper<factor>::Signal<historyLength, chunkAtRate>::forget() noexcept
{
    std::fill (samples.begin(), samples.begin() + historyLength, 0.0f);
}

template <int factor>
template <int historyLength, int chunkAtRate>
bool OversampledShaper<factor>::Signal<historyLength, chunkAtRate>::historyIs (bool (*test) (float)) const noexcept
{
    return std::all_of (samples.begin(), samples.begin() + historyLength, test);
}

template <int factor>
void OversampledShaper<factor>::process (const float* in, float* out, int numSamples) noexcept
{
    for (int offset = 0; offset < numSamples; offset += chunkLength)
        processChunk (in + offset, out + offset, std::min (chunkLength, numSamples - offset));
}

template <int factor>
void OversampledShaper<factor>::processChunk (const float* in, float* out, int n) noexcept
{
    // Every step works in groups of four (or eight) and may run past the chunk's end into the
    // buffers' spare room; only what lies within the chunk is kept or handed on.
    std::copy (in, in + n, atRate1.now());
    stepUp<up1> (atRate1.now(), atRate2Up.now(), inFours (n));
    stepUp<up2> (atRate2Up.now(), atRate4Up.now(), inFours (2 * n));

    if constexpr (factor == 16)
    {
        stepUp<up3> (atRate4Up.now(), atRate8Up.now(), inFours (4 * n));
        stepUp<up4> (atRate8Up.now(), shaped.now(), inFours (8 * n));
    }
    else
    {
        stepUp<up3> (atRate4Up.now(), shaped.now(), inFours (4 * n));
    }

    for (int i = 0; i < factor * n; i += 4)
        store (shaped.now() + i, smoothTanh (splat (drive) * load (shaped.now() + i)));

    // Read from the start of the kept samples: the shaped signal shapedDelay samples late.
    if constexpr (factor == 16)
    {
        split (shaped.samples.data(), atRate16Even.now(), atRate16Odd.now(), 16 * n);
        stepDown<down4> (atRate16Even.now(), atRate16Odd.now(), scratch.data(), 8 * n);
        split (scratch.data(), atRate8Even.now(), atRate8Odd.now(), 8 * n);
    }
    else
    {
        split (shaped.samples.data(), atRate8Even.now(), atRate8Odd.now(), 8 * n);
    }

    stepDown<down3> (atRate8Even.now(), atRate8Odd.now(), scratch.data(), 4 * n);
    split (scratch.data(), atRate4Even.now(), atRate4Odd.now(), 4 * n);
    stepDown<down2> (atRate4Even.now(), atRate4Odd.now(), scratch.data(), 2 * n);
    split (scratch.data(), atRate2Even.now(), atRate2Odd.now(), 2 * n);

    for (int m = 0; m < n; m += 4)
        store (scratch.data() + m, symmetricFir<lastEven> (atRate2Even.now(), m) + symmetricFir<lastOdd> (atRate2Odd.now(), m - 1));

    std::copy (scratch.data(), scratch.data() + n, out);

    forEachSignal (*this, [n] (auto& signal, int rate) { signal.keepHistory (rate * n); });
}

template <int factor>
template <typename Self, typename Visit>
void OversampledShaper<factor>::forEachSignal (Self& self, Visit&& visit)
{
    visit (self.atRate1, 1);
    visit (self.atRate2Up, 2);
    visit (self.atRate4Up, 4);
    visit (self.shaped, factor);
    visit (self.atRate8Even, 4);
    visit (self.atRate8Odd, 4);
    visit (self.atRate4Even, 2);
    visit (self.atRate4Odd, 2);
    visit (self.atRate2Even, 1);
    visit (self.atRate2Odd, 1);

    if constexpr (factor == 16)
    {
        visit (self.atRate8Up, 8);
        visit (self.atRate16Even, 8);
        visit (self.atRate16Odd, 8);
    }
}

template <int factor>
void OversampledShaper<factor>::reset() noexcept
{
    forEachSignal (*this, [] (auto& signal, int) { signal.forget(); });
}

template <int factor>
bool OversampledShaper<factor>::isAtRest() const noexcept
{
    bool silent = true;
    forEachSignal (*this, [&silent] (const auto& signal, int) { silent = silent && signal.historyIs ([] (float x) { return x == 0.0f; }); });
    return silent;
}

template <int factor>
bool OversampledShaper<factor>::isFinite() const noexcept
{
    bool finite = true;
    forEachSignal (*this, [&finite] (const auto& signal, int) { finite = finite && signal.historyIs ([] (float x) { return std::isfinite (x); }); });
    return finite;
}

template class OversampledShaper<8>;
template class OversampledShaper<16>;
} // namespace lumenfold
