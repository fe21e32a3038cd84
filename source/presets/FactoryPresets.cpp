#include "FactoryPresets.h"

#include "BinaryData.h"

namespace lumenfold::presets
{
const std::vector<FactoryPreset>& factoryPresets()
{
    // The table is the build's own; a test reads it with the same reader and the build writes the
    // LV2 and VST3 preset files from it, so a row that does not read fails there first.
    static const auto presets = []
    {
        juce::String error;
        return readFactoryPresets (juce::String::fromUTF8 (BinaryData::factorypresets_tsv, BinaryData::factorypresets_tsvSize),
                                   "factory-presets.tsv", error);
    }();

    return presets;
}
} // namespace lumenfold::presets
