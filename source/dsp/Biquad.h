#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace lumenfold
{
/** Second-order coefficients normalised by a0, in the order the framework's IIR filter keeps
    them: b0, b1, b2, a1, a2. */
struct BiquadCoefficients
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    /** Normalises raw { b0, b1, b2, a0, a1, a2 } exactly as the framework's coefficient sets do. */
    static BiquadCoefficients fromRaw (const std::array<float, 6>& raw) noexcept
    {
        const auto a0 = raw[3];
        const auto a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
        return { raw[0] * a0Inv, raw[1] * a0Inv, raw[2] * a0Inv, raw[4] * a0Inv, raw[5] * a0Inv };
    }

    static BiquadCoefficients peak (double sampleRate, float frequency, float q, float gainFactor) noexcept
    {
        return fromRaw (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (sampleRate, frequency, q, gainFactor));
    }

    static BiquadCoefficients bandPass (double sampleRate, float frequency, float q) noexcept
    {
        return fromRaw (juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (sampleRate, frequency, q));
    }
};

/** The state of one transposed-direct-form-II section for one channel. */
struct BiquadState
{
    float s1 = 0.0f, s2 = 0.0f;

    /** One sample, with the same operations in the same order as the framework's IIR filter,
        so the output is identical to the last bit. */
    inline float process (const BiquadCoefficients& c, float input) noexcept
    {
        const auto output = (input * c.b0) + s1;
        s1 = (input * c.b1) - (output * c.a1) + s2;
        s2 = (input * c.b2) - (output * c.a2);
        return output;
    }

    /** The framework snaps its filter states to zero at the end of every block it processes. */
    void snapToZero() noexcept
    {
        juce::dsp::util::snapToZero (s1);
        juce::dsp::util::snapToZero (s2);
    }
};

/** A cascade of second-order sections run on up to two channels, each channel with its own
    coefficients. Samples go through all sections one at a time, so the sections of a cascade
    overlap in the processor's pipeline instead of waiting for each other. */
template <size_t NumSections>
class StereoBiquadCascade
{
public:
    using Coefficients = std::array<BiquadCoefficients, NumSections>;

    void setCoefficients (int channel, const Coefficients& newCoefficients) noexcept
    {
        coefficients[(size_t) channel] = newCoefficients;
    }

    void setCoefficients (int channel, size_t section, const BiquadCoefficients& c) noexcept
    {
        coefficients[(size_t) channel][section] = c;
    }

    const BiquadCoefficients& getCoefficients (int channel, size_t section) const noexcept
    {
        return coefficients[(size_t) channel][section];
    }

    void reset() noexcept { states = {}; }

    /** Filters in place; right may be null for a single channel. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        if (right == nullptr)
        {
            processChannel (0, left, numSamples);
            return;
        }

        auto& cl = coefficients[0];
        auto& cr = coefficients[1];
        auto& sl = states[0];
        auto& sr = states[1];

        for (int i = 0; i < numSamples; ++i)
        {
            auto l = left[i];
            auto r = right[i];

            for (size_t s = 0; s < NumSections; ++s)
            {
                l = sl[s].process (cl[s], l);
                r = sr[s].process (cr[s], r);
            }

            left[i] = l;
            right[i] = r;
        }
    }

    void snapToZero() noexcept
    {
        for (auto& channel : states)
            for (auto& state : channel)
                state.snapToZero();
    }

private:
    void processChannel (int channel, float* samples, int numSamples) noexcept
    {
        auto& c = coefficients[(size_t) channel];
        auto& st = states[(size_t) channel];

        for (int i = 0; i < numSamples; ++i)
        {
            auto x = samples[i];

            for (size_t s = 0; s < NumSections; ++s)
                x = st[s].process (c[s], x);

            samples[i] = x;
        }
    }

    std::array<Coefficients, 2> coefficients {};
    std::array<std::array<BiquadState, NumSections>, 2> states {};
};

/** A single band-pass section shared by both channels. */
class ToneFilter
{
public:
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        cascade.setCoefficients (0, 0, c);
        cascade.setCoefficients (1, 0, c);
    }

    const BiquadCoefficients& getCoefficients() const noexcept { return cascade.getCoefficients (0, 0); }

    void reset() noexcept                                            { cascade.reset(); }
    void process (float* left, float* right, int numSamples) noexcept { cascade.process (left, right, numSamples); }
    void snapToZero() noexcept                                       { cascade.snapToZero(); }

private:
    StereoBiquadCascade<1> cascade;
};
} // namespace lumenfold
