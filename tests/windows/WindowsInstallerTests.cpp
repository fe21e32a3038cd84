/*  The Windows installer under Wine, as a Windows user meets it: silently with the default and
    with chosen components, through its pages with the keyboard, over an earlier installation and
    over itself, and taken away again, each time leaving the prefix (files, registry entry, PATH)
    as it found it. LUMENFOLD_INSTALLER_PAGES=folder also saves a picture of every page. */

#include "DisplayHelpers.h"
#include "ProgramRun.h"
#include "UnderWine.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

namespace
{
using namespace lumenfold::test;

const auto uninstallKey = juce::String ("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quillmar lumenfold");
const auto environmentKey = juce::String ("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");

/** Every file and folder under a folder, as paths relative to it. Links are listed but not
    followed: Wine links the user's Desktop, Documents and the like to folders of the Linux home,
    where other programs come and go. */
void collectEverythingUnder (const juce::File& root, const juce::File& folder, std::set<std::string>& paths)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        paths.insert (file.getRelativePathFrom (root).toStdString());

        if (entry.isDirectory() && ! file.isSymbolicLink())
            collectEverythingUnder (root, file, paths);
    }
}

std::set<std::string> everythingUnder (const juce::File& root)
{
    std::set<std::string> paths;
    collectEverythingUnder (root, root, paths);
    return paths;
}

/** A registry value's data as reg prints it, or nothing when there is no such value. */
std::optional<std::string> registryValue (const juce::String& key, const juce::String& name, const juce::File& folder)
{
    // Wine's reg now and then fails to start on a loaded machine; a value that is not there
    // fails every time.
    auto result = wine ({ "reg", "query", key, "/v", name }, folder);

    for (int retry = 0; retry < 3 && result.exitCode != 0; ++retry)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (500));
        result = wine ({ "reg", "query", key, "/v", name }, folder);
    }

    if (result.exitCode != 0)
        return std::nullopt;

    for (const auto& line : juce::StringArray::fromLines (juce::String (result.out)))
    {
        auto tokens = juce::StringArray::fromTokens (line.trim(), "    ", "");
        tokens.removeEmptyStrings();

        if (tokens.size() >= 3 && tokens[0] == name && tokens[1].startsWith ("REG_"))
            return line.fromFirstOccurrenceOf (tokens[1], false, false).trim().toStdString();
    }

    return std::string();
}

/** A preset of the user's own, saved into a folder for the time of a test and taken away again
    with whichever folders up to the boundary are then empty. */
struct UserPreset
{
    UserPreset (const juce::File& presetFolder, const juce::File& boundaryFolder)
        : file (presetFolder.getChildFile ("Own Sound (test).vstpreset")), boundary (boundaryFolder)
    {
        presetFolder.createDirectory();
        file.replaceWithText ("a user's own preset");
    }

    ~UserPreset()
    {
        file.deleteFile();

        for (auto parent = file.getParentDirectory(); parent.isAChildOf (boundary); parent = parent.getParentDirectory())
            if (! parent.deleteFile())   // only an empty folder goes
                break;
    }

    const juce::File file, boundary;
};

class WindowsInstaller : public WindowsBuild
{
protected:
    juce::File documents() const { return wineUser().getChildFile ("Documents"); }

    const juce::File driveC = winePrefix.getChildFile ("drive_c");
    const juce::File plugin = driveC.getChildFile ("Program Files/Common Files/VST3/lumenfold.vst3");
    const juce::File presets = driveC.getChildFile ("ProgramData/VST3 Presets/quillmar/lumenfold");
    const juce::File programFolder = driveC.getChildFile ("Program Files/quillmar/lumenfold");
    const juce::File tool = programFolder.getChildFile ("lumenfold-render.exe");

    const juce::File installedModule = plugin.getChildFile ("Contents/x86_64-win/lumenfold.vst3");

    std::optional<std::string> entry (const char* name) const { return registryValue (uninstallKey, name, folder); }

    /** A program's resources as the resource compiler writes them: its version information. */
    juce::String describedAs (const juce::File& program) const
    {
        const auto resources = runProgram ("x86_64-w64-mingw32-windres", { "-i", program.getFullPathName(), "-O", "rc" }, folder);
        EXPECT_EQ (resources.exitCode, 0) << program.getFullPathName() << ": " << resources.err;
        return resources.out;
    }
    std::string systemPath() const { return registryValue (environmentKey, "Path", folder).value_or ("(none)"); }

    /** What an installation may change: the files of drive C and the system's PATH. */
    struct PrefixState
    {
        std::set<std::string> files;
        std::string path;
    };

    PrefixState prefixState() const { return { everythingUnder (driveC), systemPath() }; }

    int install (const juce::File& installer, juce::StringArray options = {}) const
    {
        options.insert (0, windowsPath (installer));
        options.insert (1, "/S");
        const auto result = wine (options, folder).exitCode;
        waitForWine();
        return result;
    }

    void uninstall() const
    {
        ASSERT_EQ (wine ({ "C:\\Program Files\\quillmar\\lumenfold\\uninstall.exe", "/S" }, folder).exitCode, 0);
        waitForWine();

        // The uninstaller ran as a copy of itself in a temporary folder, which Windows removes
        // when it next starts: restart.
        runProgram ("wineboot", { "--restart" }, folder);
        waitForWine();
    }

    /** What an installation left behind or took away, against the prefix before it. */
    void expectThePrefixAsBefore (const PrefixState& before) const
    {
        const auto after = prefixState();
        std::vector<std::string> added, removed;
        std::set_difference (after.files.begin(), after.files.end(), before.files.begin(), before.files.end(), std::back_inserter (added));
        std::set_difference (before.files.begin(), before.files.end(), after.files.begin(), after.files.end(), std::back_inserter (removed));
        EXPECT_EQ (added, std::vector<std::string>()) << "left behind";
        EXPECT_EQ (removed, std::vector<std::string>()) << "taken away";
        EXPECT_FALSE (entry ("DisplayName").has_value()) << "the entry in the Apps list is gone";
        EXPECT_EQ (after.path, before.path);
    }

    void expectTheFactoryPresets (bool installed) const
    {
        const auto built = windowsBuild.getChildFile ("presets/vst3").findChildFiles (juce::File::findFiles, false, "*.vstpreset");
        ASSERT_EQ (built.size(), 12);

        for (const auto& preset : built)
        {
            const auto copy = presets.getChildFile (preset.getFileName());
            EXPECT_EQ (copy.existsAsFile(), installed) << copy.getFullPathName();

            if (installed)
            {
                EXPECT_TRUE (copy.hasIdenticalContentTo (preset)) << preset.getFileName();
            }
        }
    }
};

TEST_F (WindowsInstaller, SilentlyInstallsThePluginPresetsAndToolWithTheirAppsEntry)
{
    ASSERT_TRUE (windowsInstaller.existsAsFile());
    const auto pathBefore = systemPath();
    ASSERT_FALSE (entry ("DisplayName").has_value()) << "not installed yet";

    ASSERT_EQ (install (windowsInstaller), 0);

    EXPECT_TRUE (installedModule.hasIdenticalContentTo (windowsModule));
    expectTheFactoryPresets (true);
    EXPECT_TRUE (tool.hasIdenticalContentTo (windowsRenderer));
    EXPECT_EQ (systemPath(), pathBefore) << "the PATH is left alone unless asked";

    // The user manual, every picture its page shows, and its shortcut in every user's Start menu.
    const auto manual = programFolder.getChildFile ("manual/user-manual.html");
    ASSERT_TRUE (manual.existsAsFile());
    int pictures = 0;

    for (auto text = manual.loadFileAsString(); text.contains ("src=\"");)
    {
        text = text.fromFirstOccurrenceOf ("src=\"", false, false);
        const auto picture = text.upToFirstOccurrenceOf ("\"", false, false);
        EXPECT_TRUE (manual.getSiblingFile (picture).existsAsFile()) << picture;
        ++pictures;
    }

    EXPECT_GE (pictures, 15);
    EXPECT_TRUE (driveC.getChildFile ("ProgramData/Microsoft/Windows/Start Menu/Programs/lumenfold/lumenfold user manual.lnk").existsAsFile());

    // The entry in Windows' list of installed apps.
    EXPECT_EQ (entry ("DisplayName"), "lumenfold");
    EXPECT_EQ (entry ("DisplayVersion"), LUMENFOLD_VERSION);
    EXPECT_EQ (entry ("Publisher"), "quillmar");
    EXPECT_EQ (entry ("DisplayIcon"), "C:\\Program Files\\quillmar\\lumenfold\\uninstall.exe,0");
    const auto size = std::stoul (entry ("EstimatedSize").value_or ("0x0"), nullptr, 16);
    EXPECT_GT (size, 5000u) << "KiB";
    EXPECT_LT (size, 100000u) << "KiB";

    // The installed tool finds the installed plug-in and the factory presets where every
    // user's presets are, and describes the Windows folders.
    const auto listed = wine ({ windowsPath (tool), "--list-presets" }, folder);
    EXPECT_EQ (listed.exitCode, 0) << listed.err;
    EXPECT_NE (listed.out.find ("Dark Hall"), std::string::npos) << listed.out;
    EXPECT_NE (listed.out.find ("C:\\ProgramData\\VST3 Presets\\quillmar\\lumenfold"), std::string::npos) << listed.out;

    const auto loaded = wine ({ windowsPath (tool), "--preset", "Dark Hall", "--list" }, folder);
    const auto onLinux = renderOnLinux ({ "--preset", "Dark Hall", "--list" });
    EXPECT_EQ (loaded.exitCode, 0) << loaded.err;
    EXPECT_EQ (loaded.out, onLinux.out) << "the same values as the Linux build's preset";

    const auto help = wine ({ windowsPath (tool), "--help" }, folder).out;
    EXPECT_NE (help.find ("%CommonProgramFiles%\\VST3\\lumenfold.vst3"), std::string::npos) << help;
    EXPECT_NE (help.find ("%ProgramData%\\VST3 Presets"), std::string::npos) << help;
    EXPECT_EQ (help.find ("~/.vst3"), std::string::npos) << help;
    EXPECT_EQ (help.find ("Xvfb"), std::string::npos) << help;

    // The installer and the uninstaller each say what they are in their properties.
    EXPECT_TRUE (describedAs (windowsInstaller).contains ("\"FileDescription\", \"lumenfold " LUMENFOLD_VERSION " setup\""));
    EXPECT_TRUE (describedAs (programFolder.getChildFile ("uninstall.exe"))
                     .contains ("\"FileDescription\", \"lumenfold " LUMENFOLD_VERSION " uninstaller\""));

    // Presets of the user's own, beside the factory ones and in Documents, outlive lumenfold.
    const UserPreset shared (presets, driveC.getChildFile ("ProgramData")),
                     own (documents().getChildFile ("VST3 Presets/quillmar/lumenfold"), documents());
    uninstall();
    EXPECT_TRUE (shared.file.existsAsFile());
    EXPECT_TRUE (own.file.existsAsFile());
    expectTheFactoryPresets (false);
    EXPECT_FALSE (plugin.exists());
}

TEST_F (WindowsInstaller, SilentInstallAndUninstallLeaveThePrefixAsItWas)
{
    const auto before = prefixState();

    ASSERT_EQ (install (windowsInstaller), 0);
    uninstall();
    expectThePrefixAsBefore (before);
}

TEST_F (WindowsInstaller, ChosenComponentsAndThePathComeAndGo)
{
    const auto before = prefixState();

    EXPECT_EQ (install (windowsInstaller, { "/COMPONENTS=presets,nonsense" }), 2) << "an unknown component is refused";
    EXPECT_FALSE (plugin.exists());

    ASSERT_EQ (install (windowsInstaller, { "/COMPONENTS=tool,path" }), 0);
    EXPECT_TRUE (plugin.isDirectory()) << "the plug-in always comes";
    expectTheFactoryPresets (false);
    EXPECT_TRUE (tool.existsAsFile());
    EXPECT_EQ (systemPath(), before.path + ";C:\\Program Files\\quillmar\\lumenfold");

    // A new command prompt finds the tool by its name alone.
    const auto found = wine ({ "cmd", "/c", "lumenfold-render --help" }, folder);
    EXPECT_EQ (found.exitCode, 0) << found.err;
    EXPECT_NE (found.out.find ("usage: lumenfold-render"), std::string::npos) << found.out;

    uninstall();
    expectThePrefixAsBefore (before);
}

TEST_F (WindowsInstaller, ReplacesAnEarlierBuildAndItselfKeepingOneEntry)
{
    // An earlier build: the same installer made as version 0.9.0, with the tool on the PATH.
    const auto earlier = file ("lumenfold-0.9.0-win64-setup.exe");
    const auto made = runProgram ("makensis", { "-V2", "-NOCD", "-DVERSION=0.9.0", "-DOUTFILE=" + earlier.getFullPathName(),
        "-DINPUTS=" + windowsBuild.getChildFile ("installer/inputs.nsh").getFullPathName(), LUMENFOLD_INSTALLER_SCRIPT }, folder);
    ASSERT_EQ (made.exitCode, 0) << made.out << made.err;

    const auto before = prefixState();

    ASSERT_EQ (install (earlier, { "/COMPONENTS=tool,path" }), 0);
    EXPECT_EQ (entry ("DisplayVersion"), "0.9.0");
    EXPECT_NE (systemPath(), before.path);

    // This build over it, choosing nothing: the earlier one is gone, its entry is this build's,
    // and what was chosen before is chosen again (the tool, on the PATH once).
    ASSERT_EQ (install (windowsInstaller), 0);
    EXPECT_EQ (entry ("DisplayVersion"), LUMENFOLD_VERSION);
    EXPECT_EQ (systemPath(), before.path + ";C:\\Program Files\\quillmar\\lumenfold");
    EXPECT_EQ (entry ("Components"), "tool,path") << wine ({ "reg", "query", uninstallKey }, folder).out;
    expectTheFactoryPresets (false);
    EXPECT_TRUE (tool.existsAsFile());

    // And over itself, now without the tool: what it no longer installs is gone, the PATH
    // entry included.
    ASSERT_EQ (install (windowsInstaller, { "/COMPONENTS=presets" }), 0);
    EXPECT_EQ (entry ("DisplayVersion"), LUMENFOLD_VERSION);
    EXPECT_FALSE (tool.exists());
    EXPECT_EQ (systemPath(), before.path);
    expectTheFactoryPresets (true);
    EXPECT_TRUE (installedModule.hasIdenticalContentTo (windowsModule));

    // One entry in Windows' list of installed apps, whatever came before.
    const auto keys = juce::StringArray::fromLines (juce::String (wine ({ "reg", "query", uninstallKey.upToLastOccurrenceOf ("\\", false, false) }, folder).out));
    EXPECT_EQ (std::count_if (keys.begin(), keys.end(), [] (const juce::String& key) { return key.containsIgnoreCase ("lumenfold"); }), 1)
        << keys.joinIntoString ("\n");

    uninstall();
    expectThePrefixAsBefore (before);
}

TEST_F (WindowsInstaller, GraphicalInstallerCanBeWalkedThroughWithTheKeyboard)
{
    const auto before = prefixState();
    const auto pagesFolder = juce::SystemStats::getEnvironmentVariable ("LUMENFOLD_INSTALLER_PAGES", {});

    BackgroundProgram installing ("wine", { windowsPath (windowsInstaller) }, folder);
    const auto geometry = visibleWindowGeometry ("^lumenfold " LUMENFOLD_VERSION " Setup$", folder);
    ASSERT_FALSE (geometry.empty()) << "the installer's window appeared";
    const juce::Rectangle<int> window { geometry.at ("X"), geometry.at ("Y"), geometry.at ("WIDTH"), geometry.at ("HEIGHT") };

    // Each page in turn, taken with Enter (its default button: Next, I Agree, Next, Install);
    // the installation itself moves on to the last page by itself.
    const char* const pages[] { "welcome", "licence", "components", "folder", "finish" };
    juce::Image previous;

    for (const auto* page : pages)
    {
        // The last page comes once the installation has registered itself.
        for (int wait = 0; page == pages[4] && ! entry ("DisplayVersion").has_value() && wait < 120; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (500));

        const auto shown = settledScreenshot (folder, previous);
        ASSERT_TRUE (shown.isValid()) << page;
        EXPECT_LT (shareAlike (shown, previous.isValid() ? previous : juce::Image (juce::Image::RGB, shown.getWidth(), shown.getHeight(), true), window), 0.99)
            << page << " is a page of its own";

        if (pagesFolder.isNotEmpty())
            juce::PNGImageFormat().writeImageToStream (shown.getClippedImage (window),
                                                       *juce::File (pagesFolder).getChildFile (juce::String ("installer-") + page + ".png").createOutputStream());

        previous = shown;
        xdotool ({ "key", "Return" }, folder);
    }

    ASSERT_EQ (installing.waitForExit (std::chrono::seconds (60)), 0) << "Finish ends the installer";
    waitForWine();

    EXPECT_TRUE (installedModule.hasIdenticalContentTo (windowsModule));
    expectTheFactoryPresets (true);
    EXPECT_TRUE (tool.existsAsFile());
    EXPECT_EQ (entry ("DisplayVersion"), LUMENFOLD_VERSION);

    uninstall();
    expectThePrefixAsBefore (before);
}
} // namespace
