#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Last: Xlib's macros would clash with the names above.
#include "X11Support.h"

int main (int argc, char** argv)
{
    // The virtual display has no window manager; its atoms must exist before the framework
    // first looks them up. The connection stays open so the server keeps them.
    auto* display = XOpenDisplay (nullptr);

    if (display != nullptr)
        lumenfold::x11::createWindowManagerAtoms (display);

    lumenfold::x11::ignoreXErrors();

    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    if (display != nullptr)
        XCloseDisplay (display);

    return result;
}
