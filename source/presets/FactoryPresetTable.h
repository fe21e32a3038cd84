#pragma once

#include "plugin/Parameters.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace lumenfold::presets
{
/** One row of the factory preset table (resources/presets/factory-presets.tsv, also compiled
    into the plug-in). */
struct FactoryPreset
{
    juce::String name, sound;
    EngineParameters values;
};

/** Reads the table's text: a header naming the two text columns and then every parameter by its
    identifier, in the plug-in's order, then a row per preset. An empty result and an error (which
    starts with `where`) for anything else. */
inline std::vector<FactoryPreset> readFactoryPresets (const juce::String& tableText, const juce::String& where, juce::String& error)
{
    juce::StringArray lines;
    lines.addLines (tableText);
    lines.removeEmptyStrings();

    juce::StringArray expectedHeader { "name", "sound" };
    for (const auto& definition : parameterTable)
        expectedHeader.add (definition.id);

    if (lines.isEmpty() || juce::StringArray::fromTokens (lines[0], "\t", {}) != expectedHeader)
    {
        error = where + ": the header must be " + expectedHeader.joinIntoString (" ");
        return {};
    }

    std::vector<FactoryPreset> presets;

    for (int row = 1; row < lines.size(); ++row)
    {
        const auto cells = juce::StringArray::fromTokens (lines[row], "\t", {});

        if (cells.size() != expectedHeader.size() || cells[0].trim().isEmpty())
        {
            error = where + ": row " + juce::String (row + 1) + " does not fill every column";
            return {};
        }

        FactoryPreset preset { cells[0].trim(), cells[1].trim(), {} };

        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            const auto text = cells[(int) i + 2].trim();
            const auto value = text.getFloatValue();

            if (! text.containsOnly ("0123456789.") || value < 0.0f || value > 1.0f)
            {
                error = where + ": " + preset.name + ": '" + text + "' is not a value from 0 to 1";
                return {};
            }

            preset.values.*(parameterTable[i].setting) = value;
        }

        presets.push_back (preset);
    }

    return presets;
}

inline std::vector<FactoryPreset> readFactoryPresets (const juce::File& table, juce::String& error)
{
    return readFactoryPresets (table.loadFileAsString(), table.getFullPathName(), error);
}
} // namespace lumenfold::presets
