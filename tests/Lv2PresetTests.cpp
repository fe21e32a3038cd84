/*  The factory presets in the LV2 bundle: each holds its values as port values, and the plug-in's
    state for exactly those values in the form the LV2 module itself stores and restores. */

#include "presets/FactoryPresetTable.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
/** The text between the quotes that follow the key, or an empty text. */
juce::String quotedAfter (const juce::String& text, const juce::String& key)
{
    return text.fromFirstOccurrenceOf (key, false, false).fromFirstOccurrenceOf ("\"", false, false)
               .upToFirstOccurrenceOf ("\"", false, false);
}

TEST (Lv2FactoryPresets, EachRestoresExactlyItsValues)
{
    juce::String error;
    const auto presets = lumenfold::presets::readFactoryPresets (juce::File (LUMENFOLD_PRESET_TABLE), error);
    ASSERT_GE (presets.size(), 12u) << error;

    const juce::File bundle (LUMENFOLD_LV2_BUNDLE);
    const auto files = bundle.getChildFile ("presets").findChildFiles (juce::File::findFiles, false, "*.ttl");
    ASSERT_EQ ((size_t) files.size(), presets.size());

    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();

    for (const auto& preset : presets)
    {
        SCOPED_TRACE (preset.name);
        const auto label = "rdfs:label \"" + preset.name + "\"";
        EXPECT_TRUE (manifest.contains (label)) << "listed in the manifest";

        const auto file = std::find_if (files.begin(), files.end(),
                                        [&] (const juce::File& f) { return f.loadFileAsString().contains (label); });
        ASSERT_NE (file, files.end());
        const auto description = file->loadFileAsString();
        EXPECT_EQ (quotedAfter (description, "rdfs:comment"), preset.sound);

        // The port values, which hosts show and set from the preset.
        for (const auto& definition : lumenfold::parameterTable)
        {
            const auto port = description.fromFirstOccurrenceOf ("lv2:symbol \"" + juce::String (definition.id) + "\" ;", false, false);
            const auto text = port.fromFirstOccurrenceOf ("pset:value", false, false).trimStart().upToFirstOccurrenceOf ("\n", false, false);
            ASSERT_TRUE (port.isNotEmpty() && text.isNotEmpty()) << definition.id;
            EXPECT_NEAR (text.getFloatValue(), preset.values.*(definition.setting), 1.0e-6f) << definition.id;
        }

        juce::MemoryBlock state;
        ASSERT_TRUE (state.fromBase64Encoding (quotedAfter (description, ":StateString>")));

        // Restored over values that differ from every preset's.
        OrvanelAudioProcessor processor;
        for (const auto& definition : lumenfold::parameterTable)
            processor.valueTreeState.getParameter (definition.id)->setValueNotifyingHost (0.123f);

        processor.setStateInformation (state.getData(), (int) state.getSize());

        for (const auto& definition : lumenfold::parameterTable)
        {
            auto* parameter = processor.valueTreeState.getParameter (definition.id);
            const auto value = preset.values.*(definition.setting);
            EXPECT_EQ (processor.valueTreeState.getRawParameterValue (definition.id)->load(),
                       parameter->convertFrom0to1 (parameter->convertTo0to1 (value)))
                << definition.id;
        }
    }
}
} // namespace
