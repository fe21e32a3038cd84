#pragma once

/*  The editor: the window with its background, title, credit and ten knobs, their looks, the
    menu behind the background (presets, the editor's size) and the size setting. It uses the
    plug-in shell (plugin/), the presets (presets/) and the engine's parameter types; nothing
    outside it uses it but the shell's createPluginEditor(), which it defines. */

#include "CustomLookAndFeel.h"
#include "EditorMenu.h"
#include "EditorSizeSetting.h"
#include "ParameterKnob.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <utility>

class OrvanelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::ChangeListener
{
public:
    explicit OrvanelAudioProcessorEditor (OrvanelAudioProcessor& p);
    ~OrvanelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The host's display scale, which replaces the editor's own 0.5; the size the user chose
        in the menu applies on top of either. */
    void setScaleFactor (float newScale) override;

    /** A right-click on the background (the ground, the title, the credit or a caption) opens
        the menu; a click on a knob stays the knob's. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** Shift+F10 opens the menu (passed on from the focused knob). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** So does the context-menu key, which the framework reports only as a key going down. */
    bool keyStateChanged (bool isKeyDown) override;

    /** The size the user chose, as a percentage; a new one is applied and remembered. */
    int getSizePercentage() const noexcept { return sizePercentage; }
    void setSizePercentage (int percentage);

    lumenfold::EditorMenu& getMenu() noexcept { return menu; }

    /** One knob with its caption, bound to one parameter. */
    struct Control
    {
        Control (juce::AudioProcessorValueTreeState& state, const char* parameterId)
            : knob (*state.getParameter (parameterId)),
              attachment (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, knob))
        {
        }

        juce::Label caption;
        lumenfold::ParameterKnob knob;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    /** Where the knob and caption of a row of the parameter table go and how they look. */
    struct ControlLayout
    {
        juce::Rectangle<int> knobBounds, captionBounds;
        bool centre;
    };

    static const std::array<ControlLayout, lumenfold::parameterTable.size()> controlLayouts;

private:
    OrvanelAudioProcessor& processorRef;

    CustomLookAndFeel knobLookAndFeel;
    CustomLookAndFeel centreLookAndFeel;
    CustomLookAndFeel2 titleLookAndFeel;

    juce::Label titleLabel;
    juce::Label creditLabel;

    juce::Image backgroundImage;

    /** One control per row of the parameter table, in its order. */
    template <size_t... rows>
    static std::array<Control, sizeof... (rows)> makeControls (juce::AudioProcessorValueTreeState& state, std::index_sequence<rows...>)
    {
        return {{ Control (state, lumenfold::parameterTable[rows].id)... }};
    }

    std::array<Control, lumenfold::parameterTable.size()> controls =
        makeControls (processorRef.valueTreeState, std::make_index_sequence<lumenfold::parameterTable.size()>());

    void showMenuFromKeyboard();
    void applyScale();

    lumenfold::EditorSizeSetting sizeSetting;
    int sizePercentage = sizeSetting.load();
    float hostScale = 0.5f;
    bool contextMenuKeyDown = false;
    lumenfold::EditorMenu menu { processorRef, { [this] { return sizePercentage; },
                                                 [this] (int percentage) { setSizePercentage (percentage); } } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelAudioProcessorEditor)
};
