/*  The menu behind the editor's background: presets from the factory and the user's own, and
    the editor's size, as the editor's code does them (the desktop tests drive the same menu with
    a mouse and keys). */

#include "EditorParts.h"
#include "HostileStates.h"
#include "ProcessorHelpers.h"
#include "Vst3PresetFiles.h"
#include "presets/FactoryPresetTable.h"
#include "presets/PresetFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** What the renames of this program onto the files watched found there, and whether the next
    such rename fails. */
struct RenameWatch
{
    bool isWatched (const char* to) const { return std::find (targets.begin(), targets.end(), std::string (to)) != targets.end(); }

    std::vector<std::string> targets;
    std::atomic<int> intoAMissingTarget { 0 }, intoAWholeTarget { 0 };
    std::atomic<bool> failNext { false };
};

RenameWatch renames;
} // namespace

/** Every rename this program makes, the framework's and the plug-in's: onto a watched file,
    it notes whether the file still stands at that moment, and fails when told to. */
extern "C" int rename (const char* from, const char* to) noexcept
{
    if (renames.isWatched (to))
    {
        struct stat status {};
        (stat (to, &status) == 0 ? renames.intoAWholeTarget : renames.intoAMissingTarget).fetch_add (1);

        if (renames.failNext.exchange (false))
        {
            errno = EIO;
            return -1;
        }
    }

    return renameat (AT_FDCWD, from, AT_FDCWD, to);
}

namespace juce
{
// The framework's own step of its message loop, for a modal callback to arrive.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace lumenfold::test;
using lumenfold::EditorMenu;

// A menu item's visible state copied out by value, so that tests can look at it without holding on
// to the menu.
struct ShownItem
{
    juce::String text;
    int id;
    bool enabled, ticked, header;
};

std::vector<ShownItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<ShownItem> items;

    // The iterator stands before the first item until next is called, and by default it does not
    // descend into submenus, so only top-level items are collected.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader });
    }

    return items;
}

// The texts come in menu order, so comparing the whole array checks both which items are ticked
// and that nothing else is.
juce::StringArray tickedOf (const juce::PopupMenu& menu)
{
    juce::StringArray ticked;

    for (const auto& item : itemsOf (menu))
        if (item.ticked)
            ticked.add (item.text);

    return ticked;
}

int idOf (const juce::PopupMenu& menu, const juce::String& text)
{
    // The first match wins. Factory presets stand above the user's, so a name found in both
    // sections gives the factory preset's id.
    for (const auto& item : itemsOf (menu))
        if (item.text == text)
            return item.id;

    // This marks the test as failed without stopping it; the 0 returned is the id a JUCE menu
    // gives when nothing was picked.
    ADD_FAILURE() << "no item " << text;
    return 0;
}

std::vector<lumenfold::presets::FactoryPreset> factoryTable()
{
    juce::String error;
    auto presets = lumenfold::presets::readFactoryPresets (juce::File (LUMENFOLD_PRESET_TABLE), error);
    // A table that cannot be read fails the calling test here, with the reader's own message,
    // though the test goes on with whatever was returned.
    EXPECT_TRUE (error.isEmpty()) << error;
    return presets;
}

void expectValues (OrvanelAudioProcessor& processor, const lumenfold::EngineParameters& expected)
{
    // Each table row carries a pointer to its member in EngineParameters, so a parameter added to
    // the table is compared here without further changes.
    for (const auto& parameter : lumenfold::parameterTable)
        EXPECT_FLOAT_EQ (valueOf (processor, parameter.id), expected.*(parameter.setting)) << parameter.id;
}

// A juce::String made straight from a char literal expects ASCII, so these bytes go through
// fromUTF8 to become one character.
const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");

using EditorMenuTest = EditorTest;

TEST_F (EditorMenuTest, OffersTheFactoryPresetsTheUsersOwnAndTheSizes)
{
    auto& menu = editor->getMenu();
    const auto items = itemsOf (menu.build());

    std::vector<juce::String> expected { "Factory presets" };
    for (const auto& preset : factoryTable())
        expected.push_back (preset.name);
    for (const auto* text : { "User presets", "None saved yet" })
        expected.emplace_back (text);
    expected.push_back ("Save preset" + ellipsis);
    expected.push_back ("Load preset file" + ellipsis);
    for (const auto* text : { "Size", "50 %", "75 %", "100 %", "150 %", "Quality", "Standard", "High", "High for renders" })
        expected.emplace_back (text);

    std::vector<juce::String> shown;
    for (const auto& item : items)
        shown.push_back (item.text);

    ASSERT_EQ (shown, expected);
    EXPECT_TRUE (items[0].header);
    EXPECT_FALSE (items[14].enabled) << "the place of the user's presets, while there are none";

    // The defaults are no preset, Standard quality; the size is the host's own.
    const auto built = menu.build();
    EXPECT_EQ (tickedOf (built), (juce::StringArray { "100 %", "Standard" }));
}

TEST_F (EditorMenuTest, AFactoryPresetSetsAllTenValuesAsOneEditTheHostRecordsAndIsTicked)
{
    auto& menu = editor->getMenu();
    const auto table = factoryTable();
    const auto& darkHall = table[8];
    ASSERT_EQ (darkHall.name, "Dark Hall");

    const HostEars host (processor);
    menu.choose (idOf (menu.build(), "Dark Hall"));

    expectValues (processor, darkHall.values);

    std::vector<std::string> gestures;
    for (const auto* kind : { "begin ", "end " })
        for (int index = 0; index < 10; ++index)
            gestures.push_back (kind + std::to_string (index));

    EXPECT_EQ (host.gestures, gestures) << "every value inside every parameter's gesture";
    EXPECT_EQ (host.changed, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 })) << "every value is told, changed or not";
    EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { "Dark Hall", "100 %", "Standard" }));

    setParameter (processor, "decay", 0.5f);
    EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { "100 %", "Standard" })) << "no longer what the preset holds";
}

TEST_F (EditorMenuTest, APresetSavedFromTheMenuIsTheFileAHostSavesAndLoadsBack)
{
    auto& menu = editor->getMenu();
    menu.choose (idOf (menu.build(), "Dark Hall"));
    ASSERT_EQ (menu.savePreset ("Dark Hall"), "");

    // Byte for byte what the build saved for the factory preset through the VST3 module, as a
    // host saves one.
    const auto saved = user.userPresets().getChildFile ("Dark Hall.vstpreset");
    juce::MemoryBlock ours, hosts;
    ASSERT_TRUE (saved.loadFileAsData (ours));
    ASSERT_TRUE (juce::File (LUMENFOLD_BUILT_PRESETS).getChildFile ("Dark Hall.vstpreset").loadFileAsData (hosts));
    EXPECT_EQ (ours, hosts);

    ASSERT_EQ (menu.savePreset ("  Night/Walk: 2 "), "");
    EXPECT_TRUE (user.userPresets().getChildFile ("NightWalk 2.vstpreset").existsAsFile()) << "a name made fit for a file";
    EXPECT_NE (menu.savePreset (" .. "), "") << "no name left";

    // Listed, in natural order, ticked while the values match; chosen, it sets them back. The
    // file that is the factory preset (as the main command installs them into this folder) is
    // listed once, as a factory preset; a preset of the user's under a factory name is the user's.
    setParameter (processor, "amount", 0.9f);
    ASSERT_EQ (menu.savePreset ("Cathedral"), "");
    auto built = menu.build();
    EXPECT_EQ (tickedOf (built), (juce::StringArray { "Cathedral", "100 %", "Standard" }));

    std::vector<juce::String> userItems;
    for (const auto& item : itemsOf (built))
        if (item.id >= EditorMenu::firstUserPreset && item.id < EditorMenu::savePresetItem)
            userItems.push_back (item.text);
    EXPECT_EQ (userItems, (std::vector<juce::String> { "Cathedral", "NightWalk 2" }));

    const HostEars host (processor);
    menu.choose (EditorMenu::firstUserPreset + 1);
    EXPECT_FLOAT_EQ (valueOf (processor, "amount"), 0.3f);
    EXPECT_EQ (host.gestures.size(), 20u);
    EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { "Dark Hall", "NightWalk 2", "100 %", "Standard" }));
}

TEST_F (EditorMenuTest, TheQualityIsChosenTickedAndKeptByTheProjectButNotByAPreset)
{
    auto& menu = editor->getMenu();
    menu.choose (idOf (menu.build(), "High for renders"));
    EXPECT_EQ (processor.getQuality(), lumenfold::Quality::highForRenders);
    EXPECT_EQ (processor.getLatencySamples(), 32) << "told to the host";
    EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { "100 %", "High for renders" }));

    juce::MemoryBlock project;
    processor.getStateInformation (project);
    const auto projectXml = juce::AudioProcessor::getXmlFromBinary (project.getData(), (int) project.getSize());
    ASSERT_NE (projectXml, nullptr);
    EXPECT_EQ (projectXml->getStringAttribute ("quality"), "high-for-renders");

    // A preset saved now, loaded into an instance at High, sets the knobs and leaves it High.
    ASSERT_EQ (menu.savePreset ("Night"), "");
    juce::MemoryBlock preset;
    ASSERT_TRUE (user.userPresets().getChildFile ("Night.vstpreset").loadFileAsData (preset));
    EXPECT_EQ (std::string (static_cast<const char*> (preset.getData()), preset.getSize()).find ("quality"), std::string::npos);

    menu.choose (idOf (menu.build(), "High"));
    setParameter (processor, "amount", 0.9f);
    menu.choose (idOf (menu.build(), "Night"));
    EXPECT_FLOAT_EQ (valueOf (processor, "amount"), 0.5f);
    EXPECT_EQ (processor.getQuality(), lumenfold::Quality::high);

    menu.choose (idOf (menu.build(), "Standard"));
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST_F (EditorMenuTest, APresetFileThatIsRefusedChangesNothingAndSaysWhy)
{
    auto& menu = editor->getMenu();
    // A genuine preset is the raw material for the damaged ones, so that most cases differ from a
    // good file in just one respect.
    ASSERT_EQ (menu.savePreset ("Good"), "");
    juce::MemoryBlock good;
    ASSERT_TRUE (user.userPresets().getChildFile ("Good.vstpreset").loadFileAsData (good));
    const std::vector<uint8_t> real (static_cast<const uint8_t*> (good.getData()),
                                     static_cast<const uint8_t*> (good.getData()) + good.getSize());

    auto withChunkEntry = [&] (uint64_t offset, uint64_t size)
    {
        auto bytes = real;
        // An entry in the chunk list is a four-byte id, then offset and size as 64-bit
        // little-endian numbers; adding 4 skips the id. A size of 1 << 30, for example, puts 0x40
        // into the fourth size byte and zeros into the rest.
        const auto entry = firstChunkEntry (bytes) + 4;
        for (int i = 0; i < 8; ++i)
        {
            bytes[entry + (size_t) i] = (uint8_t) (offset >> (8 * i));
            bytes[entry + 8 + (size_t) i] = (uint8_t) (size >> (8 * i));
        }
        return bytes;
    };

    auto otherPlugin = real;
    // In a .vstpreset header the class ID starts at byte 8, after the four-byte magic and the
    // four-byte version. Changing its first character makes the file belong to a different
    // plug-in.
    otherPlugin[8] = 'F';

    // Each entry has its own ground for refusal. The offset of ~0 with size 16 is there for its
    // sum, which wraps around to 15 in 64 bits and would pass a plain check of offset plus size
    // against the file's length. The last entry is one byte over the megabyte.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files {
        { "text", { 'h', 'e', 'l', 'l', 'o' } },
        { "another plug-in's preset", otherPlugin },
        { "a chunk reaching past the end", withChunkEntry (48, 1u << 30) },
        { "a chunk at an offset beyond 64 bits' worth", withChunkEntry (~0ull, 16) },
        { "no component chunk", vstPreset (real, { { "Cont", {} } }) },
        { "a truncated chunk list", std::vector<uint8_t> (real.begin(), real.end() - 10) },
        { "more than a megabyte", std::vector<uint8_t> (1024 * 1024 + 1, 0) },
    };

    // These put a bad state inside the preset container, so the refusal has to come from reading
    // the state and not from the file's layout.
    for (auto& hostile : hostileStates())
        files.push_back ({ "a state " + hostile.name, vstPreset (real, { { "Comp", hostile.bytes } }) });

    setParameter (processor, "glitter", 0.42f);
    // Taken after the change above, so a refused load that reset the parameters would show up as
    // well as one that applied part of a file.
    const auto before = processor.currentValues();

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        const auto file = user.home().getChildFile ("refused.vstpreset");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        // A new recorder for each file keeps one case's gestures from being blamed on the next.
        const HostEars host (processor);
        EXPECT_NE (menu.loadPresetFile (file), "");
        EXPECT_TRUE (host.gestures.empty());
        expectValues (processor, before);
    }

    // Among the user's presets, a refused file is listed; chosen, it is refused with a message.
    const auto damaged = user.userPresets().getChildFile ("Damaged.vstpreset");
    ASSERT_TRUE (damaged.replaceWithText ("not a preset"));
    menu.choose (idOf (menu.build(), "Damaged"));

    // Chosen from the menu, a failed load has no caller to return its message to, so it opens a
    // dialog. The cast gives null when there is none or it is of another kind.
    auto* message = dynamic_cast<juce::AlertWindow*> (menu.openDialog());
    ASSERT_NE (message, nullptr);
    EXPECT_EQ (message->getDescription(), "lumenfold. The preset \"Damaged\" was not loaded: it is not a .vstpreset file, or it is damaged.");
    expectValues (processor, before);
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (true);
    return names;
}

TEST_F (EditorMenuTest, NamesWindowsKeepsForDevicesAreRefusedAndTheReplacePromptNamesTheFile)
{
    auto& menu = editor->getMenu();

    // Windows writes nothing to "NUL.vstpreset" and says it did; the name is refused everywhere,
    // as a preset folder may be shared with Windows.
    const std::pair<juce::String, juce::String> devices[] {
        { "CON", "CON" }, { "prn", "prn" }, { "Aux", "Aux" }, { "NUL", "NUL" }, { "nul.txt", "nul.txt" },
        { "COM1", "COM1" }, { "com9", "com9" }, { "LPT1", "LPT1" }, { "lpt9", "lpt9" }, { " NUL . ", "NUL ." },
        { "CON.backup", "CON.backup" }, { "C|O|N", "CON" },
    };

    for (const auto& [name, fileName] : devices)
        EXPECT_EQ (menu.savePreset (name), "\"" + fileName + "\" is a name Windows keeps for a device; choose another") << name;

    EXPECT_FALSE (user.userPresets().getChildFile ("NUL.vstpreset").exists());

    for (const auto* name : { "CONSOLE", "COM10", "Nullify", "my NUL", "LPT" })
        EXPECT_EQ (menu.savePreset (name), "") << name;

    // Every save went through a hidden file of its own beside the preset, gone once it is in place.
    EXPECT_EQ (namesIn (user.userPresets()),
               (juce::StringArray { "COM10.vstpreset", "CONSOLE.vstpreset", "LPT.vstpreset", "my NUL.vstpreset", "Nullify.vstpreset" }));

    // "A,B" is saved as the file of "AB": the prompt names that file.
    ASSERT_EQ (menu.savePreset ("AB"), "");
    menu.choose (EditorMenu::savePresetItem);
    auto* ask = dynamic_cast<juce::AlertWindow*> (menu.openDialog());
    ASSERT_NE (ask, nullptr);
    ask->getTextEditor ("name")->setText ("A,B");
    ask->exitModalState (1);

    for (int i = 0; i < 1000 && menu.openDialog() == ask; ++i)
        juce::dispatchNextMessageOnSystemQueue (true);

    auto* replace = dynamic_cast<juce::AlertWindow*> (menu.openDialog());
    ASSERT_NE (replace, nullptr);
    EXPECT_EQ (replace->getDescription(), "Save preset. The preset file \"AB.vstpreset\" exists already. Replace it?");
    replace->exitModalState (0);

    // A save that cannot be put in place leaves nothing behind.
    ASSERT_TRUE (user.userPresets().getChildFile ("Taken.vstpreset/inside").create());
    const auto before = namesIn (user.userPresets());
    EXPECT_NE (menu.savePreset ("Taken"), "");
    EXPECT_EQ (namesIn (user.userPresets()), before);
}

/** A preset saved over another, and the remembered size, replace the old file in one rename:
    it stands until the new one takes its place, and a replace that fails leaves it whole. */
TEST_F (EditorMenuTest, ASaveOverAFileNeverLeavesItMissingOrHalfWritten)
{
    auto& menu = editor->getMenu();
    ASSERT_EQ (menu.savePreset ("Old"), "");
    editor->getMenu().choose (EditorMenu::sizeItemBase + 75);
    const auto preset = user.userPresets().getChildFile ("Old.vstpreset");
    juce::MemoryBlock before;
    ASSERT_TRUE (preset.loadFileAsData (before));
    ASSERT_TRUE (user.sizeSetting().existsAsFile());

    renames.intoAMissingTarget = 0;
    renames.intoAWholeTarget = 0;
    renames.targets = { preset.getFullPathName().toStdString(), user.sizeSetting().getFullPathName().toStdString() };
    setParameter (processor, "amount", 0.9f);
    EXPECT_EQ (menu.savePreset ("Old"), "");
    editor->getMenu().choose (EditorMenu::sizeItemBase + 50);
    EXPECT_EQ (renames.intoAMissingTarget.load(), 0);
    EXPECT_EQ (renames.intoAWholeTarget.load(), 2);
    EXPECT_EQ (user.sizeSetting().loadFileAsString(), juce::String ("size=50\n"));

    // The rename fails: the preset saved last is there, whole, and nothing else is.
    juce::MemoryBlock saved;
    ASSERT_TRUE (preset.loadFileAsData (saved));
    EXPECT_NE (saved, before);
    const auto names = namesIn (user.userPresets());
    renames.failNext = true;
    setParameter (processor, "amount", 0.1f);
    EXPECT_EQ (menu.savePreset ("Old"), "it cannot be written to " + preset.getFullPathName() + " (Input/output error)");
    renames.targets.clear();

    juce::MemoryBlock after;
    ASSERT_TRUE (preset.loadFileAsData (after));
    EXPECT_EQ (after, saved);
    EXPECT_EQ (namesIn (user.userPresets()), names);
}

/** A preset the user may not read is refused as unreadable, with the system's reason. Root
    reads anything, so under root the load runs in a child that has given root up. */
TEST_F (EditorMenuTest, AnUnreadablePresetIsRefusedAsUnreadable)
{
    auto& menu = editor->getMenu();
    ASSERT_EQ (menu.savePreset ("Locked"), "");
    const auto locked = user.userPresets().getChildFile ("Locked.vstpreset");
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    const juce::String expected ("it cannot be read: Permission denied");

    if (getuid() != 0)
    {
        EXPECT_EQ (menu.loadPresetFile (locked), expected);
        return;
    }

    std::fflush (nullptr);
    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        const auto refusal = setgid (65534) == 0 && setuid (65534) == 0 ? menu.loadPresetFile (locked) : juce::String ("still root");
        std::fprintf (stderr, "as nobody: %s\n", refusal.toRawUTF8());
        _exit (refusal == expected ? 0 : 1);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the refusal is not \"" << expected << "\"";
}

TEST_F (EditorMenuTest, OnlyRegularFilesAreReadAndAChangedFolderIsReadAgain)
{
    auto& menu = editor->getMenu();
    ASSERT_EQ (menu.savePreset ("Good"), "");
    const auto folder = user.userPresets();

    // A pipe would keep the host waiting for ever, /dev/zero would fill its memory, and a file
    // may hold far more than a preset (sparse, here); all of them under a preset's name.
    ASSERT_EQ (mkfifo (folder.getChildFile ("Pipe.vstpreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (symlink ("/dev/zero", folder.getChildFile ("Zero.vstpreset").getFullPathName().toRawUTF8()), 0);
    {
        juce::FileOutputStream huge (folder.getChildFile ("Huge.vstpreset"));
        ASSERT_TRUE (huge.openedOk());
        ASSERT_TRUE (huge.setPosition (1ll << 31));
        huge.writeByte (0);
    }

    std::vector<juce::String> userItems;
    for (const auto& item : itemsOf (menu.build()))
        if (item.id >= EditorMenu::firstUserPreset && item.id < EditorMenu::savePresetItem)
            userItems.push_back (item.text);
    EXPECT_EQ (userItems, (std::vector<juce::String> { "Good", "Huge" }));

    for (const auto* name : { "Pipe", "Zero" })
        EXPECT_EQ (menu.loadPresetFile (folder.getChildFile (juce::String (name) + ".vstpreset")), "it is not a regular file") << name;

    EXPECT_EQ (menu.loadPresetFile (folder.getChildFile ("Huge.vstpreset")), "it is too large for a preset (more than 1048576 bytes)");

    // A preset saved meanwhile, or one changed in place, is seen at the next right-click.
    setParameter (processor, "amount", 0.9f);
    ASSERT_EQ (menu.savePreset ("Later"), "");
    EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { "Later", "100 %", "Standard" }));
    ASSERT_TRUE (folder.getChildFile ("Later.vstpreset").copyFileTo (folder.getChildFile ("Good.vstpreset")));
    EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { "Good", "Later", "100 %", "Standard" }));
}

TEST (UserPresetFolder, ListsTheFirstPresetsOfTheWholeFolderInNaturalOrder)
{
    ScratchFolder scratch ("lumenfold-preset-folder");
    const lumenfold::presets::UserPresetFolder folder (scratch.get());
    constexpr int count = 130000;

    // Made last to first, so that the folder's own order is no help.
    for (int i = count - 1; i >= 0; --i)
    {
        const auto name = scratch.get().getChildFile (juce::String::formatted ("p%06d.vstpreset", i)).getFullPathName();
        const auto descriptor = open (name.toRawUTF8(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE (descriptor, 0);
        close (descriptor);
    }

    const auto started = std::chrono::steady_clock::now();
    const auto listed = folder.list();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf ("%d presets listed in %.3f s\n", count, took.count());

    ASSERT_EQ (listed.size(), (size_t) lumenfold::presets::UserPresetFolder::maxListed);

    for (size_t i = 0; i < listed.size(); ++i)
        ASSERT_EQ (listed[i].name, juce::String::formatted ("p%06d", (int) i));

    EXPECT_LT (took.count(), 2.0);
}

TEST_F (EditorMenuTest, EachSizeScalesTheHostsScaleAndIsRememberedForTheUser)
{
    juce::Component window;
    window.setSize (2000, 2000);
    window.addAndMakeVisible (*editor);

    for (const auto hostScale : { 1.0f, 1.5f })
    {
        editor->setScaleFactor (hostScale);

        for (const auto percentage : { 50, 75, 150, 100 })
        {
            SCOPED_TRACE (juce::String (hostScale) + " " + juce::String (percentage));
            auto& menu = editor->getMenu();
            menu.choose (idOf (menu.build(), juce::String (percentage) + " %"));

            const auto side = juce::roundToInt (800.0f * hostScale * (float) percentage / 100.0f);
            EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, side, side));
            EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { juce::String (percentage) + " %", "Standard" }));
        }
    }

    // A new editor (the host's window closed and opened again) has the size chosen last; the
    // editor's own scale, before a host sets one, is scaled the same.
    editor->getMenu().choose (EditorMenu::sizeItemBase + 75);
    window.removeChildComponent (editor.get());
    editor.reset (dynamic_cast<OrvanelAudioProcessorEditor*> (processor.createEditor()));
    window.addAndMakeVisible (*editor);
    EXPECT_EQ (editor->getSizePercentage(), 75);
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 300, 300));
    EXPECT_EQ (editor->getWidth(), 800) << "the editor's own units stay";
    EXPECT_EQ (user.sizeSetting().loadFileAsString(), juce::String ("size=75\n"));
    window.removeChildComponent (editor.get());
}

TEST_F (EditorMenuTest, ASizeSettingNotWrittenByTheEditorGivesTheDefault)
{
    // The binary entry needs its explicit length: it starts with a zero byte, where a plain C
    // string would end, and the 8 counts the literal's own terminator too. The last entry opens
    // with a valid line, so it can be refused only for its length of 10,008 bytes.
    const std::pair<const char*, std::string> files[] {
        { "a size the menu does not offer", "size=33\n" },
        { "a number too long", "size=" + std::string (5000, '7') },
        { "not a number", "size=big\n" },
        { "another key", "scale=75\n" },
        { "binary", std::string ("\0\xff\x01size", 8) },
        { "larger than any the editor writes", "size=75\n" + std::string (10'000, '#') },
    };

    for (const auto& [name, text] : files)
    {
        SCOPED_TRACE (name);
        // No size has been chosen in this test, so the folder for the setting may not exist yet.
        ASSERT_TRUE (user.sizeSetting().getParentDirectory().createDirectory());
        ASSERT_TRUE (user.sizeSetting().replaceWithData (text.data(), text.size()));
        EXPECT_EQ (lumenfold::EditorSizeSetting().load(), 100);
    }

    ASSERT_TRUE (user.sizeSetting().replaceWithText ("# written by hand\nsize = 150\n"));
    EXPECT_EQ (lumenfold::EditorSizeSetting().load(), 100) << "exactly as written by the editor";
    // The counterpart to the refusals: a well-formed file does give its size, so the 100s above
    // are not the result of a load that ignores the file.
    ASSERT_TRUE (user.sizeSetting().replaceWithText ("size=150\n"));
    EXPECT_EQ (lumenfold::EditorSizeSetting().load(), 150);
}
} // namespace

namespace
{
/** The editor in a window of a host whose display scale is 1. */
struct HostWindow
{
    explicit HostWindow (OrvanelAudioProcessorEditor& editorToHold) : editor (editorToHold)
    {
        window.setSize (2000, 2000);
        window.addAndMakeVisible (editor);
        editor.setScaleFactor (1.0f);
    }

    ~HostWindow() { window.removeChildComponent (&editor); }

    OrvanelAudioProcessorEditor& editor;
    juce::Component window;
};

std::map<juce::String, bool> sizesOffered (const juce::PopupMenu& menu)
{
    std::map<juce::String, bool> offered;

    for (const auto& item : itemsOf (menu))
        if (item.text.endsWith (" %"))
            offered[item.text] = item.enabled;

    return offered;
}

const juce::String takenNextTime = "Applies the next time the editor opens";

TEST_F (EditorMenuTest, ASizeThatDoesNotFitTheScreenIsGreyedOutAndARememberedOneGivesWay)
{
    // On a laptop's 1366 x 768 (the virtual screen this test runs on), neither 100 % nor 150 %
    // leaves room for a host's window frame.
    const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (screen, nullptr);
    ASSERT_EQ (screen->userArea.getHeight(), 768) << "runs on a virtual screen of 1366 x 768";

    ASSERT_TRUE (user.sizeSetting().getParentDirectory().createDirectory());
    ASSERT_TRUE (user.sizeSetting().replaceWithText ("size=150\n"));
    editor.reset (dynamic_cast<OrvanelAudioProcessorEditor*> (processor.createEditor()));
    const HostWindow host (*editor);

    EXPECT_EQ (editor->getSizePercentage(), 150);
    EXPECT_EQ (editor->getShownPercentage(), 75) << "the largest size that fits";
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 600, 600));

    auto& menu = editor->getMenu();
    const std::map<juce::String, bool> expected { { "50 %", true }, { "75 %", true }, { "100 %", false }, { "150 %", false } };
    EXPECT_EQ (sizesOffered (menu.build()), expected);
    EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { "75 %", "Standard" })) << "the size shown";

    // A size greyed out does nothing, were its item chosen anyway; the choice stays for a
    // larger screen until another is made.
    menu.choose (EditorMenu::sizeItemBase + 150);
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 600, 600));
    EXPECT_EQ (user.sizeSetting().loadFileAsString().trim(), juce::String ("size=150"));

    menu.choose (idOf (menu.build(), "50 %"));
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 400, 400));
    EXPECT_EQ (user.sizeSetting().loadFileAsString(), juce::String ("size=50\n"));
}

TEST_F (EditorMenuTest, InAHostThatCannotFollowANewSizeItIsTakenTheNextTimeTheEditorOpens)
{
    // An LV2 host without ui:resize, as the LV2 entry point finds it.
    {
        const lumenfold::HostResizing::HostCannotResize withoutResize (true);
        editor.reset (dynamic_cast<OrvanelAudioProcessorEditor*> (processor.createEditor()));
    }

    {
        const HostWindow host (*editor);
        auto& menu = editor->getMenu();
        const auto items = itemsOf (menu.build());
        ASSERT_GE (items.size(), 2u);
        const auto note = std::find_if (items.begin(), items.end(), [] (const auto& item) { return item.text == "Quality"; }) - 1;
        ASSERT_GE (note - items.begin(), 1);
        EXPECT_EQ (note->text, takenNextTime);
        EXPECT_FALSE (note->enabled);
        EXPECT_EQ ((note - 1)->text, "150 %") << "the note closes the sizes";

        menu.choose (idOf (menu.build(), "50 %"));
        EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 800, 800)) << "the window would cut it";
        EXPECT_EQ (user.sizeSetting().loadFileAsString(), juce::String ("size=50\n"));
        EXPECT_EQ (tickedOf (menu.build()), (juce::StringArray { "50 %", "Standard" }));
    }

    // Opened again, the editor has the size chosen; a host that follows sizes gets no note.
    editor.reset (dynamic_cast<OrvanelAudioProcessorEditor*> (processor.createEditor()));
    const HostWindow host (*editor);
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 400, 400));
    EXPECT_NE (itemsOf (editor->getMenu().build()).back().text, takenNextTime);
}
} // namespace
