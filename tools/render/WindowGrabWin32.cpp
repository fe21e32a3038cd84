/*
 * Copies a visible window's rectangle from the screen into a memory bitmap, reads that out as
 * 32-bit rows and converts them to an opaque RGB image. A hidden or empty window, or a failed
 * copy, gives an invalid image. Anything covering the window is copied with it.
 */
#include "WindowGrab.h"

#include <windows.h>

namespace lumenfold::render
{
juce::Image grabWindow (void* nativeWindow)
{
    const auto window = static_cast<HWND> (nativeWindow);
    RECT bounds {};

    if (! IsWindowVisible (window) || ! GetWindowRect (window, &bounds))
        return {};

    const auto width = (int) (bounds.right - bounds.left), height = (int) (bounds.bottom - bounds.top);

    if (width <= 0 || height <= 0)
        return {};

    // Copied from the screen rather than the window's own device context, so the plug-in's
    // child window, which draws itself, is part of the picture.
    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);
    auto* bitmap = CreateCompatibleBitmap (screen, width, height);
    auto* previous = SelectObject (memory, bitmap);
    const auto copied = BitBlt (memory, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY | CAPTUREBLT);
    // The bitmap must not be selected into a device context when GetDIBits reads it or
    // DeleteObject frees it.
    SelectObject (memory, previous);

    juce::Image image;

    if (copied)
    {
        BITMAPINFO format {};
        format.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height;   // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;

        // At 32 bits a pixel the rows need no padding, so pixel (x, y) sits at y * width + x: with
        // width 100, (5, 2) is at 205.
        juce::HeapBlock<juce::uint32> rows ((size_t) width * (size_t) height);

        if (GetDIBits (memory, bitmap, 0, (UINT) height, rows.get(), &format, DIB_RGB_COLORS) == height)
        {
            image = juce::Image (juce::Image::RGB, width, height, false);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            // The fourth byte carries no alpha in BI_RGB, hence the fixed 255.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.setPixelColour (x, y, juce::Colour (rows[(size_t) y * (size_t) width + (size_t) x]).withAlpha ((juce::uint8) 255));
        }
    }

    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

void tolerateWindowErrors() {}
} // namespace lumenfold::render
