#pragma once

#include <array>
#include <cstddef>

namespace lumenfold
{
/** tanh (drive * x), worked out at factor (8 or 16) times the host's rate and brought back
    down, so that the harmonics the curve makes above half the host's rate are filtered away
    instead of folding back into the audible band as tones of no note. The filters are
    linear-phase: the output is the shaped input, band-limited, delayed by exactly
    latencySamples, whatever the factor.

    Fixed buffers, no allocation: the signal is worked through in chunks of chunkLength.
    The vector path and the plain one give the same values to the bit. */
template <int factor>
class OversampledShaper
{
public:
    static_assert (factor == 8 || factor == 16);
    static constexpr int latencySamples = 32;
    static constexpr int chunkLength = 128;

    /** How many samples of the host's rate it remembers: after that many, its output no longer
        depends on what came before them. */
    static constexpr int memorySamples = 64;

    explicit OversampledShaper (float curveDrive) noexcept : drive (curveDrive) {}

    /** Shapes numSamples of the host's rate; out may be in. */
    void process (const float* in, float* out, int numSamples) noexcept;

    /** Forgets everything: the next output is as if the input had been silent until now. */
    void reset() noexcept;

    /** Whether everything it remembers is silence, so that silence in gives silence out. */
    bool isAtRest() const noexcept;
    bool isFinite() const noexcept;

private:
    void processChunk (const float* in, float* out, int numSamples) noexcept;

    // A signal at one rate, with the samples a filter needs from before the chunk kept in front.
    template <int historyLength, int chunkAtRate>
    struct Signal
    {
        std::array<float, (std::size_t) (historyLength + chunkAtRate)> samples {};

        float* now() noexcept               { return samples.data() + historyLength; }
        const float* now() const noexcept   { return samples.data() + historyLength; }
        void keepHistory (int numSamples) noexcept;
        void forget() noexcept;
        bool historyIs (bool (*test) (float)) const noexcept;
    };

    /** visit (signal, how many of its samples a sample of the host's rate makes). */
    template <typename Self, typename Visit> static void forEachSignal (Self& self, Visit&& visit);

    // What each step's filter needs of the past, in samples of the rate it reads.
    static constexpr int history1 = 19, history2 = 11, history3 = 5, history4 = 3, historyLast = 30;

    // Makes the whole way a whole number of host samples: 3/8 of one at 16x, 3/4 at 8x.
    static constexpr int shapedDelay = 6;

    float drive;
    Signal<history1, chunkLength> atRate1;
    Signal<history2, 2 * chunkLength> atRate2Up;
    Signal<history3, 4 * chunkLength> atRate4Up;
    Signal<history4, 8 * chunkLength> atRate8Up;
    Signal<shapedDelay, factor * chunkLength> shaped;
    // Coming down, each signal is kept as its even and its odd samples.
    Signal<history4, 8 * chunkLength> atRate16Even, atRate16Odd;
    Signal<history3, 4 * chunkLength> atRate8Even, atRate8Odd;
    Signal<history2, 2 * chunkLength> atRate4Even, atRate4Odd;
    Signal<historyLast, chunkLength> atRate2Even, atRate2Odd;
    std::array<float, 8 * chunkLength> scratch {};   // each step down's output, before it is split
};

extern template class OversampledShaper<8>;
extern template class OversampledShaper<16>;
} // namespace lumenfold
