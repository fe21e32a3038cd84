#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lumenfold
{
/** Which of the offered sizes the editor can take where it is: those whose square, with room
    for the host's window frame around it, fits inside the usable area of the screen. */
struct EditorSizes
{
    /** Room for what a host puts around the editor: a title bar, a toolbar, a border. */
    static constexpr int frameAllowance = 64;

    /** sideAtFullSize: the editor's side on the screen at 100 %. */
    static bool fits (int percentage, float sideAtFullSize, juce::Rectangle<int> usableArea) noexcept;

    /** The wanted size where it fits, else the largest offered one that does, else the smallest. */
    static int largestFitting (int wanted, float sideAtFullSize, juce::Rectangle<int> usableArea) noexcept;
};

/** Whether the host the editor opens in follows a change of its size. Most hosts do; an LV2 host
    only when it offers ui:resize, which only the LV2 entry point sees, on the thread that goes on
    to make the editor. While a HostCannotResize is alive, editors made on its thread learn that
    their host cannot follow them. */
class HostResizing
{
public:
    static bool followsEditorsMadeNow() noexcept;

    class HostCannotResize
    {
    public:
        explicit HostCannotResize (bool cannot) noexcept;
        ~HostCannotResize();

    private:
        bool before;
    };
};
} // namespace lumenfold
