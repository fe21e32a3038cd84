/*
 * Drives a real editor attached to a processor, both supplied by the test fixture, and checks the
 * two directions between them: a parameter change must show on its knob, and a mouse drag or key
 * press on a knob must reach the parameter and the host. Layout and skinning happen on the first
 * paint, not on construction, so tests that depend on bounds or slider style call paint()
 * beforehand. Knobs and captions are looked up by their displayed name, whereas parameters are set
 * and read by id, and the two often differ: "time" is shown as "scatter".
 */
#include "editor/PluginEditor.h"
#include "EditorParts.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace lumenfold::test;

using Editor = EditorTest;

// The editor keeps 800 by 800 coordinates for itself and is halved by a transform, which shows
// only in the bounds its parent sees: 800 * 0.5 = 400.
TEST_F (Editor, EightHundredSquareShownAtHalfScale)
{
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 800);
    EXPECT_FALSE (editor->isResizable());

    juce::Component parent;
    parent.setSize (1000, 1000);
    parent.addAndMakeVisible (*editor);
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 400, 400));
    // The fixture owns the editor, which outlives this local parent, so it is detached before the
    // parent goes away.
    parent.removeChildComponent (editor.get());
}

TEST_F (Editor, FirstPaintLaysOutAndSkinsEveryChild)
{
    // Ten knobs, ten captions, the title and the credit make 22.
    ASSERT_EQ (editor->getNumChildComponents(), 22);

    // Empty bounds here prove that the positions checked below come from the paint and not from
    // the constructor.
    for (auto* child : editor->getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());

    paint();

    auto* title = findLabel (*editor, "lumenfold");
    auto* credit = findLabel (*editor, "by quillmar");
    ASSERT_NE (title, nullptr);
    ASSERT_NE (credit, nullptr);
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (440, 10, 360, 80));
    EXPECT_EQ (credit->getBounds(), juce::Rectangle<int> (560, 60, 360, 60));
    EXPECT_EQ (dynamic_cast<CustomLookAndFeel2*> (&title->getLookAndFeel()) != nullptr, true);

    auto* creditLook = dynamic_cast<CustomLookAndFeel*> (&credit->getLookAndFeel());
    ASSERT_NE (creditLook, nullptr);
    EXPECT_FALSE (creditLook->inverted);

    // The names are spelled out so that a renamed or reordered parameter fails here. Row n of the
    // layouts, the parameter table and this list must all describe the same control.
    const char* const captions[] { "impression", "impression tone", "shine", "shine tone", "scatter",
                                   "shimmer", "shimmer tone", "shadow", "shadow tone", "decay" };

    for (size_t row = 0; row < 10; ++row)
    {
        const auto& layout = OrvanelAudioProcessorEditor::controlLayouts[row];
        const auto& parameter = lumenfold::parameterTable[row];
        SCOPED_TRACE (parameter.id);
        // Checked before the lookups, because a caption from another row would find the wrong knob
        // and make the failures below misleading.
        ASSERT_EQ (juce::String (parameter.name), juce::String (captions[row]));
        auto* knob = findKnob (*editor, captions[row]);
        auto* caption = findLabel (*editor, captions[row]);
        ASSERT_NE (knob, nullptr);
        ASSERT_NE (caption, nullptr);

        EXPECT_EQ (knob->getBounds(), layout.knobBounds);
        EXPECT_EQ (caption->getBounds(), layout.captionBounds);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag);

        const auto rotary = knob->getRotaryParameters();
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi);
        // 9.424778 is 3 pi, one full turn after the start at pi, so both ends of the range lie at
        // six o'clock.
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 9.424778f);
        EXPECT_TRUE (rotary.stopAtEnd);

        auto* knobLook = dynamic_cast<CustomLookAndFeel*> (&knob->getLookAndFeel());
        ASSERT_NE (knobLook, nullptr);
        EXPECT_EQ (knobLook->inverted, layout.centre);
        // Addresses are compared: the caption must share its knob's look-and-feel object, not
        // merely have one of the same type.
        EXPECT_EQ (&caption->getLookAndFeel(), knobLook);

        // The knob's range comes from its parameter.
        EXPECT_DOUBLE_EQ (knob->getMinimum(), 0.0);
        EXPECT_DOUBLE_EQ (knob->getMaximum(), 1.0);
        // The tolerance absorbs the rounding of a 0.01 step that has passed through single
        // precision.
        EXPECT_NEAR (knob->getInterval(), 0.01, 1.0e-7);
    }
}

TEST_F (Editor, RepeatedPaintsChangeNothing)
{
    paint();
    std::vector<std::pair<juce::Rectangle<int>, juce::LookAndFeel*>> before;
    // Look-and-feels are remembered by address, so a later paint that built new ones would be
    // noticed even if they looked the same.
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
    // No paint() comes first, so the snapshot is itself the first paint: the layout made in it
    // must take effect before the children are drawn. Scale 1 keeps the image in the editor's own
    // 800-unit coordinates.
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
    EXPECT_NEAR (findKnob (*editor, "scatter")->getValue(), 0.73, 1.0e-6);

    // Before the first paint the knob has empty bounds and would not yet be set up for a drag.
    paint();
    auto& knob = *findKnob (*editor, "shimmer");
    const auto before = valueOf (processor, "delayAmount");

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto start = juce::Point<float> (60.0f, 60.0f);
    auto event = [&] (juce::Point<float> position, bool dragged)
    {
        // Each event carries the same mouse-down position, so the drag distance is the current
        // position minus start. Positions are relative to the knob.
        return juce::MouseEvent (source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &knob, &knob, juce::Time::getCurrentTime(),
                                 start, juce::Time::getCurrentTime(), 1, dragged);
    };

    knob.mouseDown (event (start, false));
    // y grows downwards, so -60 is an upward drag, which raises a vertical-drag knob. Only the
    // direction is checked below, not the amount.
    knob.mouseDrag (event (start.translated (0.0f, -60.0f), true));
    knob.mouseUp (event (start.translated (0.0f, -60.0f), true));

    EXPECT_GT (valueOf (processor, "delayAmount"), before);
}

TEST_F (Editor, ReopeningKeepsEveryValue)
{
    float value = 0.05f;
    // The sum is updated before it is passed on, so the parameters get 0.13, 0.21 and so on up to
    // 0.85. All ten differ, so two swapped knobs would show.
    for (const auto& parameter : lumenfold::parameterTable)
        setParameter (processor, parameter.id, value += 0.08f);

    // The first editor is destroyed on its own line; a single reset would create the second one
    // while the first still existed.
    editor.reset();
    editor.reset (dynamic_cast<OrvanelAudioProcessorEditor*> (processor.createEditor()));

    for (const auto& parameter : lumenfold::parameterTable)
    {
        auto* knob = findKnob (*editor, parameter.name);
        ASSERT_NE (knob, nullptr) << parameter.name;
        EXPECT_NEAR (knob->getValue(), valueOf (processor, parameter.id), 1e-6) << parameter.id;
    }
}

TEST_F (Editor, TabGoesFromKnobToKnobInTheParametersOrder)
{
    paint();   // which takes the knobs' text boxes away, as a window's first paint does
    auto traverser = editor->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    std::vector<juce::String> order;

    // A knob's title is the name that identifies it here, and the traverser returns the components
    // in the order Tab visits them.
    for (auto* component : traverser->getAllComponents (editor.get()))
        order.push_back (component->getTitle());

    std::vector<juce::String> expected;
    for (const auto& parameter : lumenfold::parameterTable)
        expected.emplace_back (parameter.name);

    // Comparing whole lists also catches an extra stop, such as a caption or a text box that takes
    // the focus.
    EXPECT_EQ (order, expected);
}

struct KeyCase
{
    const char* name;
    juce::KeyPress key;
    float expected;   // from 0.5
};

TEST_F (Editor, KeysTurnAKnobAsOneGestureEachAndTheHostIsTold)
{
    const KeyCase cases[] {
        { "up", juce::KeyPress (juce::KeyPress::upKey), 0.51f },
        { "right", juce::KeyPress (juce::KeyPress::rightKey), 0.51f },
        { "down", juce::KeyPress (juce::KeyPress::downKey), 0.49f },
        { "left", juce::KeyPress (juce::KeyPress::leftKey), 0.49f },
        { "page up", juce::KeyPress (juce::KeyPress::pageUpKey), 0.6f },
        { "page down", juce::KeyPress (juce::KeyPress::pageDownKey), 0.4f },
        { "home", juce::KeyPress (juce::KeyPress::homeKey), 0.0f },
        { "end", juce::KeyPress (juce::KeyPress::endKey), 1.0f },
    };

    auto& knob = *findKnob (*editor, "shine tone");
    // The position of "shine tone" in the parameter table, counted from 0; the host is told of
    // changes by this number.
    const auto index = 3;

    for (const auto& keyCase : cases)
    {
        SCOPED_TRACE (keyCase.name);
        setParameter (processor, "glitterTone", 0.5f);
        // Created after the reset to 0.5, so that only the key press is recorded, and anew for
        // each case, so that nothing carries over.
        const HostEars host (processor);
        EXPECT_TRUE (knob.keyPressed (keyCase.key));

        EXPECT_NEAR (valueOf (processor, "glitterTone"), keyCase.expected, 1.0e-6f);
        EXPECT_NEAR (knob.getValue(), keyCase.expected, 1.0e-6);
        EXPECT_EQ (host.changed, std::vector<int> { index });
        // Exactly one begin and one end: a key press has no release to close the gesture later, so
        // it must be complete when keyPressed returns.
        EXPECT_EQ (host.gestures, (std::vector<std::string> { "begin " + std::to_string (index), "end " + std::to_string (index) }));
    }

    // At the end of the range a step tells the host nothing; keys the knob does not use, or
    // with a modifier held (the host's shortcuts), are passed on.
    setParameter (processor, "glitterTone", 1.0f);
    const HostEars host (processor);
    // True although the value cannot rise: the knob still claims the key, so it does not travel on
    // to the host.
    EXPECT_TRUE (knob.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (knob.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, 0)));

    // Both lists cover all three presses above. Had the down key with ctrl been acted on, the
    // value would have dropped to 0.99 and a change been recorded.
    EXPECT_TRUE (host.changed.empty());
    EXPECT_TRUE (host.gestures.empty());
    EXPECT_FLOAT_EQ (valueOf (processor, "glitterTone"), 1.0f);
}
} // namespace
