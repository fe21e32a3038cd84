#include "DemoPhrase.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumenfold::render
{
namespace
{
constexpr double beatsPerMinute = 96.0;
constexpr double secondsPerBeat = 60.0 / beatsPerMinute;
constexpr int beatsInPhrase = 12;
constexpr double ringOutSeconds = 1.0;

/** A small deterministic noise source, so the phrase is identical everywhere. */
class Noise
{
public:
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / (double) (1u << 23)) * 2.0f - 1.0f;
    }

private:
    std::uint32_t state = 0x1f2e3d4cu;
};

int toSample (double beats) { return (int) std::lround (beats * secondsPerBeat * demoSampleRate); }

/** Equal-power panning: the left and right gains for a position from -1 to 1. */
std::array<float, 2> panGains (float pan)
{
    const auto angle = (pan + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    return { std::cos (angle), std::sin (angle) };
}

/** A plucked string: a noise burst circulating in a damped delay loop. */
void addPluck (juce::AudioBuffer<float>& out, Noise& noise, int start, double frequency, float level, float pan)
{
    const auto period = juce::jmax (2, (int) std::lround (demoSampleRate / frequency));
    std::vector<float> loop ((size_t) period);

    for (auto& sample : loop)
        sample = noise.next();

    const auto length = juce::jmin (out.getNumSamples() - start, (int) (demoSampleRate * 2.5));
    const auto gains = panGains (pan);
    const auto leftGain = level * gains[0], rightGain = level * gains[1];
    auto* left = out.getWritePointer (0, start);
    auto* right = out.getWritePointer (1, start);
    float previous = 0.0f;
    size_t position = 0;

    for (int n = 0; n < length; ++n)
    {
        auto& cell = loop[position];
        const auto current = cell;
        cell = 0.996f * 0.5f * (current + previous);
        previous = current;
        position = position + 1 == loop.size() ? 0 : position + 1;

        left[n] += current * leftGain;
        right[n] += current * rightGain;
    }
}

/** A kick: a sine swept down from 120 Hz to 45 Hz under a short envelope. */
void addKick (juce::AudioBuffer<float>& out, int start, float level)
{
    const auto length = juce::jmin (out.getNumSamples() - start, (int) (demoSampleRate * 0.35));
    double phase = 0.0;

    for (int n = 0; n < length; ++n)
    {
        const auto t = n / demoSampleRate;
        phase += juce::MathConstants<double>::twoPi * (45.0 + 75.0 * std::exp (-t * 30.0)) / demoSampleRate;
        const auto value = (float) (std::sin (phase) * std::exp (-t * 9.0)) * level;

        for (int c = 0; c < out.getNumChannels(); ++c)
            out.addSample (c, start + n, value);
    }
}

/** A hat or a snare: noise with a fast decay, brightened by a first difference. */
void addHit (juce::AudioBuffer<float>& out, Noise& noise, int start, double decaySeconds, float level, float pan)
{
    const auto length = juce::jmin (out.getNumSamples() - start, (int) (demoSampleRate * decaySeconds * 6.0));
    const auto gains = panGains (pan);
    const auto fall = (float) std::exp (-1.0 / (decaySeconds * demoSampleRate));
    float envelope = level, previous = 0.0f;

    for (int n = 0; n < length; ++n)
    {
        const auto white = noise.next();
        const auto value = (white - previous) * 0.5f * envelope;
        envelope *= fall;
        previous = white;

        for (int c = 0; c < out.getNumChannels(); ++c)
            out.addSample (c, start + n, value * gains[(size_t) c]);
    }
}
} // namespace

juce::AudioBuffer<float> makeDemoPhrase()
{
    const auto length = toSample (beatsInPhrase) + (int) (ringOutSeconds * demoSampleRate);
    juce::AudioBuffer<float> phrase (2, length);
    phrase.clear();
    Noise noise;

    // A minor-pentatonic line in eighths, answered an octave up; MIDI note numbers.
    static constexpr int melody[] = { 57, 60, 64, 67, 69, 67, 64, 60, 62, 64, 67, 72,
                                      69, 67, 64, 62, 60, 64, 67, 69, 72, 76, 72, 69 };
    constexpr auto notes = (int) std::size (melody);

    for (int i = 0; i < notes; ++i)
    {
        const auto frequency = 440.0 * std::pow (2.0, (melody[i] - 69) / 12.0);
        const auto pan = (i % 4 - 1.5f) * 0.4f;
        addPluck (phrase, noise, toSample (i * 0.5), frequency, i % 4 == 0 ? 0.30f : 0.22f, pan);
    }

    for (int beat = 0; beat < beatsInPhrase; ++beat)
    {
        if (beat % 2 == 0)
            addKick (phrase, toSample (beat), 0.45f);
        else
            addHit (phrase, noise, toSample (beat), 0.06, 0.35f, 0.1f);

        addHit (phrase, noise, toSample (beat + 0.5), 0.015, 0.12f, beat % 2 == 0 ? -0.5f : 0.5f);
    }

    // Leave headroom for what the effect adds (resonant bands, echoes, reverb).
    constexpr float peakLevel = 0.4f;
    phrase.applyGain (peakLevel / phrase.getMagnitude (0, phrase.getNumSamples()));
    return phrase;
}
} // namespace lumenfold::render
