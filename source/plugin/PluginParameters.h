#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace lumenfold
{
/** One host parameter: the framework's float parameter from 0 to 1 in steps of 0.01, which
    takes a value that is not a number as no change at all. Every road a value can take in (host
    automation, the edit controller, a port, a restored state or preset, the editor) ends in the
    same conversion from the normalised value, so that is where the rule is applied; infinities
    are held to the range, as every other value outside it. */
class PluginParameter final : public juce::AudioParameterFloat
{
public:
    explicit PluginParameter (const ParameterDefinition& definition)
        : juce::AudioParameterFloat (juce::ParameterID { definition.id, parameterVersionHint }, definition.name,
                                     rangeKeepingTheValueOf (*this), definition.defaultValue())
    {
    }

private:
    // The range the plain constructor gives, with the same arithmetic (start + span * proportion
    // is the proportion itself for 0 to 1), so every finite value lands where it always did.
    static juce::NormalisableRange<float> rangeKeepingTheValueOf (const PluginParameter& parameter)
    {
        juce::NormalisableRange<float> range {
            0.0f, 1.0f,
            [&parameter] (float start, float end, float proportion)
            {
                return acceptedSettingValue (start + (end - start) * proportion, parameter.get());
            },
            [] (float start, float end, float value) { return (value - start) / (end - start); }
        };
        range.interval = 0.01f;
        return range;
    }
};

/** The ten host parameters, each added to the layout as it is made and kept as a typed
    reference, so their values are read without looking anything up. */
class PluginParameters
{
public:
    explicit PluginParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    {
        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            auto parameter = std::make_unique<PluginParameter> (parameterTable[i]);
            parameters[i] = parameter.get();
            layout.add (std::move (parameter));
            // The number the framework's VST3 client gives the parameter: its identifier's hash,
            // kept positive.
            vst3Numbers[i] = (std::uint32_t) juce::String (parameterTable[i].id).hashCode() & 0x7fffffffu;
        }
    }

    /** Into values: the normalised value given for the parameter of this VST3 number, as the
        parameter holds it once set. Any other number changes nothing. */
    void takeChange (std::uint32_t vst3Number, float normalised, EngineParameters& values) const noexcept
    {
        if (const auto i = indexOf (vst3Number); i < parameterTable.size())
            values.*(parameterTable[i].setting) = parameters[i]->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
    }

    /** Into values: from's value for the parameter of this VST3 number. */
    void keepValue (std::uint32_t vst3Number, const EngineParameters& from, EngineParameters& values) const noexcept
    {
        if (const auto i = indexOf (vst3Number); i < parameterTable.size())
            values.*(parameterTable[i].setting) = from.*(parameterTable[i].setting);
    }

    /** Every value as it stands now; safe on any thread. */
    EngineParameters current() const noexcept
    {
        EngineParameters values;

        for (size_t i = 0; i < parameterTable.size(); ++i)
            values.*(parameterTable[i].setting) = parameters[i]->get();

        return values;
    }

    /** The values as the parameters would hold them once set: through each parameter's
        conversion, onto its grid of 0.01. */
    EngineParameters asHeld (const EngineParameters& values) const noexcept
    {
        auto held = values;

        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            auto& value = held.*(parameterTable[i].setting);
            value = parameters[i]->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameters[i]->convertTo0to1 (value)));
        }

        return held;
    }

    /** Sets every parameter as one edit the host records: every gesture begins, every value is
        set, every gesture ends. */
    void setAsOneEdit (const EngineParameters& values)
    {
        for (auto* parameter : parameters)
            parameter->beginChangeGesture();

        for (size_t i = 0; i < parameterTable.size(); ++i)
            parameters[i]->setValueNotifyingHost (parameters[i]->convertTo0to1 (values.*(parameterTable[i].setting)));

        for (auto* parameter : parameters)
            parameter->endChangeGesture();
    }

private:
    size_t indexOf (std::uint32_t vst3Number) const noexcept
    {
        return (size_t) (std::find (vst3Numbers.begin(), vst3Numbers.end(), vst3Number) - vst3Numbers.begin());
    }

    std::array<juce::AudioParameterFloat*, parameterTable.size()> parameters {};
    std::array<std::uint32_t, parameterTable.size()> vst3Numbers {};
};
} // namespace lumenfold
