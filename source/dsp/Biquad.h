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

/** A cascade of second-order sections run on up to two channels, each channel with its own
    coefficients. The two channels run side by side in the lanes of one vector register, and
    samples go through all sections one at a time, so the sections overlap in the processor's
    pipeline instead of waiting for each other. Lane arithmetic is ordinary float arithmetic,
    so the output is the same as section-by-section scalar filtering, to the last bit. */
template <size_t NumSections>
class StereoBiquadCascade
{
public:
    using Coefficients = std::array<BiquadCoefficients, NumSections>;

    void setCoefficients (int channel, const Coefficients& newCoefficients) noexcept
    {
        for (size_t section = 0; section < NumSections; ++section)
            setCoefficients (channel, section, newCoefficients[section]);
    }

    void setCoefficients (int channel, size_t section, const BiquadCoefficients& c) noexcept
    {
        auto& lanes = sections[section];
        const auto lane = (size_t) channel;
        lanes.b0[lane] = c.b0;
        lanes.b1[lane] = c.b1;
        lanes.b2[lane] = c.b2;
        lanes.a1[lane] = c.a1;
        lanes.a2[lane] = c.a2;
    }

    BiquadCoefficients getCoefficients (int channel, size_t section) const noexcept
    {
        const auto& lanes = sections[section];
        const auto lane = (size_t) channel;
        return { lanes.b0[lane], lanes.b1[lane], lanes.b2[lane], lanes.a1[lane], lanes.a2[lane] };
    }

    void reset() noexcept
    {
        for (auto& section : sections)
            section.s1 = section.s2 = Vector (0.0f);
    }

    /** Filters in place; right may be null for a single channel. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        alignas (16) float lanes[Vector::size()] {};

        for (int i = 0; i < numSamples; ++i)
        {
            lanes[0] = left[i];
            lanes[1] = right != nullptr ? right[i] : 0.0f;
            auto x = Vector::fromRawArray (lanes);

            for (auto& s : sections)
            {
                // The framework's transposed direct form II, operation for operation.
                const auto output = (x * s.b0) + s.s1;
                s.s1 = (x * s.b1) - (output * s.a1) + s.s2;
                s.s2 = (x * s.b2) - (output * s.a2);
                x = output;
            }

            x.copyToRawArray (lanes);
            left[i] = lanes[0];

            if (right != nullptr)
                right[i] = lanes[1];
        }
    }

    /** The framework snaps its filter states to zero at the end of every block it processes. */
    void snapToZero() noexcept
    {
        for (auto& section : sections)
            for (auto* state : { &section.s1, &section.s2 })
                for (size_t lane = 0; lane < Vector::size(); ++lane)
                {
                    float value = (*state)[lane];
                    juce::dsp::util::snapToZero (value);
                    (*state)[lane] = value;
                }
    }

private:
    using Vector = juce::dsp::SIMDRegister<float>;

    struct Section
    {
        Vector b0 { 0.0f }, b1 { 0.0f }, b2 { 0.0f }, a1 { 0.0f }, a2 { 0.0f };
        Vector s1 { 0.0f }, s2 { 0.0f };
    };

    std::array<Section, NumSections> sections;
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

    BiquadCoefficients getCoefficients() const noexcept { return cascade.getCoefficients (0, 0); }

    void reset() noexcept                                            { cascade.reset(); }
    void process (float* left, float* right, int numSamples) noexcept { cascade.process (left, right, numSamples); }
    void snapToZero() noexcept                                       { cascade.snapToZero(); }

private:
    StereoBiquadCascade<1> cascade;
};
} // namespace lumenfold
