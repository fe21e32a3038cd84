#pragma once

#include "editor/PluginEditor.h"
#include "PrivateHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

namespace lumenfold::test
{
/** The editor's parts as a user meets them: a knob by the title a screen reader gives it, a
    label by its text. Null when there is no such part. */
template <typename Part>
Part* findChild (juce::Component& editor, std::function<bool (Part&)> matches)
{
    for (auto* child : editor.getChildren())
        if (auto* part = dynamic_cast<Part*> (child); part != nullptr && matches (*part))
            return part;

    return nullptr;
}

inline juce::Slider* findKnob (juce::Component& editor, const juce::String& title)
{
    return findChild<juce::Slider> (editor, [&] (juce::Slider& knob) { return knob.getTitle() == title; });
}

inline juce::Label* findLabel (juce::Component& editor, const juce::String& text)
{
    return findChild<juce::Label> (editor, [&] (juce::Label& label) { return label.getText() == text; });
}

/** A processor with its editor open, for a user of the test's own (the editor's size they
    chose and their presets). */
class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        editor.reset (dynamic_cast<OrvanelAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    /** What a window's paint does; the first one lays the editor out. */
    void paint() { editor->createComponentSnapshot (editor->getLocalBounds()); }

    PrivateHome user;
    OrvanelAudioProcessor processor;
    std::unique_ptr<OrvanelAudioProcessorEditor> editor;
};
} // namespace lumenfold::test
