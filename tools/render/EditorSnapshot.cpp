/*
 * Opens a plug-in's editor on the desktop and returns a picture of it once it has stopped
 * changing. snapshotEditor() shows the editor and runs the message loop; inside that loop the
 * timer of SettledCapture grabs the window repeatedly, and its finish() stores the image and ends
 * the loop. An invalid image means failure, with the reason in error.
 */
#include "EditorSnapshot.h"

#include "WindowGrab.h"

namespace lumenfold::render
{
namespace
{
constexpr int pollIntervalMs = 150;
// Looks start at the third tick (450 ms) and need an earlier one to compare with, so the soonest
// result comes at the fourth, 600 ms in.
constexpr int settleMs = 450;
constexpr int timeoutMs = 20000;

// Samples every third pixel each way; one colour throughout is taken as a window that has not
// painted yet.
bool isUniform (const juce::Image& image)
{
    const auto first = image.getPixelAt (0, 0);

    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt (x, y) != first)
                return false;

    return true;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    // An invalid image matches nothing, so the first look cannot settle the capture.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** Polls the window from the message loop until two looks in a row agree and show a picture. */
class SettledCapture final : private juce::Timer
{
public:
    explicit SettledCapture (juce::Component& shown) : component (shown) { startTimer (pollIntervalMs); }

    juce::Image result;

private:
    void timerCallback() override
    {
        elapsed += pollIntervalMs;
        auto* peer = component.getPeer();

        if (peer != nullptr && elapsed >= settleMs)
        {
            auto now = grabWindow (peer->getNativeHandle());

            if (now.isValid() && ! isUniform (now) && sameImage (now, previous))
                return finish (now);

            previous = now;
        }

        if (elapsed >= timeoutMs)
            finish ({});
    }

    void finish (juce::Image image)
    {
        stopTimer();
        result = image;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    juce::Component& component;
    juce::Image previous;
    int elapsed = 0;
};
} // namespace

juce::Image snapshotEditor (juce::AudioPluginInstance& plugin, juce::String& error)
{
    if (! juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return (error = "no display to draw the editor on", juce::Image());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
        return (error = "the plug-in has no editor", juce::Image());

    tolerateWindowErrors();

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    SettledCapture capture (*editor);
    juce::MessageManager::getInstance()->runDispatchLoop();

    // The editor is deleted here while the plug-in still exists; finish() stops the timer that
    // refers to it before it ends the loop.
    editor->setVisible (false);
    editor->removeFromDesktop();
    editor.reset();

    if (! capture.result.isValid())
        error = "the editor did not draw itself";

    return capture.result;
}
} // namespace lumenfold::render
