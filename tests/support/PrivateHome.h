#pragma once

#include "ScratchFolder.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace lumenfold::test
{
/** A home folder of the test's own, for as long as this object lives: whatever the plug-in keeps
    for its user (presets, the editor's size) goes there, for this process and the programs it
    starts, and the tester's own stays untouched. */
class PrivateHome
{
public:
    PrivateHome() : previousHome (get ("HOME")), previousConfig (get ("XDG_CONFIG_HOME"))
    {
        setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~PrivateHome()
    {
        restore ("HOME", previousHome);
        restore ("XDG_CONFIG_HOME", previousConfig);
    }

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

    const juce::File& home() const noexcept { return scratch.get(); }
    juce::File userPresets() const { return home().getChildFile (".vst3/presets/quillmar/lumenfold"); }
    juce::File sizeSetting() const { return home().getChildFile (".config/quillmar/lumenfold/editor.settings"); }

private:
    static std::optional<std::string> get (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    ScratchFolder scratch { "lumenfold-home" };
    std::optional<std::string> previousHome, previousConfig;
};
} // namespace lumenfold::test
