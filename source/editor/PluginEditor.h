#pragma once

/*  The editor: the window with its background, title, credit and ten knobs, their looks, the
    menu behind the background (presets, the editor's size) and the size setting. It uses the
    plug-in shell (plugin/), the presets (presets/) and the engine's parameter types; nothing
    outside it uses it but the shell's createPluginEditor(), which it defines. */

#include "CustomLookAndFeel.h"
#include "EditorMenu.h"
#include "EditorSizeSetting.h"
#include "EditorSizes.h"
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

    /** The size the user chose, as a percentage; a new one is remembered, and applied where
        the host can follow it (else the next time the editor opens). */
    int getSizePercentage() const noexcept { return sizePercentage; }
    void setSizePercentage (int percentage);

    /** The size shown: the one chosen, or the largest that fits the screen when it does not. */
    int getShownPercentage() const noexcept { return shownPercentage; }

    /** Whether the editor at that size fits the screen it is on (the main one until it is shown). */
    bool fitsTheScreen (int percentage) const;

    /** On a screen at last (or another one): a size that does not fit gives way to one that does. */
    void parentHierarchyChanged() override;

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
    lumenfold::KeyboardFocusMark focusMark;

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

    juce::Rectangle<int> usableScreenArea() const;
    float sideAtFullSize() const noexcept { return 800.0f * hostScale; }   // on the screen, at 100 %
    int largestFittingPercentage() const;

    lumenfold::EditorSizeSetting sizeSetting;
    int sizePercentage = sizeSetting.load();
    int shownPercentage = sizePercentage;
    const bool hostFollowsNewSizes = lumenfold::HostResizing::followsEditorsMadeNow();
    float hostScale = 0.5f;
    bool contextMenuKeyDown = false;
    lumenfold::EditorMenu menu { processorRef, { [this] { return hostFollowsNewSizes ? shownPercentage : sizePercentage; },
                                                 [this] (int percentage) { setSizePercentage (percentage); },
                                                 [this] (int percentage) { return fitsTheScreen (percentage); },
                                                 [this] { return hostFollowsNewSizes; } } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelAudioProcessorEditor)
};
