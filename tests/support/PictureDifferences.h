#pragma once

/*  Where two pictures of the same size (of the editor, or of the screen) differ. */

#include <juce_graphics/juce_graphics.h>

namespace lumenfold::test
{
struct PictureDifferences
{
    juce::Rectangle<int> area;   // the smallest one that holds every pixel that differs
    int count = 0;
};

/** Compares the pixels of the two pictures within the area (all of the first by default). */
inline PictureDifferences differencesBetween (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> within = {})
{
    if (within.isEmpty())
        within = a.getBounds();

    PictureDifferences found;

    for (int y = within.getY(); y < within.getBottom(); ++y)
    {
        for (int x = within.getX(); x < within.getRight(); ++x)
        {
            if (a.getPixelAt (x, y) == b.getPixelAt (x, y))
                continue;

            found.area = found.count++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : found.area.getUnion ({ x, y, 1, 1 });
        }
    }

    return found;
}
} // namespace lumenfold::test
