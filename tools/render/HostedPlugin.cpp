#include "HostedPlugin.h"
#include "BuildTree.h"
#include "presets/PresetFiles.h"

#include <cstring>

namespace lumenfold::render
{
namespace
{
/** The VST3 number the plug-in gives a parameter identifier (its hash, kept positive). */
juce::String vst3NumberFor (const juce::String& identifier)
{
    return juce::String ((juce::uint32) identifier.hashCode() & 0x7fffffffu);
}

/** What the framework's VST3 host loads: the bundle itself, except on Windows, where it wants
    the module file inside the bundle. */
juce::File moduleInBundle (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
   #endif

    return bundle;
}

/** Reaches the VST3 client extension of a hosted instance, if it is one. */
struct PresetAccess final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override { vst3 = &client; }
    const VST3Client* vst3 = nullptr;
};
} // namespace

juce::File locatePluginBundle (const juce::File& requested)
{
    if (requested != juce::File())
        return requested;

    const juce::File fromThisBuild (LUMENFOLD_BUILT_VST3_BUNDLE);

    if (runningFromItsBuild() && fromThisBuild.isDirectory())
        return fromThisBuild;

   #if JUCE_WINDOWS
    // The shared VST3 folder, where the installer puts it.
    const auto commonFiles = juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", "C:\\Program Files\\Common Files");
    return juce::File (commonFiles).getChildFile ("VST3").getChildFile ("lumenfold.vst3");
   #else
    // The user's VST3 folder, then the system's (where the Debian package puts it).
    const juce::File installed[] { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/lumenfold.vst3"),
                                   juce::File ("/usr/local/lib/vst3/lumenfold.vst3"),
                                   juce::File ("/usr/lib/vst3/lumenfold.vst3") };

    for (const auto& bundle : installed)
        if (bundle.isDirectory())
            return bundle;

    return installed[0];
   #endif
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> p) : plugin (std::move (p)) {}

HostedPlugin::~HostedPlugin()
{
    if (plugin != nullptr)
        plugin->releaseResources();
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, bool isRequested, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at '" + bundle.getFullPathName() + "' " + (isRequested ? "(give the path of a lumenfold.vst3 bundle)"
                                                                                     : "(install it, or give --plugin)");
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, moduleInBundle (bundle).getFullPathName());

    for (auto* description : found)
    {
        if (description->isInstrument)
            continue;

        if (auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error))
            return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance)));
    }

    error = "'" + bundle.getFullPathName() + "' is not a loadable VST3 audio effect"
          + (error.isNotEmpty() ? " (" + error + ")" : juce::String());
    return nullptr;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& key) const
{
    const auto* bypass = plugin->getBypassParameter();
    const auto& parameters = plugin->getParameters();

    auto findWhere = [&] (auto&& matches) -> juce::AudioProcessorParameter*
    {
        for (auto* parameter : parameters)
        {
            if (parameter == bypass)
                continue;

            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); withId != nullptr && matches (*withId))
                return parameter;
        }

        return nullptr;
    };

    if (auto* byIdentifier = findWhere ([&] (auto& p) { return p.getParameterID() == vst3NumberFor (key); }))
        return byIdentifier;

    if (auto* byName = findWhere ([&] (auto& p) { return p.getName (1024).equalsIgnoreCase (key); }))
        return byName;

    return findWhere ([&] (auto& p) { return p.getParameterID() == key; });
}

bool HostedPlugin::setBypass (bool shouldBypass)
{
    auto* bypass = plugin->getBypassParameter();

    if (bypass == nullptr)
        return false;

    bypass->setValueNotifyingHost (shouldBypass ? 1.0f : 0.0f);
    return true;
}

juce::String HostedPlugin::describeParameters() const
{
    juce::String table;
    table << juce::String ("parameter").paddedRight (' ', 18) << juce::String ("value").paddedRight (' ', 8)
          << juce::String ("text").paddedRight (' ', 12) << "VST3 id\n";

    for (auto* parameter : plugin->getParameters())
    {
        const auto value = parameter->getValue();
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);

        table << parameter->getName (64).paddedRight (' ', 18)
              << juce::String (value, 2).paddedRight (' ', 8)
              << parameter->getText (value, 64).paddedRight (' ', 12)
              << (hosted != nullptr ? hosted->getParameterID() : juce::String())
              << (parameter == plugin->getBypassParameter() ? "  (host bypass, --bypass)" : "")
              << "\n";
    }

    return table;
}

namespace
{
/** Whether a .vstpreset's header and chunk list lie inside the file: "VST3", a version, the class
    ID (32 characters), the list's offset; at that offset "List", a count and per chunk an ID, an
    offset and a size (little-endian). The framework's preset reader trusts the offsets and sizes,
    and reads outside its buffer where they point outside the file. */
bool chunkListLiesInside (const juce::MemoryBlock& preset)
{
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8, entrySize = 4 + 8 + 8;
    const auto* bytes = static_cast<const juce::uint8*> (preset.getData());
    const auto size = (juce::int64) preset.getSize();

    if (size < headerSize || std::memcmp (bytes, "VST3", 4) != 0)
        return false;

    const auto listOffset = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 40);

    if (listOffset < headerSize || listOffset > size - 8 || std::memcmp (bytes + listOffset, "List", 4) != 0)
        return false;

    const auto count = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (bytes + listOffset + 4);

    if (count < 1 || count > (size - listOffset - 8) / entrySize)
        return false;

    for (juce::int64 i = 0; i < count; ++i)
    {
        const auto* entry = bytes + listOffset + 8 + i * entrySize;
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);

        if (offset < headerSize || length < 0 || offset > listOffset || length > listOffset - offset)
            return false;
    }

    return true;
}
} // namespace

bool HostedPlugin::loadState (const juce::File& presetFile, juce::String& error)
{
    // A lumenfold preset is a few hundred bytes; the plug-in takes states of up to 256 KiB, so
    // a file far larger than that is refused before it is read into memory.
    constexpr size_t largestPresetFile = 1024 * 1024;
    juce::String refusal;
    const auto read = presets::readRegularFile (presetFile, largestPresetFile, refusal);

    if (! read.has_value())
    {
        error = presetFile.exists() ? "'" + presetFile.getFullPathName() + "' was refused: " + refusal
                                    : "no state file '" + presetFile.getFullPathName() + "'";
        return false;
    }

    const auto& preset = *read;

    if (! chunkListLiesInside (preset))
    {
        error = "'" + presetFile.getFullPathName() + "' was refused: it is not a .vstpreset file, or its chunk list is damaged";
        return false;
    }

    PresetAccess access;
    plugin->getExtensions (access);

    // The plug-in checks the state and refuses it whole, changing nothing, when it is not one
    // of its own or is damaged.
    if (access.vst3 == nullptr || ! access.vst3->setPreset (preset))
    {
        error = "'" + presetFile.getFullPathName() + "' was refused: it is not a lumenfold .vstpreset state, or it is damaged";
        return false;
    }

    return true;
}

bool HostedPlugin::setQuality (const juce::String& word, juce::String& error)
{
    // The host's form of the state holds the plug-in's own, in its binary XML form, base-64
    // encoded; only that is changed, and whatever follows it there is kept.
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock own;

    if (component == nullptr || ! own.fromBase64Encoding (component->getAllSubText()))
    {
        error = "the plug-in's state could not be read to set its quality";
        return false;
    }

    const auto state = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());

    if (state == nullptr || own.getSize() < 9)
    {
        error = "the plug-in's state could not be read to set its quality";
        return false;
    }

    const auto firstBlock = 9 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (own.getData()) + 4);
    state->setAttribute ("quality", word);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*state, changed);

    if (firstBlock < own.getSize())
        changed.append (static_cast<const char*> (own.getData()) + firstBlock, own.getSize() - firstBlock);

    component->deleteAllTextElements();
    component->addTextElement (changed.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (*wrapper, hostState);
    plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
    return true;
}

juce::MemoryBlock HostedPlugin::saveState() const
{
    PresetAccess access;
    plugin->getExtensions (access);
    return access.vst3 != nullptr ? access.vst3->getPreset() : juce::MemoryBlock();
}

bool HostedPlugin::prepare (double sampleRate, int blockSize, int channels, juce::String& error)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! plugin->setBusesLayout (layout))
    {
        error = "the plug-in does not accept " + juce::String (channels == 1 ? "mono" : "stereo") + " audio";
        return false;
    }

    plugin->setNonRealtime (true);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return true;
}

double HostedPlugin::tailSeconds() const
{
    constexpr double longestSensibleTail = 60.0;
    const auto tail = plugin->getTailLengthSeconds();
    return std::isfinite (tail) ? juce::jlimit (0.0, longestSensibleTail, tail) : longestSensibleTail;
}
} // namespace lumenfold::render
