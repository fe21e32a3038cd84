/*
 * Works out which editor sizes fit the screen, and keeps a per-thread flag telling new editors
 * whether their host can follow a resize.
 */
#include "EditorSizes.h"

#include "EditorSizeSetting.h"

#include <cmath>

namespace lumenfold
{
bool EditorSizes::fits (int percentage, float sideAtFullSize, juce::Rectangle<int> usableArea) noexcept
{
    // Rounded up so that part of a pixel counts: a side of 333 at 50 % is 166.5, so 167, and 231
    // with the allowance.
    const auto side = (int) std::ceil (sideAtFullSize * (float) percentage / 100.0f) + frameAllowance;
    return side <= usableArea.getWidth() && side <= usableArea.getHeight();
}

int EditorSizes::largestFitting (int wanted, float sideAtFullSize, juce::Rectangle<int> usableArea) noexcept
{
    if (fits (wanted, sideAtFullSize, usableArea))
        return wanted;

    auto chosen = EditorSizeSetting::percentages.front();

    // Relies on the percentages being in ascending order, so the last match is the largest.
    for (auto percentage : EditorSizeSetting::percentages)
        if (percentage < wanted && fits (percentage, sideAtFullSize, usableArea))
            chosen = percentage;

    return chosen;
}

namespace
{
thread_local bool hostCannotResize = false;
}

bool HostResizing::followsEditorsMadeNow() noexcept { return ! hostCannotResize; }

HostResizing::HostCannotResize::HostCannotResize (bool cannot) noexcept : before (hostCannotResize)
{
    hostCannotResize = cannot;
}

// Restoring the earlier value, not false, lets these objects nest.
HostResizing::HostCannotResize::~HostCannotResize() { hostCannotResize = before; }
} // namespace lumenfold
