/*  Writes the factory presets into the LV2 bundle: a description per preset, holding the
    parameters' port values and the plug-in's state exactly as its LV2 module stores it, and the
    lines that list them in the bundle's manifest (appended by the build).

    usage: lumenfold-lv2-presets TABLE.tsv BUNDLE PLUGIN_URI MANIFEST_LINES.ttl */

#include "presets/FactoryPresetTable.h"
#include "plugin/PluginProcessor.h"

#include <cstdio>

namespace
{
juce::String slugOf (const juce::String& name)
{
    return name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 ").trim().replaceCharacter (' ', '-');
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** The preset's port values and the state the plug-in's LV2 module would store for them. */
juce::String portsAndState (const lumenfold::EngineParameters& values, const juce::String& pluginUri)
{
    OrvanelAudioProcessor processor;
    juce::String text;

    for (const auto& definition : lumenfold::parameterTable)
    {
        auto* parameter = processor.valueTreeState.getParameter (definition.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (values.*(definition.setting)));

        // The value as the parameter keeps it, which is what the port then reads.
        text << "\tlv2:port [\n\t\tlv2:symbol \"" << definition.id << "\" ;\n\t\tpset:value "
             << juce::String (processor.valueTreeState.getRawParameterValue (definition.id)->load(), 6) << "\n\t] ;\n";
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    text << "\tstate:state [\n\t\t<" << pluginUri << ":StateString> " << quoted (state.toBase64Encoding()) << "\n\t] .\n";
    return text;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: lumenfold-lv2-presets TABLE.tsv BUNDLE PLUGIN_URI MANIFEST_LINES.ttl\n");
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File table (argv[1]), bundle (argv[2]), manifestLines (argv[4]);
    const juce::String pluginUri (argv[3]);

    juce::String error;
    const auto presets = lumenfold::presets::readFactoryPresets (table, error);

    if (presets.empty())
    {
        std::fprintf (stderr, "lumenfold-lv2-presets: %s\n", error.isNotEmpty() ? error.toRawUTF8() : "no presets");
        return 1;
    }

    const juce::String prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    const auto folder = bundle.getChildFile ("presets");
    folder.deleteRecursively();
    folder.createDirectory();
    juce::String manifest;

    for (const auto& preset : presets)
    {
        const auto slug = slugOf (preset.name);
        const auto uri = "<" + pluginUri + "/presets/" + slug + ">";
        const auto heading = uri + "\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri + "> ;\n\trdfs:label "
                           + quoted (preset.name) + " ;\n";

        const auto description = prefixes + heading + "\trdfs:comment " + quoted (preset.sound) + " ;\n"
                               + portsAndState (preset.values, pluginUri);

        if (! folder.getChildFile (slug + ".ttl").replaceWithText (description, false, false, "\n"))
        {
            std::fprintf (stderr, "lumenfold-lv2-presets: cannot write into %s\n", folder.getFullPathName().toRawUTF8());
            return 1;
        }

        manifest << heading << "\trdfs:seeAlso <presets/" << slug << ".ttl> .\n\n";
    }

    if (! manifestLines.replaceWithText (manifest, false, false, "\n"))
    {
        std::fprintf (stderr, "lumenfold-lv2-presets: cannot write %s\n", manifestLines.getFullPathName().toRawUTF8());
        return 1;
    }

    return 0;
}
