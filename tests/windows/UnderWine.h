#pragma once

/*  What the tests of the Windows build share: its files, Wine in the tests' own prefix on the
    virtual display the test program runs on, and pictures of that display. */

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <chrono>
#include <thread>

namespace lumenfold::test
{
inline const juce::File windowsBuild (LUMENFOLD_WINDOWS_BUILD_DIR);
inline const juce::File windowsBundle = windowsBuild.getChildFile ("lumenfold_artefacts/Release/VST3/lumenfold.vst3");
inline const juce::File windowsModule = windowsBundle.getChildFile ("Contents/x86_64-win/lumenfold.vst3");
inline const juce::File windowsRenderer = windowsBuild.getChildFile ("tools/lumenfold-render.exe");
inline const juce::File windowsInstaller = windowsBuild.getChildFile ("lumenfold-" LUMENFOLD_VERSION "-win64-setup.exe");
inline const juce::File winePrefix (LUMENFOLD_WINE_PREFIX);

/** A path as a Windows program under Wine names it (Wine's Z: drive is the Unix root). */
inline juce::String windowsPath (const juce::File& file)
{
    return "Z:" + file.getFullPathName().replaceCharacter ('/', '\\');
}

inline RunResult wine (juce::StringArray arguments, const juce::File& folder)
{
    auto result = runProgram ("wine", arguments, folder);
    result.out = withoutCarriageReturns (result.out);
    return result;
}

/** Waits until every Wine process of the prefix has ended. */
inline void waitForWine() { runProgram ("wineserver", { "-w" }, juce::File::getCurrentWorkingDirectory()); }

inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int n = 0; n < a.getNumSamples(); ++n)
            largest = std::max (largest, std::abs (a.getSample (c, n) - b.getSample (c, n)));

    return largest;
}

inline juce::Image loadPng (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file);
}

/** How far apart two colours are: the largest difference of their red, green and blue. */
inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}

/** The share of the pixels in an area (of both pictures, at the same place) that look alike. */
inline double shareAlike (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, juce::Point<int> offsetInB = {})
{
    int alike = 0, all = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x, ++all)
            if (colourDistance (a.getPixelAt (x, y), b.getPixelAt (x + offsetInB.x, y + offsetInB.y)) <= 24)
                ++alike;

    return all > 0 ? (double) alike / all : 0.0;
}

class WindowsBuild : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A Wine left over from another display would open windows on a display that is gone.
        runProgram ("wineserver", { "-k" }, juce::File::getCurrentWorkingDirectory());

        if (! winePrefix.getChildFile ("system.reg").existsAsFile())
            runProgram ("wineboot", { "--init" }, juce::File::getCurrentWorkingDirectory());

        waitForWine();
        keepTheUsersFoldersInThePrefix();
        forgetWhatLumenfoldKeptForTheUser();
    }

    /** What an earlier run left for the Wine user (presets, the editor's size, above all after
        a test that failed part way) would change what this run sees. */
    static void forgetWhatLumenfoldKeptForTheUser()
    {
        wineUser().getChildFile ("AppData/Roaming/quillmar").deleteRecursively();
        wineUser().getChildFile ("Documents/VST3 Presets/quillmar").deleteRecursively();
    }

    /** The Wine user's own folder in the prefix (C:\users\<name>). */
    static juce::File wineUser()
    {
        for (const auto& user : winePrefix.getChildFile ("drive_c/users").findChildFiles (juce::File::findDirectories, false))
            if (user.getFileName() != "Public")
                return user;

        ADD_FAILURE() << "no user in the Wine prefix";
        return winePrefix;
    }

    /** Wine links the user's Documents, Desktop and the like to the Linux home; what a test
        saves there stays in the prefix instead, as empty folders of its own. */
    static void keepTheUsersFoldersInThePrefix()
    {
        for (const auto& folder : wineUser().findChildFiles (juce::File::findDirectories, false))
            if (folder.isSymbolicLink() && folder.deleteFile())
                folder.createDirectory();
    }

    static void TearDownTestSuite() { runProgram ("wineserver", { "-k" }, juce::File::getCurrentWorkingDirectory()); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** lumenfold-render.exe on the Windows bundle; file arguments are given as Windows paths. */
    RunResult renderOnWindows (juce::StringArray arguments) const
    {
        arguments.insert (0, windowsPath (windowsRenderer));
        arguments.addArray ({ "--plugin", windowsPath (windowsBundle) });
        return wine (arguments, folder);
    }

    RunResult renderOnLinux (juce::StringArray arguments) const
    {
        return runProgram (LUMENFOLD_RENDER_TOOL, arguments, folder);
    }

    ScratchFolder scratch { "lumenfold-windows-test" };
    const juce::File& folder = scratch.get();
};

/** The virtual display's picture, taken the way a user takes a screenshot. */
inline juce::Image screenshot (const juce::File& folder)
{
    const auto png = folder.getChildFile ("screen.png");
    runProgram ("import", { "-window", "root", png.getFullPathName() }, folder);
    auto image = loadPng (png);
    png.deleteFile();
    return image;
}

/** The screen once two looks in a row agree (the window has drawn itself). */
inline juce::Image settledScreenshot (const juce::File& folder, const juce::Image& differentFrom = {})
{
    juce::Image previous;

    for (int attempt = 0; attempt < 60; ++attempt)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
        auto now = screenshot (folder);

        if (now.isValid() && previous.isValid()
            && shareAlike (now, previous, now.getBounds()) == 1.0
            && (! differentFrom.isValid() || shareAlike (now, differentFrom, now.getBounds()) < 1.0))
            return now;

        previous = now;
    }

    return previous;
}

} // namespace lumenfold::test
