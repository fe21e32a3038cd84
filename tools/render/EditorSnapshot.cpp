#include "EditorSnapshot.h"

#include "X11Support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lumenfold::render
{
namespace
{
constexpr int pollIntervalMs = 150;
constexpr int settleMs = 450;
constexpr int timeoutMs = 20000;

/** The window's pixels as the X server holds them, child windows (the plug-in's view) included;
    invalid while the window is not yet on the screen. */
juce::Image grabWindow (::Window window)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image image;
    XWindowAttributes attributes {};

    XSync (display, False);

    auto* grabbed = XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
                  ? XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap)
                  : nullptr;

    if (grabbed != nullptr)
    {
        const auto width = attributes.width, height = attributes.height;
        image = juce::Image (juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        auto channel = [] (unsigned long value, unsigned long mask)
        {
            if (mask == 0)
                return (juce::uint8) 0;

            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;

            const auto maximum = mask >> shift;
            return (juce::uint8) (((value & mask) >> shift) * 255 / maximum);
        };

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto value = XGetPixel (grabbed, x, y);
                pixels.setPixelColour (x, y, juce::Colour (channel (value, grabbed->red_mask),
                                                           channel (value, grabbed->green_mask),
                                                           channel (value, grabbed->blue_mask)));
            }

        XDestroyImage (grabbed);
    }

    XCloseDisplay (display);
    return image;
}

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
            auto now = grabWindow ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle());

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
        return (error = "no X display to draw the editor on", juce::Image());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());

    if (editor == nullptr)
        return (error = "the plug-in has no editor", juce::Image());

    x11::ignoreXErrors();

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    SettledCapture capture (*editor);
    juce::MessageManager::getInstance()->runDispatchLoop();

    editor->setVisible (false);
    editor->removeFromDesktop();
    editor.reset();

    if (! capture.result.isValid())
        error = "the editor did not draw itself";

    return capture.result;
}
} // namespace lumenfold::render
