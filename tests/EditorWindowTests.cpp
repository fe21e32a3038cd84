#include "PluginEditor.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace lumenfold::test;

class Editor : public testing::Test
{
protected:
    void SetUp() override
    {
        editor.reset (dynamic_cast<OrvanelAudioProcessorEditor*> (processor.createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void paint() { editor->createComponentSnapshot (editor->getLocalBounds()); }

    OrvanelAudioProcessor processor;
    std::unique_ptr<OrvanelAudioProcessorEditor> editor;
};

TEST_F (Editor, EightHundredSquareShownAtHalfScale)
{
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 800);
    EXPECT_FALSE (editor->isResizable());

    juce::Component parent;
    parent.setSize (1000, 1000);
    parent.addAndMakeVisible (*editor);
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 400, 400));
    parent.removeChildComponent (editor.get());
}

TEST_F (Editor, FirstPaintLaysOutAndSkinsEveryChild)
{
    ASSERT_EQ (editor->getNumChildComponents(), 22);

    for (auto* child : editor->getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());

    paint();

    EXPECT_EQ (editor->getTitleLabel().getBounds(), juce::Rectangle<int> (440, 10, 360, 80));
    EXPECT_EQ (editor->getCreditLabel().getBounds(), juce::Rectangle<int> (560, 60, 360, 60));
    EXPECT_EQ (dynamic_cast<CustomLookAndFeel2*> (&editor->getTitleLabel().getLookAndFeel()) != nullptr, true);

    auto* creditLook = dynamic_cast<CustomLookAndFeel*> (&editor->getCreditLabel().getLookAndFeel());
    ASSERT_NE (creditLook, nullptr);
    EXPECT_FALSE (creditLook->inverted);

    const char* const captions[] { "impression", "impression tone", "shine", "shine tone", "scatter",
                                   "shimmer", "shimmer tone", "shadow", "shadow tone", "decay" };

    for (size_t row = 0; row < 10; ++row)
    {
        const auto& layout = OrvanelAudioProcessorEditor::controlLayouts[row];
        const auto& parameter = lumenfold::parameterTable[row];
        auto& control = editor->getControl (row);
        SCOPED_TRACE (parameter.id);

        EXPECT_EQ (control.knob.getBounds(), layout.knobBounds);
        EXPECT_EQ (control.caption.getBounds(), layout.captionBounds);
        EXPECT_EQ (control.caption.getText(), juce::String (captions[row]));
        EXPECT_EQ (control.knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (control.knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);

        const auto rotary = control.knob.getRotaryParameters();
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 9.424778f);
        EXPECT_TRUE (rotary.stopAtEnd);

        auto* knobLook = dynamic_cast<CustomLookAndFeel*> (&control.knob.getLookAndFeel());
        ASSERT_NE (knobLook, nullptr);
        EXPECT_EQ (knobLook->inverted, layout.centre);
        EXPECT_EQ (&control.caption.getLookAndFeel(), knobLook);

        // The knob's range comes from its parameter.
        EXPECT_DOUBLE_EQ (control.knob.getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (control.knob.getMaximum(), 1.0);
        EXPECT_NEAR (control.knob.getInterval(), 0.01, 1.0e-7);
    }
}

TEST_F (Editor, RepeatedPaintsChangeNothing)
{
    paint();
    std::vector<std::pair<juce::Rectangle<int>, juce::LookAndFeel*>> before;
    for (auto* child : editor->getChildren())
        before.emplace_back (child->getBounds(), &child->getLookAndFeel());

    paint();
    paint();

    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (editor->getChildren()[(int) i]->getBounds(), before[i].first);
        EXPECT_EQ (&editor->getChildren()[(int) i]->getLookAndFeel(), before[i].second);
    }
}

TEST_F (Editor, PaintShowsTheBackgroundAndTheKnobs)
{
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (snapshot.getWidth(), 800);

    // The ground, the split, and the centre knob drawn inverted over the dark half: at the
    // default 0.5 its left half is off-white and its right half near-black.
    EXPECT_EQ (snapshot.getPixelAt (20, 780).getBrightness() > 0.9f, true);
    EXPECT_EQ (snapshot.getPixelAt (396, 5), juce::Colour (0xff121212));
    EXPECT_EQ (snapshot.getPixelAt (430, 420), juce::Colour (0xfffdfbf8));
    EXPECT_EQ (snapshot.getPixelAt (470, 420), juce::Colour (0xff121212));
}

TEST_F (Editor, KnobsFollowTheirParametersAndDragsMoveThem)
{
    setParameter (processor, "time", 0.73f);
    EXPECT_NEAR (editor->getControl (4).knob.getValue(), 0.73, 1.0e-6);

    paint();
    auto& knob = editor->getControl (5).knob; // "shimmer"
    const auto before = processor.valueTreeState.getRawParameterValue ("delayAmount")->load();

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto start = juce::Point<float> (60.0f, 60.0f);
    auto event = [&] (juce::Point<float> position, bool dragged)
    {
        return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, juce::Time::getCurrentTime(),
                                 start, juce::Time::getCurrentTime(), 1, dragged);
    };

    knob.mouseDown (event (start, false));
    knob.mouseDrag (event (start.translated (0.0f, -60.0f), true));
    knob.mouseUp (event (start.translated (0.0f, -60.0f), true));

    EXPECT_GT (processor.valueTreeState.getRawParameterValue ("delayAmount")->load(), before);
}

TEST_F (Editor, ReopeningKeepsEveryValue)
{
    float value = 0.05f;
    for (const auto& parameter : lumenfold::parameterTable)
        setParameter (processor, parameter.id, value += 0.08f);

    editor.reset();
    editor.reset (dynamic_cast<OrvanelAudioProcessorEditor*> (processor.createEditor()));

    for (size_t row = 0; row < 10; ++row)
    {
        const auto* id = lumenfold::parameterTable[row].id;
        EXPECT_NEAR (editor->getControl (row).knob.getValue(),
                     processor.valueTreeState.getRawParameterValue (id)->load(), 1e-6) << id;
    }
}
} // namespace
