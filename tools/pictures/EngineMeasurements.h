#pragma once

#include "Engine.h"
#include "dsp/Biquad.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace lumenfold::pictures
{
/** Every measurement runs at this rate. */
constexpr double measuringRate = 48000.0;

struct StereoSignal
{
    std::vector<float> left, right;

    explicit StereoSignal (size_t length = 0) : left (length, 0.0f), right (length, 0.0f) {}
    size_t size() const { return left.size(); }
};

/** The input through a freshly prepared engine with the given settings, block by block, as a
    host runs it. */
StereoSignal throughEngine (const EngineParameters& settings, StereoSignal signal, Quality quality = Quality::standard);

/** The engine's answer to a single sample of the given height on both channels. */
StereoSignal impulseResponse (const EngineParameters& settings, size_t length, float height = 1.0f);

/** count frequencies spaced evenly on a logarithmic scale, from and to included. */
std::vector<double> logSpaced (double from, double to, int count);

/** The level of an impulse response's spectrum at each frequency, in dB. */
std::vector<juce::Point<double>> spectrumDb (const std::vector<float>& impulse, const std::vector<double>& frequencies);

/** A filter section's gain at each frequency, in dB, from its coefficients. */
std::vector<juce::Point<double>> responseDb (const BiquadCoefficients& filter, const std::vector<double>& frequencies);

/** The loudest sample in each window, in dB against full scale, at the window's start in
    milliseconds (floored at floorDb). */
std::vector<juce::Point<double>> peakEnvelopeMs (const std::vector<float>& samples, double windowMs, double floorDb);

/** The level (RMS) in each window, in dB against full scale, at the window's start in seconds. */
std::vector<juce::Point<double>> levelEnvelopeSeconds (const std::vector<float>& samples, double windowSeconds, double floorDb);

/** Short-time spectra of the channels' mid signal: one column per hop, rows spaced
    logarithmically from lowest to highest, each value from 0 (rangeDb down or below) to 1
    (full scale). */
std::vector<std::vector<float>> spectrogram (const StereoSignal& signal, double lowest, double highest, int rows, double rangeDb);

/** A short phrase to show what a preset does: plucked notes with their overtones, a soft hit
    between them, then silence for the tails. Made in code, the same on every run. */
StereoSignal testPhrase();
} // namespace lumenfold::pictures
