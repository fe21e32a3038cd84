#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace lumenfold::render
{
/** One --set: a parameter named by identifier, display name or VST3 number, and its value. */
struct ParameterSetting
{
    juce::String key;
    float value = 0.0f;
};

/** One --move: a parameter, named as for --set, moving in a straight line from one value to
    another over the input's length. */
struct ParameterMove
{
    juce::String key;
    float from = 0.0f, to = 0.0f;
};

enum class SampleFormat { int24, float32 };

/** Everything the command line asks for, checked for form (not yet against files or the plug-in). */
struct RenderOptions
{
    juce::File input;           // empty: render the demo phrase
    juce::File output;          // empty: no render
    juce::File plugin;          // empty: the default search
    juce::File loadState, saveState, screenshot;
    juce::String preset;        // empty: none
    juce::String quality;       // empty: as the plug-in (or the loaded state) has it
    std::vector<ParameterSetting> settings;
    std::vector<ParameterMove> moves;
    SampleFormat format = SampleFormat::int24;
    int blockSize = 512;
    std::optional<double> tailSeconds;  // empty: what the plug-in reports
    bool bypass = false;
    bool edit = false;
    bool list = false;
    bool listPresets = false;
    bool quiet = false;
    bool help = false;

    /** Whether anything asked for needs the plug-in loaded (listing presets does not). */
    bool needsThePlugin() const
    {
        return output != juce::File() || list || edit || saveState != juce::File() || screenshot != juce::File();
    }
};

/** The parsed options, or the one line that says what is wrong with the command line. */
struct ParseResult
{
    RenderOptions options;
    juce::String error;
};

ParseResult parseCommandLine (const juce::StringArray& arguments);

juce::String helpText();
} // namespace lumenfold::render
