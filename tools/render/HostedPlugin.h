#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace lumenfold::render
{
/** The plug-in as a DAW sees it: a VST3 bundle loaded from disk through the framework's VST3
    host, reached only through the host interfaces. */
class HostedPlugin
{
public:
    /** Loads the first audio effect in the bundle (isRequested: one the user named); nullptr
        and a reason on failure. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, bool isRequested, double sampleRate, int blockSize,
                                               juce::String& error);

    ~HostedPlugin();

    juce::AudioPluginInstance& instance() { return *plugin; }

    /** A parameter by identifier (the plug-in derives its VST3 numbers from them), display name
        (any case) or VST3 number. Host bypass is not among them: see setBypass(). */
    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;

    bool setBypass (bool shouldBypass);

    /** The parameter table as --list prints it. */
    juce::String describeParameters() const;

    bool loadState (const juce::File& presetFile, juce::String& error);

    /** Chooses the quality ("standard", "high" or "high-for-renders") as a restored project
        names it: through the plug-in's own state. */
    bool setQuality (const juce::String& word, juce::String& error);
    juce::MemoryBlock saveState() const;

    /** Chooses the channel layout and prepares the plug-in for an offline render. */
    bool prepare (double sampleRate, int blockSize, int channels, juce::String& error);

    /** The plug-in's tail for its present settings, in seconds (call after prepare()). */
    double tailSeconds() const;

private:
    explicit HostedPlugin (std::unique_ptr<juce::AudioPluginInstance>);

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

/** The bundle named on the command line, else the one from this build, else the installed one
    (~/.vst3 on Linux, the shared VST3 folder on Windows). */
juce::File locatePluginBundle (const juce::File& requested);
} // namespace lumenfold::render
