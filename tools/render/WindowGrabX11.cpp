/*
 * Reads a window's pixels through a display connection opened and closed within the call; window
 * ids belong to the server, so the id works there too. The grabbed image is converted pixel by
 * pixel using its colour masks. No display, an unviewable window or a null grab gives an invalid
 * image.
 */
#include "WindowGrab.h"

#include "X11Support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lumenfold::render
{
juce::Image grabWindow (void* nativeWindow)
{
    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindow;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    juce::Image image;
    XWindowAttributes attributes {};

    XSync (display, False);

    // XGetImage raises an X error on a window that is not viewable, so the map state is checked
    // first.
    auto* grabbed = XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable
                  ? XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap)
                  : nullptr;

    if (grabbed != nullptr)
    {
        const auto width = attributes.width, height = attributes.height;
        image = juce::Image (juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        // Scales one masked channel to 0..255: with mask 0xf800 the shift is 11 and the maximum
        // 31, so a field of 16 becomes 16 * 255 / 31 = 131.
        auto channel = [] (unsigned long value, unsigned long mask)
        {
            // With no bit set, the loop below would have nothing to stop at.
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

void tolerateWindowErrors() { x11::ignoreXErrors(); }
} // namespace lumenfold::render
