/*
 * Runs xdotool as a child process to find windows and send them input. A search polls until it has
 * a width and height, and EditorWindowOnScreen::find turns that map into a rectangle. Clicks go
 * through xdotool(), where a non-zero exit code fails the test; a failed search is just retried.
 */
#include "DisplayHelpers.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace lumenfold::test
{
// Windows come and go meanwhile (Wine's own among them), so a search that meets one as it goes
// is tried again.
std::map<juce::String, int> visibleWindowGeometry (const juce::String& name, const juce::File& folder)
{
    std::map<juce::String, int> geometry;

    // 240 tries with 250 ms sleeps make the minute; the searches' own run time comes on top.
    for (int attempt = 0; attempt < 240 && geometry.empty(); ++attempt)
    {
        const auto found = runProgram ("xdotool", { "search", "--onlyvisible", "--name", name, "getwindowgeometry", "--shell" }, folder);

        if (found.exitCode == 0)
            for (const auto& line : juce::StringArray::fromLines (juce::String (found.out)))
                if (line.containsChar ('='))
                    geometry[line.upToFirstOccurrenceOf ("=", false, false)] = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();

        if (geometry.count ("WIDTH") == 0 || geometry.count ("HEIGHT") == 0)
        {
            // A partial result must go, or the loop would take it for a find and stop.
            geometry.clear();
            std::this_thread::sleep_for (std::chrono::milliseconds (250));
        }
    }

    return geometry;
}

void xdotool (const juce::StringArray& arguments, const juce::File& folder)
{
    const auto result = runProgram ("xdotool", arguments, folder);
    // EXPECT rather than ASSERT, so the test carries on after a failure.
    EXPECT_EQ (result.exitCode, 0) << "xdotool " << arguments.joinIntoString (" ") << ": " << result.err;
}

void click (juce::Point<int> at, const char* button, const juce::File& folder)
{
    xdotool ({ "mousemove", juce::String (at.x), juce::String (at.y), "click", button }, folder);
}

EditorWindowOnScreen EditorWindowOnScreen::find (const juce::File& folder)
{
    // The name is a regular expression; the anchors keep out longer titles that contain it.
    const auto geometry = visibleWindowGeometry ("^lumenfold$", folder);

    if (geometry.empty())
        return {};

    return { { geometry.at ("X"), geometry.at ("Y"), geometry.at ("WIDTH"), geometry.at ("HEIGHT") } };
}
} // namespace lumenfold::test
