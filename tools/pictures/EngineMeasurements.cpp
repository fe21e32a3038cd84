/*
 * Runs signals through the engine and turns signals or filter coefficients into points and columns
 * ready to draw. throughEngine is the one place that drives an engine, and impulseResponse feeds
 * it a single spike whose output spectrumDb can then analyse. responseDb needs no audio, as it
 * works from coefficients alone. The two envelopes share perWindow, and every level passes through
 * toDb, so silence becomes a finite floor. Nothing is kept between calls.
 */
#include "EngineMeasurements.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace lumenfold::pictures
{
namespace
{
// Half of full scale, 0.5, gives about -6.02 dB; zero gives floorDb itself.
double toDb (double magnitude, double floorDb)
{
    return magnitude > 0.0 ? std::max (floorDb, 20.0 * std::log10 (magnitude)) : floorDb;
}
/** One point for each whole window of the samples, from the window's start and its samples. */
template <typename Measure>
std::vector<juce::Point<double>> perWindow (const std::vector<float>& samples, double windowSeconds, Measure&& measure)
{
    // 10 ms makes 480 samples. The minimum of one keeps the loop below advancing when a tiny
    // window rounds to zero.
    const auto window = std::max ((size_t) 1, (size_t) std::lround (windowSeconds * measuringRate));
    std::vector<juce::Point<double>> points;

    // 1000 samples in windows of 480 give points at 0 and 480; the last 40 are dropped.
    for (size_t start = 0; start + window <= samples.size(); start += window)
        points.push_back (measure (start, samples.data() + start, samples.data() + start + window));

    return points;
}
} // namespace

// The signal is taken by value and processed in place, so the caller's samples stay as they were.
// The output is as long as the input: a tail shows only as far as the caller padded with silence.
StereoSignal throughEngine (const EngineParameters& settings, StereoSignal signal, Quality quality)
{
    constexpr int blockSize = 512;
    Engine engine (settings);
    engine.prepare (measuringRate, blockSize, 2);
    engine.setQuality (quality, Change::jump);

    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        // The last block may be shorter: 1200 samples run as 512, 512 and 176. No block exceeds
        // the size given to prepare.
        const auto length = (int) std::min ((size_t) blockSize, signal.size() - start);
        engine.process (signal.left.data() + start, signal.right.data() + start, length);
    }

    return signal;
}

// Needs a length of at least 1. The result isn't divided by height, so a height of 0.5 lowers a
// linear engine's spectrum by 6.02 dB.
StereoSignal impulseResponse (const EngineParameters& settings, size_t length, float height)
{
    StereoSignal impulse (length);
    impulse.left[0] = impulse.right[0] = height;
    return throughEngine (settings, std::move (impulse));
}

// Neighbours differ by a constant ratio: 20 to 20000 in 4 values gives 20, 200, 2000, 20000. Needs
// count of at least 2 and both ends above zero.
std::vector<double> logSpaced (double from, double to, int count)
{
    std::vector<double> values;

    for (int i = 0; i < count; ++i)
        values.push_back (from * std::pow (to / from, (double) i / (double) (count - 1)));

    return values;
}

// Sums the Fourier transform directly at each exact frequency, so the points aren't tied to FFT
// bins; the cost is samples times frequencies. Without scaling, a lone sample of 1.0 reads 0 dB
// everywhere.
std::vector<juce::Point<double>> spectrumDb (const std::vector<float>& impulse, const std::vector<double>& frequencies)
{
    std::vector<juce::Point<double>> points;

    for (const auto hz : frequencies)
    {
        // The phase turn per sample, a quarter turn at 12000 Hz. Multiplying it up saves a sine
        // and cosine for every sample.
        const auto step = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / measuringRate);
        std::complex<double> turn (1.0, 0.0), sum (0.0, 0.0);

        for (const auto sample : impulse)
        {
            sum += (double) sample * turn;
            turn *= step;
        }

        points.emplace_back (hz, toDb (std::abs (sum), -200.0));
    }

    return points;
}

// Evaluates the transfer function on the unit circle, so the coefficients must be designed for
// measuringRate.
std::vector<juce::Point<double>> responseDb (const BiquadCoefficients& filter, const std::vector<double>& frequencies)
{
    std::vector<juce::Point<double>> points;

    for (const auto hz : frequencies)
    {
        const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / measuringRate);
        const auto z2 = z1 * z1;
        const auto numerator = (double) filter.b0 + (double) filter.b1 * z1 + (double) filter.b2 * z2;
        // The leading 1.0 means coefficients already divided by a0, with a1 and a2 signed as in
        // the denominator. At 0 Hz the gain is (b0 + b1 + b2) / (1 + a1 + a2).
        const auto denominator = 1.0 + (double) filter.a1 * z1 + (double) filter.a2 * z2;
        points.emplace_back (hz, toDb (std::abs (numerator / denominator), -200.0));
    }

    return points;
}

std::vector<juce::Point<double>> peakEnvelopeMs (const std::vector<float>& samples, double windowMs, double floorDb)
{
    return perWindow (samples, windowMs / 1000.0, [floorDb] (size_t start, const float* first, const float* last)
    {
        float peak = 0.0f;

        for (auto* sample = first; sample != last; ++sample)
            peak = std::max (peak, std::abs (*sample));

        return juce::Point<double> ((double) start * 1000.0 / measuringRate, toDb (peak, floorDb));
    });
}

std::vector<juce::Point<double>> levelEnvelopeSeconds (const std::vector<float>& samples, double windowSeconds, double floorDb)
{
    return perWindow (samples, windowSeconds, [floorDb] (size_t start, const float* first, const float* last)
    {
        // Summed in double so small squares aren't lost in a long window. A full-scale sine reads
        // about -3 dB, a constant 1.0 reads 0.
        double energy = 0.0;

        for (auto* sample = first; sample != last; ++sample)
            energy += (double) *sample * (double) *sample;

        return juce::Point<double> ((double) start / measuringRate, toDb (std::sqrt (energy / (double) (last - first)), floorDb));
    });
}

std::vector<std::vector<float>> spectrogram (const StereoSignal& signal, double lowest, double highest, int rows, double rangeDb)
{
    // Frames of 2048 samples overlap by three quarters, with bins 23.4 Hz apart. A signal shorter
    // than one frame yields no columns.
    constexpr int order = 11, size = 1 << order, hop = 512;
    juce::dsp::FFT fft (order);
    // The transform works in place and needs twice its size as room.
    std::vector<float> window ((size_t) size), frame ((size_t) size * 2);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) size, juce::dsp::WindowingFunction<float>::blackmanHarris, false);

    // A full-scale sine fills a bin with half the window's sum.
    double windowSum = 0.0;
    for (const auto w : window)
        windowSum += (double) w;
    const auto fullScale = windowSum / 2.0;

    const auto frequencies = logSpaced (lowest, highest, rows);
    std::vector<std::vector<float>> columns;

    for (size_t start = 0; start + size <= signal.size(); start += hop)
    {
        // Clears what the previous transform left in the second half; the loop below refills only
        // the first.
        std::fill (frame.begin(), frame.end(), 0.0f);

        for (size_t i = 0; i < (size_t) size; ++i)
            frame[i] = 0.5f * (signal.left[start + i] + signal.right[start + i]) * window[i];

        fft.performFrequencyOnlyForwardTransform (frame.data(), true);

        std::vector<float> column;

        for (const auto hz : frequencies)
        {
            // The nearest bin: 1000 Hz falls on 42.67 and takes 43. Low rows may share a bin, and
            // the limit is bin 1024, at 24 kHz.
            const auto bin = std::min ((size_t) std::lround (hz * size / measuringRate), (size_t) size / 2);
            const auto db = toDb ((double) frame[bin] / fullScale, -rangeDb);
            // With a rangeDb of 80, -20 dB becomes 0.75 and the floor becomes 0.
            column.push_back ((float) (1.0 + db / rangeDb));
        }

        columns.push_back (std::move (column));
    }

    return columns;
}

StereoSignal testPhrase()
{
    constexpr double noteSeconds = 0.5, tailSeconds = 1.5;
    constexpr double notes[] { 196.0, 246.94, 293.66, 392.0, 329.63, 261.63 };
    // Six notes of half a second and the tail make 4.5 seconds.
    const auto phraseLength = (size_t) (measuringRate * (noteSeconds * std::size (notes) + tailSeconds));
    StereoSignal phrase (phraseLength);
    // The fixed seed makes the noise repeatable; changing the order of the draws below changes the
    // phrase.
    juce::Random random (20261217);

    for (size_t n = 0; n < std::size (notes); ++n)
    {
        const auto noteStart = (size_t) (measuringRate * noteSeconds * (double) n);
        const auto hitStart = noteStart + (size_t) (measuringRate * noteSeconds / 2.0);

        // Each pluck stops where the next note starts, when its envelope has fallen to about 6%,
        // so plucks never overlap.
        for (size_t i = 0; i < (size_t) (measuringRate * noteSeconds); ++i)
        {
            const auto t = (double) i / measuringRate;
            double pluck = 0.0;

            for (int harmonic = 1; harmonic <= 6; ++harmonic)
                pluck += std::sin (juce::MathConstants<double>::twoPi * notes[n] * harmonic * t) * 0.22 / harmonic;

            const auto value = (float) (pluck * std::exp (-t / 0.18));
            phrase.left[noteStart + i] += value;
            phrase.right[noteStart + i] += value;
        }

        // The hit starts halfway through the note and lasts 40 ms, five decay times, so it ends
        // below 1% of its start.
        for (size_t i = 0; i < (size_t) (measuringRate * 0.04); ++i)
        {
            const auto decay = (float) std::exp (-(double) i / (measuringRate * 0.008));
            // Separate draws for left and right make the hit the only part that differs between
            // the channels.
            phrase.left[hitStart + i] += (random.nextFloat() * 2.0f - 1.0f) * 0.2f * decay;
            phrase.right[hitStart + i] += (random.nextFloat() * 2.0f - 1.0f) * 0.2f * decay;
        }
    }

    return phrase;
}
} // namespace lumenfold::pictures
