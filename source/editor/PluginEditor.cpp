#include "PluginEditor.h"

#include "BinaryData.h"

// Row by row as the parameter table (lumenfold::parameterTable), which gives each knob its
// parameter and its caption.
const std::array<OrvanelAudioProcessorEditor::ControlLayout, lumenfold::parameterTable.size()>
    OrvanelAudioProcessorEditor::controlLayouts {{
        { { 360, 330, 180, 180 }, { 390, 480, 160, 60 }, true  },   // impression
        { { 474, 660, 80, 80 },   { 424, 720, 200, 60 }, false },   // impression tone
        { { 640, 120, 120, 120 }, { 664, 220, 140, 60 }, false },   // shine
        { { 680, 320, 80, 80 },   { 660, 380, 160, 60 }, false },   // shine tone
        { { 60, 240, 120, 120 },  { 80, 340, 120, 60 },  false },   // scatter
        { { 60, 60, 120, 120 },   { 70, 160, 120, 60 },  false },   // shimmer
        { { 650, 450, 80, 80 },   { 610, 510, 160, 60 }, false },   // shimmer tone
        { { 60, 420, 120, 120 },  { 78, 520, 120, 60 },  false },   // shadow
        { { 590, 576, 80, 80 },   { 564, 636, 160, 60 }, false },   // shadow tone
        { { 60, 600, 120, 120 },  { 84, 700, 120, 60 },  false },   // decay
    }};

namespace
{
const juce::Rectangle<int> titleBounds { 440, 10, 360, 80 };
const juce::Rectangle<int> creditBounds { 560, 60, 360, 60 };

// The context-menu key, as the framework's key-state query names it: the platform's key code
// with the flag it gives keys beyond the character set (the function keys carry it too).
#if JUCE_WINDOWS
constexpr int contextMenuKeyCode = 0x5d;   // VK_APPS
#else
constexpr int contextMenuKeyCode = 0x67;   // XK_Menu, less its 0xff00
#endif
const int contextMenuKey = (juce::KeyPress::F1Key & ~0xff) | contextMenuKeyCode;

// The order in which paint lays out and skins the rows (zero-based row indices).
constexpr size_t layoutOrder[] { 0, 1, 6, 8, 2, 3, 5, 7, 4, 9 };
constexpr size_t knobSkinOrder[] { 2, 3, 1, 4, 5, 6, 8, 7, 9 };
constexpr size_t captionSkinOrder[] { 2, 3, 1, 6, 4, 5, 8, 7, 9 };
} // namespace

OrvanelAudioProcessorEditor::OrvanelAudioProcessorEditor (OrvanelAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setScaleFactor (0.5f);
    processorRef.addChangeListener (this);

    backgroundImage = juce::ImageFileFormat::loadFrom (BinaryData::bgog_png, (size_t) BinaryData::bgog_pngSize)
                          .rescaled (800, 800);

    addAndMakeVisible (titleLabel);
    titleLabel.setText ("lumenfold", juce::dontSendNotification);
    addAndMakeVisible (creditLabel);
    creditLabel.setText ("by quillmar", juce::dontSendNotification);

    for (size_t row = 0; row < controls.size(); ++row)
    {
        auto& control = controls[row];
        control.knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        control.knob.setRotaryParameters (juce::MathConstants<float>::pi, 3.0f * juce::MathConstants<float>::pi, true);
        addAndMakeVisible (control.knob);
        addAndMakeVisible (control.caption);

        // The knob carries its caption for screen readers, so the caption itself is not read
        // out a second time; Tab goes from knob to knob in the parameters' order.
        const auto* caption = lumenfold::parameterTable[row].name;
        control.caption.setText (caption, juce::dontSendNotification);
        control.caption.setAccessible (false);
        control.knob.setTitle (caption);
        control.knob.setExplicitFocusOrder ((int) row + 1);

        // A knob follows its parameter on the message thread, whichever thread moved it; that
        // is when changes made on other threads are told to the change listeners.
        control.knob.onValueChange = [this] { processorRef.deliverPendingChangeMessage(); };
        control.caption.addMouseListener (this, false);
    }

    juce::Array<juce::Component*> knobs;
    for (auto& control : controls)
    {
        control.knob.showFocusWith (focusMark);
        knobs.add (&control.knob);
    }
    focusMark.listenTo (*this, knobs);

    titleLabel.addMouseListener (this, false);
    creditLabel.addMouseListener (this, false);
    setDescription ("Right-click the background, or press Shift+F10, for presets and size");

    centreLookAndFeel.inverted = true;
    setSize (800, 800);
}

OrvanelAudioProcessorEditor::~OrvanelAudioProcessorEditor()
{
    focusMark.stopListening();
    processorRef.removeChangeListener (this);
}

void OrvanelAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    // Layout and skins are applied here, on every paint; unchanged values cost nothing.
    titleLabel.setBounds (titleBounds);
    creditLabel.setBounds (creditBounds);

    for (auto row : layoutOrder)
    {
        auto& control = controls[row];
        control.knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        control.knob.setBounds (controlLayouts[row].knobBounds);
        control.caption.setBounds (controlLayouts[row].captionBounds);
    }

    controls[0].knob.setLookAndFeel (&centreLookAndFeel);
    for (auto row : knobSkinOrder)
        controls[row].knob.setLookAndFeel (&knobLookAndFeel);

    titleLabel.setLookAndFeel (&titleLookAndFeel);
    creditLabel.setLookAndFeel (&knobLookAndFeel);

    controls[0].caption.setLookAndFeel (&centreLookAndFeel);
    for (auto row : captionSkinOrder)
        controls[row].caption.setLookAndFeel (&knobLookAndFeel);
}

void OrvanelAudioProcessorEditor::resized() {}

void OrvanelAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) {}

void OrvanelAudioProcessorEditor::setScaleFactor (float newScale)
{
    hostScale = newScale;
    applyScale();
}

void OrvanelAudioProcessorEditor::setSizePercentage (int percentage)
{
    if (! lumenfold::EditorSizeSetting::isOffered (percentage))
        return;

    sizePercentage = percentage;
    sizeSetting.save (percentage);

    // A host that cannot follow a new size would cut the editor, or leave it in a corner.
    if (hostFollowsNewSizes)
        applyScale();
}

bool OrvanelAudioProcessorEditor::fitsTheScreen (int percentage) const
{
    return lumenfold::EditorSizes::fits (percentage, sideAtFullSize(), usableScreenArea());
}

int OrvanelAudioProcessorEditor::largestFittingPercentage() const
{
    return lumenfold::EditorSizes::largestFitting (sizePercentage, sideAtFullSize(), usableScreenArea());
}

juce::Rectangle<int> OrvanelAudioProcessorEditor::usableScreenArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int> { 1 << 20, 1 << 20 };
}

void OrvanelAudioProcessorEditor::parentHierarchyChanged()
{
    if (largestFittingPercentage() != shownPercentage)
        applyScale();
}

void OrvanelAudioProcessorEditor::applyScale()
{
    // The size chosen, as long as it fits the screen; the remembered choice stays as it was.
    shownPercentage = largestFittingPercentage();

    // At 100 % this is exactly the host's (or the editor's own) scale, as before the setting.
    const auto scale = shownPercentage == lumenfold::EditorSizeSetting::defaultPercentage
                           ? hostScale
                           : hostScale * (float) shownPercentage / 100.0f;
    juce::AudioProcessorEditor::setScaleFactor (scale);
}

void OrvanelAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        menu.showAt (event.getScreenPosition());
}

bool OrvanelAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers().withoutMouseButtons();

    if (key.isKeyCode (juce::KeyPress::F10Key) && modifiers == juce::ModifierKeys::shiftModifier)
    {
        showMenuFromKeyboard();
        return true;
    }

    return false;
}

bool OrvanelAudioProcessorEditor::keyStateChanged (bool isKeyDown)
{
    const auto down = isKeyDown && juce::KeyPress::isKeyCurrentlyDown (contextMenuKey);
    const auto pressed = down && ! contextMenuKeyDown;
    contextMenuKeyDown = down;

    if (pressed)
        showMenuFromKeyboard();

    return pressed;
}

void OrvanelAudioProcessorEditor::showMenuFromKeyboard()
{
    // Beside whatever has the keyboard, as a context menu opened by key appears.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto area = focused != nullptr && isParentOf (focused) ? focused->getScreenBounds() : getScreenBounds();
    menu.showAt (area.getCentre());
}

juce::AudioProcessorEditor* createPluginEditor (OrvanelAudioProcessor& processor)
{
    return new OrvanelAudioProcessorEditor (processor);
}
