/*  The standalone app: the framework's own standalone window and holder, with one addition.
    Its settings file (the audio set-up and the plug-in's state) is read back at every start by
    the framework's XML reader, which recurses once per level of nesting: a damaged or doctored
    file would crash the app on every start. The file is checked first; a refused one is put
    aside (kept as "<name>.refused") and the app starts from the defaults, saying so. */

#include "state/SavedStateReader.h"

#include <juce_audio_plugin_client/utility/juce_IncludeModuleHeaders.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>

namespace lumenfold
{
namespace
{
/** Far above what the app writes (about 2 KB: the audio set-up and a state of some hundred bytes
    in base 64). */
constexpr std::size_t largestSettingsFile = 1024 * 1024;

/** Why the settings file may not be read, or an empty string when it may (or is not there). */
juce::String refusalOfSettingsFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    if (file.getSize() > (juce::int64) largestSettingsFile)
        return "it is too large (" + juce::String (file.getSize()) + " bytes)";

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
        return "it cannot be read";

    return refusalOfXmlText (bytes.getData(), bytes.getSize(), largestSettingsFile);
}

/** The audio set-up is stored as XML text inside the settings and parsed again on its own; the
    plug-in's state as binary data in base 64, whose declared size the framework allocates
    before decoding it. Either is dropped when it cannot be read safely. */
void dropUnreadableValues (juce::PropertiesFile& settings)
{
    const auto text = settings.getValue ("audioSetup").toStdString();

    if (refusalOfXmlText (text.data(), text.size(), largestSettingsFile).isNotEmpty())
        settings.removeValue ("audioSetup");

    if (! binaryValueHoldsWhatItDeclares (settings.getValue ("filterState")))
        settings.removeValue ("filterState");
}

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #endif

        putAsideUnreadableSettings (options.getDefaultFile());
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // The user's settings fall back on the common ones, which on Linux are the same file.
        auto* settings = appProperties.getUserSettings();
        dropUnreadableValues (*settings);

        if (auto* common = appProperties.getCommonSettings (false))
            dropUnreadableValues (*common);

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false);
        mainWindow->setVisible (true);

        if (refusal.isNotEmpty())
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, getApplicationName(), refusal);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    void putAsideUnreadableSettings (const juce::File& file)
    {
        const auto why = refusalOfSettingsFile (file);

        if (why.isEmpty())
            return;

        const auto keptAs = file.withFileExtension (file.getFileExtension().substring (1) + ".refused");
        keptAs.deleteFile();
        file.moveFileTo (keptAs);

        refusal = "The saved settings in " + file.getFullPathName() + " were refused: " + why
                + ". lumenfold starts from its defaults; the file was kept as " + keptAs.getFullPathName() + ".";
        std::fprintf (stderr, "lumenfold: %s\n", refusal.toRawUTF8());
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    juce::String refusal;
};
} // namespace
} // namespace lumenfold

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new lumenfold::StandaloneApp(); }
