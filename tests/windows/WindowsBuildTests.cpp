/*  The Windows build, in a Windows process: the cross-built module and lumenfold-render.exe run
    under Wine (a private prefix, on the virtual display this program runs on) and are held to
    the Linux build: the module's file, the parameters, the sound, saved states across the two
    platforms, the editor's looks and a knob turned with the mouse, and the installer. */

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "HostileStates.h"
#include "ProgramRun.h"
#include "UnderWine.h"
#include "DisplayHelpers.h"
#include "ScratchFolder.h"
#include "Signals.h"
#include "Vst3PresetFiles.h"
#include "WavFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

// Runs the built programs as child processes in the fixture's scratch folder and judges them by
// exit code, printed text and the files they leave there. The checks on the module's and tool's
// own files read what the MinGW tools print about them. The comparisons give the same options to
// renderOnWindows() and renderOnLinux(), then compare lists, sound or pictures. The two editor
// tests keep the Windows tool running in the background, work its window with mouse and keys,
// close it, and only then read its list or saved state. All of them share one Wine prefix, so
// presets and settings saved there outlast a test unless it deletes them.
extern char** environ;

namespace
{
using namespace lumenfold::test;

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

//==============================================================================
TEST_F (WindowsBuild, ModuleNamesItselfAndExportsExactlyTheThreeEntryPoints)
{
    ASSERT_TRUE (windowsModule.existsAsFile()) << "the bundle's Windows layout: " << windowsModule.getFullPathName();

    const auto dump = runProgram ("x86_64-w64-mingw32-objdump", { "-p", windowsModule.getFullPathName() }, folder);
    ASSERT_EQ (dump.exitCode, 0) << dump.err;

    const auto text = juce::String (dump.out);
    // fromFirstOccurrenceOf() gives an empty string when the heading is missing, so a module
    // without an export table fails the checks below instead of passing unseen.
    const auto exportTable = text.fromFirstOccurrenceOf ("The Export Tables", false, false);
    // The DLL name stored inside the module ends in .dll although the file itself ends in .vst3.
    // The search stops at the address table, so a match further down in the dump does not count.
    EXPECT_TRUE (exportTable.upToFirstOccurrenceOf ("Export Address Table", false, false)
                     .containsWholeWord ("lumenfold.dll"));

    std::set<std::string> exported;
    auto names = juce::StringArray::fromLines (exportTable.fromFirstOccurrenceOf ("[Ordinal/Name Pointer] Table", false, false));

    for (const auto& line : names)
    {
        // Headings before the first bracketed row are skipped because the set is still empty; the
        // first other line after the rows ends the table. A row such as "[   0] ExitDll" yields
        // "ExitDll".
        if (line.trim().startsWith ("["))
            exported.insert (line.fromFirstOccurrenceOf ("]", false, false).trim().toStdString());
        else if (! exported.empty())
            break;
    }

    // Comparing whole sets makes an additional export fail just as a missing one does; the order
    // in the table does not matter.
    EXPECT_EQ (exported, (std::set<std::string> { "ExitDll", "GetPluginFactory", "InitDll" }));
}

TEST_F (WindowsBuild, ModuleAndRendererImportOnlyWindowsOwnDlls)
{
    // Every DLL a fresh Windows (here: a fresh Wine prefix) has in its system folder.
    const auto system32 = winePrefix.getChildFile ("drive_c/windows/system32");

    // The plug-in and the command line tool are separate binaries with import tables of their own,
    // so both are held to the same rule.
    for (const auto& binary : { windowsModule, windowsRenderer })
    {
        const auto dump = runProgram ("x86_64-w64-mingw32-objdump", { "-p", binary.getFullPathName() }, folder);
        ASSERT_EQ (dump.exitCode, 0) << dump.err;
        int imports = 0;

        for (const auto& line : juce::StringArray::fromLines (juce::String (dump.out)))
        {
            if (! line.trim().startsWith ("DLL Name:"))
                continue;

            ++imports;
            // Import tables may spell a DLL in capitals, as in "KERNEL32.dll", while the prefix
            // lies on a file system that can tell upper from lower case; the lookup therefore uses
            // lower case.
            const auto dll = line.fromFirstOccurrenceOf ("DLL Name:", false, false).trim().toLowerCase();
            EXPECT_TRUE (system32.getChildFile (dll).existsAsFile())
                << binary.getFileName() << " imports " << dll << ", which Windows does not have";
        }

        // A dump in which no "DLL Name:" line was recognised would pass the loop without one
        // check; this lower bound rules that out.
        EXPECT_GT (imports, 3) << binary.getFileName();
    }
}

TEST_F (WindowsBuild, ModuleCarriesItsVersionInformationAndManifest)
{
    // windres turns the compiled resources back into script text, so the strings below follow the
    // spelling and spacing of its output.
    const auto resources = runProgram ("x86_64-w64-mingw32-windres", { "-i", windowsModule.getFullPathName(), "-O", "rc" }, folder);
    ASSERT_EQ (resources.exitCode, 0) << resources.err;
    const auto text = juce::String (resources.out);

    EXPECT_TRUE (text.contains ("LANGUAGE 9, 1")) << "US English";
    EXPECT_TRUE (text.contains ("FILEVERSION 1, 0, 0, 0"));
    // The product version of the fixed part stays zero, so the resource compiler leaves it out.
    EXPECT_FALSE (text.contains ("PRODUCTVERSION"));
    // The blank after the keyword matters: without it a FILEFLAGSMASK line would match as well.
    EXPECT_FALSE (text.contains ("FILEFLAGS ")) ;
    EXPECT_FALSE (text.contains ("FILEOS ")) ;
    EXPECT_FALSE (text.contains ("FILETYPE ")) ;
    // The first four digits name the same language as the LANGUAGE line: sublanguage 1 times 1024
    // plus language 9 is 0x0409.
    EXPECT_TRUE (text.contains ("BLOCK \"040904E4\""));

    for (const auto* value : { "\"CompanyName\", \"quillmar\"", "\"FileDescription\", \"lumenfold\"",
                               "\"FileVersion\", \"1.0.0\"", "\"ProductName\", \"lumenfold\"",
                               "\"ProductVersion\", \"1.0.0\"" })
        EXPECT_TRUE (text.contains (value)) << value;

    const auto manifest = text.fromFirstOccurrenceOf ("2 24 /* RT_MANIFEST */", false, false);
    ASSERT_TRUE (manifest.isNotEmpty()) << "a manifest with ID 2";
    // The manifest is printed as a quoted script string, in which each quotation mark of the XML
    // is doubled; a search with single marks would find nothing.
    EXPECT_TRUE (manifest.contains ("level=\"\"asInvoker\"\" uiAccess=\"\"false\"\""));
    EXPECT_TRUE (manifest.contains ("name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\""));
    // Equal first and last positions mean a single occurrence. Two missing ones would be equal too
    // (both -1), but the assertion on the manifest has already ruled that out.
    EXPECT_EQ (text.indexOf ("RT_MANIFEST"), text.lastIndexOf ("RT_MANIFEST")) << "one manifest only";
}

TEST_F (WindowsBuild, ToolCarriesItsVersionInformation)
{
    // What Windows shows in the file's properties (Details).
    const auto resources = runProgram ("x86_64-w64-mingw32-windres", { "-i", windowsRenderer.getFullPathName(), "-O", "rc" }, folder);
    ASSERT_EQ (resources.exitCode, 0) << resources.err;
    const auto text = juce::String (resources.out);

    EXPECT_TRUE (text.contains ("FILEVERSION 1, 0, 0, 0"));
    // Unlike the module's, the tool's fixed part does carry a product version, so the line has to
    // be there.
    EXPECT_TRUE (text.contains ("PRODUCTVERSION 1, 0, 0, 0"));

    for (const auto* value : { "\"CompanyName\", \"quillmar\"", "\"FileDescription\", \"lumenfold-render: runs audio through the lumenfold plug-in\"",
                               "\"FileVersion\", \"1.0.0\"", "\"OriginalFilename\", \"lumenfold-render.exe\"",
                               "\"ProductName\", \"lumenfold\"", "\"ProductVersion\", \"1.0.0\"" })
        EXPECT_TRUE (text.contains (value)) << value << "\n" << text;
}

TEST_F (WindowsBuild, ArdourGetsTheRequestToReadTheValuesOnItsUiThreadAfterTheCall)
{
    // A Windows host that names itself Ardour and holds its own lock around setComponentState()
    // (tests/windows/ArdourLikeHostMain.cpp): the request comes as a timer of its UI thread, the
    // thread that handed the state over, when that thread runs its message loop.
    const auto host = windowsBuild.getChildFile ("tests/lumenfold-ardour-like-host.exe");
    ASSERT_TRUE (host.existsAsFile()) << "scripts/build-windows.sh makes it";

    const auto run = wine ({ windowsPath (host), windowsPath (windowsModule) }, folder);
    const auto out = withoutCarriageReturns (run.out);
    EXPECT_EQ (run.exitCode, 0) << out << run.err;
    EXPECT_EQ (out.find ("FAILED"), std::string::npos) << out;
    EXPECT_EQ (std::count (out.begin(), out.end(), '\n'), 11) << "every check ran\n" << out;
}

//==============================================================================
TEST_F (WindowsBuild, ListsTheSameParametersIdsAndValueTextsAsLinux)
{
    // Values other than those of a plain start make the comparison cover how a set value is turned
    // into text, not just the defaults.
    const juce::StringArray arguments { "--list", "--set", "time=0.3", "--set", "shadow tone=0.71" };
    const auto onWindows = renderOnWindows (arguments);
    const auto onLinux = renderOnLinux (arguments);

    ASSERT_EQ (onWindows.exitCode, 0) << onWindows.err;
    ASSERT_EQ (onLinux.exitCode, 0) << onLinux.err;
    EXPECT_EQ (onWindows.out, onLinux.out);
    // fromLines() adds an empty string after the final line break, so the count is 1 + 11 + 1 =
    // 13.
    EXPECT_EQ (juce::StringArray::fromLines (juce::String (onWindows.out)).size(), 13) << "header, eleven rows, end";
}

// One render to be made on both platforms with the same options.
struct RenderCase
{
    const char* name;
    // When true the test writes an impulse file and names it as the input; when false no input
    // file is named.
    bool impulse;
    // Texts of the form "name=value", each passed after a --set of its own.
    std::vector<std::string> settings;
};

class WindowsBuildRender : public WindowsBuild, public ::testing::WithParamInterface<RenderCase> {};

TEST_P (WindowsBuildRender, SoundsLikeTheLinuxBuild)
{
    juce::StringArray arguments { "--format", "float32", "--quiet" };

    if (GetParam().impulse)
    {
        // Both tools run with the scratch folder as their working directory, so the bare file name
        // means the same file to each and needs no Windows path.
        writeWav (file ("impulse.wav"), impulse (2, 48000, 100), 48000.0, 32);
        arguments.add ("impulse.wav");
    }

    for (const auto& setting : GetParam().settings)
        arguments.addArray ({ "--set", setting });

    // Only the output name may differ: both renders land in the same folder, and a shared name
    // would let the second overwrite the first.
    auto windowsArguments = arguments, linuxArguments = arguments;
    windowsArguments.addArray ({ "-o", "windows.wav" });
    linuxArguments.addArray ({ "-o", "linux.wav" });

    const auto onWindows = renderOnWindows (windowsArguments);
    ASSERT_EQ (onWindows.exitCode, 0) << onWindows.err;
    const auto onLinux = renderOnLinux (linuxArguments);
    ASSERT_EQ (onLinux.exitCode, 0) << onLinux.err;

    const auto fromWindows = readWav (file ("windows.wav")), fromLinux = readWav (file ("linux.wav"));
    ASSERT_EQ (fromWindows.samples.getNumChannels(), 2);
    // largestDifference() takes its bounds from the first buffer alone, so the lengths have to
    // agree before it reads the second at the same positions.
    ASSERT_EQ (fromWindows.samples.getNumSamples(), fromLinux.samples.getNumSamples());
    // Two silent files would agree perfectly; this makes sure there is sound to compare.
    ASSERT_GT (fromWindows.samples.getMagnitude (0, fromWindows.samples.getNumSamples()), 0.01f);

    const auto difference = largestDifference (fromWindows.samples, fromLinux.samples);
    RecordProperty ("largest_difference", juce::String (difference, 10).toStdString());
    std::printf ("%s: largest difference from the Linux render %.3g\n", GetParam().name, (double) difference);
    // A small tolerance instead of equality, since the two builds may round differently. 1.0e-5
    // against a full scale of 1.0 is 20 * log10 (0.00001) = -100 dB.
    EXPECT_LE (difference, 1.0e-5f);
}

// The lambda names index 0 "Demo" and any other index "ImpulseEveryStage". GoogleTest wants unique
// names, so a third case needs a name of its own there.
INSTANTIATE_TEST_SUITE_P (Cases, WindowsBuildRender, ::testing::Values (
    RenderCase { "demo, the main command's settings", false,
                 { "shimmer=0.45", "scatter=0.3", "shine=0.2", "shadow=0.35", "decay=0.5" } },
    RenderCase { "impulse, every stage", true,
                 { "amount=0.8", "tone=0.6", "glitter=0.7", "glitterTone=0.4", "time=0.15", "delayAmount=0.6",
                   "delayTone=0.3", "reverbAmount=0.8", "reverbTone=0.5", "decay=0.9" } }),
    [] (const auto& renderCase) { return renderCase.index == 0 ? std::string ("Demo") : std::string ("ImpulseEveryStage"); });

TEST_F (WindowsBuild, SavedStatesMoveBetweenLinuxAndWindows)
{
    const juce::StringArray settings { "--set", "decay=0.83", "--set", "shimmer=0.4", "--set", "tone=0.12" };

    auto saveOnWindows = settings, saveOnLinux = settings;
    saveOnWindows.addArray ({ "--save-state", "windows.vstpreset", "--set", "time=0.61" });
    saveOnLinux.addArray ({ "--save-state", "linux.vstpreset", "--set", "glitter=0.27" });
    ASSERT_EQ (renderOnWindows (saveOnWindows).exitCode, 0);
    ASSERT_EQ (renderOnLinux (saveOnLinux).exitCode, 0);

    for (const auto* state : { "windows.vstpreset", "linux.vstpreset" })
    {
        const auto onWindows = renderOnWindows ({ "--load-state", state, "--list", "-o", "windows.wav", "--format", "float32", "--quiet" });
        const auto onLinux = renderOnLinux ({ "--load-state", state, "--list", "-o", "linux.wav", "--format", "float32", "--quiet" });
        ASSERT_EQ (onWindows.exitCode, 0) << onWindows.err;
        ASSERT_EQ (onLinux.exitCode, 0) << onLinux.err;

        EXPECT_EQ (onWindows.out, onLinux.out) << state;
        EXPECT_NE (onLinux.out.find ("decay             0.83"), std::string::npos) << onLinux.out;
        EXPECT_LE (largestDifference (readWav (file ("windows.wav")).samples, readWav (file ("linux.wav")).samples), 1.0e-5f)
            << state;
    }

    // A VST3 preset names the audio component's class ID (32 hexadecimal digits) after its
    // "VST3" tag and version: the same class on both platforms.
    for (const auto* state : { "windows.vstpreset", "linux.vstpreset" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file (state).loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), 40u);
        EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 8, 32),
                   "ABCDEF019182FAEB4D616E7549636563") << state;
    }

    EXPECT_NE (renderOnLinux ({ "--load-state", "windows.vstpreset", "--list" }).out.find ("scatter           0.61"), std::string::npos);
    EXPECT_NE (renderOnWindows ({ "--load-state", "linux.vstpreset", "--list" }).out.find ("shine             0.27"), std::string::npos);
}
TEST_F (WindowsBuild, AProjectsQualityMovesBetweenLinuxAndWindows)
{
    // The demo phrase through shine: each build saves a state in High, and either build,
    // loading either state, renders what the Linux build renders in High.
    const juce::StringArray shine { "--set", "shine=1", "--set", "shine tone=0.5", "--format", "float32", "--quiet" };
    const auto withShine = [&shine] (juce::StringArray arguments) { arguments.addArray (shine); return arguments; };

    ASSERT_EQ (renderOnWindows (withShine ({ "--quality", "high", "--save-state", "windows.vstpreset", "-o", "saving.wav" })).exitCode, 0);
    ASSERT_EQ (renderOnLinux (withShine ({ "--quality", "high", "--save-state", "linux.vstpreset", "-o", "high.wav" })).exitCode, 0);
    ASSERT_EQ (renderOnLinux (withShine ({ "--quality", "standard", "-o", "standard.wav" })).exitCode, 0);
    const auto high = readWav (file ("high.wav")).samples, standard = readWav (file ("standard.wav")).samples;
    ASSERT_GT (largestDifference (high, standard), 1.0e-3f) << "High sounds otherwise than Standard";

    for (const auto* state : { "windows.vstpreset", "linux.vstpreset" })
    {
        ASSERT_EQ (renderOnWindows ({ "--load-state", state, "-o", "windows.wav", "--format", "float32", "--quiet" }).exitCode, 0);
        ASSERT_EQ (renderOnLinux ({ "--load-state", state, "-o", "linux.wav", "--format", "float32", "--quiet" }).exitCode, 0);
        EXPECT_LE (largestDifference (readWav (file ("windows.wav")).samples, high), 1.0e-5f) << state << " on Windows";
        EXPECT_LE (largestDifference (readWav (file ("linux.wav")).samples, high), 1.0e-5f) << state << " on Linux";
    }
}

TEST_F (WindowsBuild, TheRendererWorksInAUserFolderWhoseNameHasAccents)
{
    // The suite's Wine user is "José Müller"; the files add letters that no ANSI code page
    // holds with those, as a Polish or Greek name would.
    ASSERT_EQ (wineUser().getFileName(), utf8 (u8"José Müller"));
    const auto place = wineUser().getChildFile (utf8 (u8"Łódź Ψ"));
    const auto inWindows = [] (const juce::File& f) { return "C:\\users\\" + f.getRelativePathFrom (wineUser().getParentDirectory()).replaceCharacter ('/', '\\'); };
    place.deleteRecursively();
    ASSERT_TRUE (place.createDirectory());

    const auto input = place.getChildFile (utf8 (u8"démo ł.wav"));
    writeWav (input, impulse (2, 48000, 100), 48000.0, 32);
    const auto bundle = place.getChildFile (utf8 (u8"plug-ins é/lumenfold.vst3"));
    ASSERT_TRUE (windowsBundle.copyDirectoryTo (bundle));
    const auto state = place.getChildFile (utf8 (u8"état.vstpreset"));
    const auto output = place.getChildFile (utf8 (u8"résultat Ψ.wav"));
    const auto userPresets = wineUser().getChildFile ("Documents/VST3 Presets/quillmar/lumenfold");

    const auto render = [&] (juce::StringArray arguments)
    {
        arguments.insert (0, windowsPath (windowsRenderer));
        arguments.addArray (juce::StringArray { "--plugin", inWindows (bundle), "--quiet" });
        return wine (arguments, folder);
    };

    auto saved = render ({ "--set", "decay=0.7", "--set", "shimmer=0.5", "--save-state", inWindows (state) });
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    ASSERT_TRUE (state.existsAsFile());

    auto rendered = render ({ inWindows (input), "-o", inWindows (output), "--format", "float32", "--load-state", inWindows (state) });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;

    // The same through a preset of the user's, by its name.
    ASSERT_TRUE (userPresets.createDirectory());
    ASSERT_TRUE (state.copyFileTo (userPresets.getChildFile (utf8 (u8"Été.vstpreset"))));
    const auto byPreset = place.getChildFile ("preset.wav");
    rendered = render ({ inWindows (input), "-o", inWindows (byPreset), "--format", "float32", "--preset", utf8 (u8"Été") });
    ASSERT_EQ (rendered.exitCode, 0) << rendered.err;

    writeWav (file ("impulse.wav"), impulse (2, 48000, 100), 48000.0, 32);
    const auto onLinux = renderOnLinux ({ "impulse.wav", "-o", "linux.wav", "--format", "float32", "--quiet",
                                          "--set", "decay=0.7", "--set", "shimmer=0.5" });
    ASSERT_EQ (onLinux.exitCode, 0) << onLinux.err;

    for (const auto& made : { output, byPreset })
        EXPECT_LE (largestDifference (readWav (made).samples, readWav (file ("linux.wav")).samples), 1.0e-5f) << made.getFileName();

    // And an error names the path as it was given.
    const auto missing = render ({ inWindows (place.getChildFile (utf8 (u8"Ψ/x.wav"))), "-o", inWindows (output) });
    EXPECT_NE (missing.exitCode, 0);
    EXPECT_NE (missing.err.find (utf8 (u8"Ψ\\x.wav").toStdString()), std::string::npos) << missing.err;

    place.deleteRecursively();
    userPresets.deleteRecursively();
}

//==============================================================================
TEST_F (WindowsBuild, EditorShowsTheBackgroundAndKnobsWhereTheLinuxEditorDoes)
{
    const auto onWindows = renderOnWindows ({ "--screenshot", "windows.png" });
    ASSERT_EQ (onWindows.exitCode, 0) << onWindows.err;
    const auto onLinux = renderOnLinux ({ "--screenshot", "linux.png" });
    ASSERT_EQ (onLinux.exitCode, 0) << onLinux.err;

    const auto fromWindows = loadPng (file ("windows.png")), fromLinux = loadPng (file ("linux.png"));
    ASSERT_TRUE (fromWindows.isValid());
    ASSERT_EQ (fromWindows.getBounds(), fromLinux.getBounds());

    // Pixel for pixel nearly everywhere; the captions' letters are drawn by another renderer
    // (GDI outlines on Windows) and may differ in their edges and widths.
    EXPECT_GT (shareAlike (fromWindows, fromLinux, fromWindows.getBounds()), 0.95);

    // The knobs' discs (the middle of each knob's box, clear of the captions below them).
    const auto scale = fromWindows.getWidth() / 800.0f;
    for (auto knob : { juce::Rectangle<int> { 360, 330, 180, 180 }, juce::Rectangle<int> { 60, 600, 120, 120 },
                       juce::Rectangle<int> { 640, 120, 120, 120 } })
    {
        knob = knob.reduced (knob.getWidth() / 5);
        EXPECT_GT (shareAlike (fromWindows, fromLinux, (knob.toFloat() * scale).toNearestInt()), 0.99) << knob.toString();
    }
}

TEST_F (WindowsBuild, KnobsTurnWithTheMouseAndTheKeyboardAndRedraw)
{
    // The program keeps running while the test works its window. With --list it also prints the
    // parameters, which shows at the end what the mouse and the keys have changed.
    BackgroundProgram editing ("wine", { windowsPath (windowsRenderer), "--plugin", windowsPath (windowsBundle),
                                         "--edit", "--list" }, folder);

    const auto geometry = visibleWindowGeometry ("^lumenfold$", folder);
    ASSERT_FALSE (geometry.empty()) << "the editor's window appeared";

    // The editor is square, under the window's title bar.
    const auto width = geometry.at ("WIDTH"), titleBar = geometry.at ("HEIGHT") - width;
    const juce::Point<int> window { geometry.at ("X"), geometry.at ("Y") };
    // The title bar's height is what the window has beyond a square: 800 wide and 830 high would
    // give 30. Both sizes go into every screen position below, so a wrong reading has to stop the
    // test before it clicks.
    ASSERT_GT (width, 100);
    ASSERT_GT (titleBar, 0);

    // Turns a box in the editor's 800 units into screen pixels. With a window 800 wide at 100, 50
    // and a title bar of 30, the box at 360, 330 lands at 460, 410.
    const auto editorToScreen = [&] (juce::Rectangle<int> area)
    {
        return (area.toFloat() * (width / 800.0f)).toNearestInt() + window + juce::Point<int> { 0, titleBar };
    };
    // The first box is the knob to be dragged; the second covers another knob and its caption and
    // serves as the part that must not change.
    const auto knob = editorToScreen ({ 360, 330, 180, 180 }), caption = editorToScreen ({ 60, 600, 120, 120 });

    const auto before = settledScreenshot (folder);
    ASSERT_TRUE (before.isValid());

    const auto x = juce::String (knob.getCentreX());
    const auto y = knob.getCentreY();
    // The button goes down only once the pointer is over the knob, and the drag then climbs 80
    // pixels in eight moves of 10; screen coordinates grow downwards, so up means a smaller y.
    xdotool ({ "mousemove", x, juce::String (y), "mousedown", "1" }, folder);
    for (int step = 1; step <= 8; ++step)
        xdotool ({ "mousemove", x, juce::String (y - step * 10) }, folder);
    xdotool ({ "mouseup", "1" }, folder);

    // Passing the earlier picture makes the wait refuse a screen that still looks the same, which
    // would otherwise count as settled before the knob had redrawn. If nothing changes, the last
    // picture comes back and the next check fails.
    const auto after = settledScreenshot (folder, before);
    // More than 3 % of the pixels in the knob's box have to differ by more than shareAlike()
    // tolerates.
    EXPECT_LT (shareAlike (before, after, knob), 0.97) << "the knob redrew at its new value";
    EXPECT_EQ (shareAlike (before, after, caption), 1.0) << "the other knobs stayed as they were";

    // The dragged knob has the keyboard now: Tab takes it on to the next knob in the
    // parameters' order, whose keys then turn it.
    xdotool ({ "key", "--delay", "100", "Tab", "End", "Down", "Down" }, folder);

    // The framework's title bar has its close button at the right-hand end.
    xdotool ({ "mousemove", juce::String (window.x + width - titleBar / 2 - 2), juce::String (window.y + titleBar / 2),
               "click", "1" }, folder);
    // The list is read only after the exit, when the output is complete.
    ASSERT_EQ (editing.waitForExit (std::chrono::seconds (30)), 0) << "closing the window ends the edit";

    const auto listed = editing.out();
    // The blanks fill the name up to the value column, 10 letters + 8 blanks = 18, and keep the
    // search from stopping at the row "impression tone". The value is then read from offset 18.
    const auto row = listed.find ("impression        ");
    ASSERT_NE (row, std::string::npos) << listed;
    EXPECT_GT (std::stof (listed.substr (row + 18, 4)), 0.6f) << listed;
    // 0.98 fits End taking the knob to 1.00 and each of the two Down keys taking off 0.01. It also
    // shows that Tab had moved the keyboard on, since these keys left the dragged knob alone.
    EXPECT_NE (listed.find ("impression tone   0.98"), std::string::npos) << listed;
}

TEST_F (WindowsBuild, TheEditorsMenuSetsAPresetSavesOneAndKeepsTheSize)
{
    const auto presets = wineUser().getChildFile ("Documents/VST3 Presets/quillmar/lumenfold");
    const auto sizeSetting = wineUser().getChildFile ("AppData/Roaming/quillmar/lumenfold/editor.settings");
    presets.deleteRecursively();
    sizeSetting.deleteFile();

    const auto edit = [this] (const juce::StringArray& more)
    {
        juce::StringArray arguments { windowsPath (windowsRenderer), "--plugin", windowsPath (windowsBundle), "--edit" };
        arguments.addArray (more);
        return std::make_unique<BackgroundProgram> ("wine", arguments, folder);
    };
    const auto isShowing = [this] (const char* name)
    {
        return runProgram ("xdotool", { "search", "--onlyvisible", "--name", name }, folder).exitCode == 0;
    };
    // Under Wine the framework's menus and dialogs take their choice at once, but the plug-in
    // hears of it (and the window goes) only some seconds later.
    const auto waitUntilGone = [&] (const char* name)
    {
        for (int tries = 0; tries < 120 && isShowing (name); ++tries)
            std::this_thread::sleep_for (std::chrono::milliseconds (250));

        return ! isShowing (name);
    };
    // An item is clicked where the menu shows it: the framework's menu under Wine has rows of
    // 22 pixels, its first item 46 pixels below its top, and every later section's heading
    // adds 33 (the keys, typed into a menu that Wine gives the keyboard to only some time after
    // it shows, were lost now and then).
    const auto chooseFromMenu = [&] (const EditorWindowOnScreen& window, int section, int rowsAbove)
    {
        // The editor has drawn what the last choice changed before it is asked again.
        settledScreenshot (folder);
        click (window.ground(), "3", folder);
        auto menu = visibleWindowGeometry ("^menu$", folder);

        for (int tries = 0; tries < 80 && menu.empty(); ++tries)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            menu = visibleWindowGeometry ("^menu$", folder);
        }

        if (menu.empty())
            return false;

        // The pointer rests on the item until the menu has drawn it chosen (the framework takes
        // no click in a menu's first moments), then clicks.
        const juce::Point<int> item (menu.at ("X") + 60, menu.at ("Y") + 46 + 22 * rowsAbove + 33 * section);
        xdotool ({ "mousemove", juce::String (item.x), juce::String (item.y) }, folder);
        settledScreenshot (folder);
        click (item, "1", folder);
        return waitUntilGone ("^menu$");
    };

    auto editing = edit ({ "--save-state", windowsPath (file ("edited.vstpreset")) });
    const auto window = EditorWindowOnScreen::find (folder);
    ASSERT_GT (window.titleBar(), 0) << "the editor's window appeared";
    const auto frame = window.bounds.getWidth() - 800;   // the editor at the display's scale of 1, in a thin frame
    ASSERT_GE (frame, 0);
    ASSERT_LE (frame, 4);

    ASSERT_TRUE (chooseFromMenu (window, 0, 8)) << "\"Dark Hall\" was chosen";
    ASSERT_TRUE (chooseFromMenu (window, 1, 12 + 1)) << "\"Save preset...\" was chosen, after the factory presets and \"None saved yet\"";

    const auto dialog = visibleWindowGeometry ("^Save preset$", folder);
    ASSERT_FALSE (dialog.empty()) << "the dialog asking for the preset's name appeared";
    const juce::Rectangle<int> dialogArea (dialog.at ("X"), dialog.at ("Y"), dialog.at ("WIDTH"), dialog.at ("HEIGHT"));
    click (dialogArea.getRelativePoint (0.5f, 0.53f), "1", folder);   // the name field (no window manager gives it the keyboard)
    xdotool ({ "type", "--delay", "50", "Night Walk" }, folder);
    xdotool ({ "key", "Return" }, folder);
    ASSERT_TRUE (waitUntilGone ("^Save preset$"));

    ASSERT_TRUE (chooseFromMenu (window, 2, 12 + 1 + 2 + 1)) << "\"75 %\" was chosen, after the one user preset, saving, loading and 50 %";
    auto shrunk = EditorWindowOnScreen::find (folder);
    for (int tries = 0; tries < 40 && shrunk.bounds.getWidth() != 600 + frame; ++tries)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
        shrunk = EditorWindowOnScreen::find (folder);
    }
    EXPECT_EQ (shrunk.bounds.getWidth(), 600 + frame) << "75 % of the host's scale";

    click (shrunk.closeButton(), "1", folder);
    ASSERT_EQ (editing->waitForExit (std::chrono::seconds (60)), 0) << "closing the window ends the edit";

    // The state after the edit is the factory preset's, byte for byte, and so is the saved one's.
    for (const auto* preset : { "Dark Hall", "Night Walk" })
    {
        const auto saved = file (juce::String (preset) + ".vstpreset");
        ASSERT_EQ (renderOnWindows ({ "--preset", preset, "--save-state", windowsPath (saved) }).exitCode, 0) << preset;
        EXPECT_TRUE (file ("edited.vstpreset").hasIdenticalContentTo (saved)) << preset;
    }

    const auto listed = renderOnWindows ({ "--list-presets" }).out;
    EXPECT_NE (listed.find ("Night Walk\tC:\\users\\" + wineUser().getFileName().toStdString() + "\\Documents\\VST3 Presets"), std::string::npos) << listed;
    EXPECT_EQ (sizeSetting.loadFileAsString(), juce::String ("size=75\n"));

    // Opened again, the editor keeps the size.
    auto reopened = edit ({});
    const auto again = EditorWindowOnScreen::find (folder);
    EXPECT_EQ (again.bounds.getWidth(), shrunk.bounds.getWidth());
    click (again.closeButton(), "1", folder);
    EXPECT_EQ (reopened->waitForExit (std::chrono::seconds (60)), 0);

    presets.deleteRecursively();
    sizeSetting.deleteFile();
}
} // namespace
