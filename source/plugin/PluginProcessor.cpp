#include "PluginProcessor.h"
#include "state/SavedStateReader.h"
#include "state/SavedStateText.h"
#include "Parameters.h"

#include <array>
#include <cstring>

OrvanelAudioProcessor::OrvanelAudioProcessor()
    : OrvanelAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout {})
{
}

OrvanelAudioProcessor::OrvanelAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (layout),
      valueTreeState (*this, nullptr, lumenfold::stateType, std::move (layout))
{
    for (const auto& parameter : lumenfold::parameterTable)
        valueTreeState.addParameterListener (parameter.id, this);

    // The value tree state copies the parameters into its tree on a timer of its own, ten times
    // a second and twice a second at rest, in every instance, for ever. Its tree is read only
    // through copyState(), which copies them first, so the timer only wakes the machine; it is
    // stopped here (the timer is a private base of the value tree state, reached by the cast).
    ((juce::Timer&) valueTreeState).stopTimer();
}

OrvanelAudioProcessor::~OrvanelAudioProcessor()
{
    for (const auto& parameter : lumenfold::parameterTable)
        valueTreeState.removeParameterListener (parameter.id, this);
}

const juce::String OrvanelAudioProcessor::getName() const { return "lumenfold"; }

void OrvanelAudioProcessor::parameterChanged (const juce::String&, float)
{
    settings.noteChange();
    changeMessages.noteChange();
}

//==============================================================================
void OrvanelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    settings.takenByPreparation();
    engine.setParameters (parameters.current());
    engine.setQuality (quality.load());
    engine.setRenderingOffline (isNonRealtime());
    setLatencySamples (lumenfold::latencySamplesOf (quality.load()));
    engine.prepare (sampleRate, samplesPerBlock, getTotalNumOutputChannels());
    bypass.prepare (sampleRate, samplesPerBlock, getTotalNumOutputChannels());
    memoryToClear.store (false, std::memory_order_release);   // preparation empties it anyway
    preparedSampleRate.store (sampleRate);
}

void OrvanelAudioProcessor::releaseResources() {}

void OrvanelAudioProcessor::reset()
{
    memoryToClear.store (true, std::memory_order_release);
}

void OrvanelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void OrvanelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void OrvanelAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;   // the engine's new settings are worked out here too

    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();

    for (auto channel = numInputs; channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! engine.isPrepared())
        return;

    if (memoryToClear.exchange (false, std::memory_order_acq_rel))
        engine.clearMemory();

    if (const auto chosen = quality.load(); chosen != engine.getQuality())
        engine.setQuality (chosen);

    engine.setRenderingOffline (isNonRealtime());

    // A restored project or preset is taken as it stands; anything else glides.
    const auto changed = settings.take ([this] { return parameters.current(); });
    const auto numChannels = std::min ({ buffer.getNumChannels(), numInputs, engine.getNumChannels() });

    if (numChannels > 0)
        processInPieces (buffer.getArrayOfWritePointers(), numChannels, numSamples, bypassed, changed);
    else if (changed)
        engine.setParameters (changed->values, changed->how);
}

void OrvanelAudioProcessor::processInPieces (float* const* channels, int numChannels, int numSamples, bool bypassedAtTheEnd,
                                             std::optional<lumenfold::SettingsHandOver::NewValues> changed)
{
    // The framework has set each scheduled parameter, the bypass among them, to its last value
    // in the block already: until its first change here, the engine keeps the value it had.
    auto values = changed.has_value() ? changed->values : engine.getParameters();
    auto bypassed = bypassedAtTheEnd;

    for (const auto& change : scheduled)
    {
        parameters.keepValue (change.parameterId, engine.getParameters(), values);

        // Before the first block, the framework's bypass stood where a new instance has it.
        if (change.parameterId == lumenfold::ScheduledChanges::bypassParameterId)
            bypassed = bypass.wasBypassed (false);
    }

    if (changed)
        engine.setParameters (values, changed->how);

    auto next = scheduled.begin();

    for (int position = 0; position < numSamples;)
    {
        // A change due at or past the end is met at the last sample.
        const auto dueAt = [numSamples] (const lumenfold::ScheduledChange& change) { return std::min (change.offset, numSamples - 1); };
        const auto changesHere = next != scheduled.end() && dueAt (*next) <= position;

        for (; next != scheduled.end() && dueAt (*next) <= position; ++next)
        {
            if (next->parameterId == lumenfold::ScheduledChanges::bypassParameterId)
                bypassed = next->value >= 0.5f;
            else
                parameters.takeChange (next->parameterId, next->value, values);
        }

        if (changesHere)
            engine.setParameters (values);

        const auto end = next != scheduled.end() ? dueAt (*next) : numSamples;
        std::array<float*, 2> piece { channels[0] + position, numChannels > 1 ? channels[1] + position : nullptr };
        bypass.process (piece.data(), numChannels, end - position, bypassed,
                        [this, numChannels] (float* const* pieceChannels, int length) { processEffect (pieceChannels, numChannels, length); });
        position = end;
    }
}

void OrvanelAudioProcessor::processEffect (float* const* channels, int numChannels, int numSamples)
{
    engine.process (channels[0], numChannels > 1 ? channels[1] : nullptr, numSamples);
}

double OrvanelAudioProcessor::getTailLengthSeconds() const
{
    const auto preparedRate = preparedSampleRate.load();
    return lumenfold::Engine::tailLengthSeconds (parameters.current(), preparedRate > 0.0 ? preparedRate : 44100.0);
}

bool OrvanelAudioProcessor::acceptsMidi() const { return false; }
bool OrvanelAudioProcessor::producesMidi() const { return false; }
bool OrvanelAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvanelAudioProcessor::createEditor()
{
    return createPluginEditor (*this);
}

bool OrvanelAudioProcessor::hasEditor() const { return true; }

int OrvanelAudioProcessor::getNumPrograms() { return 1; }
int OrvanelAudioProcessor::getCurrentProgram() { return 0; }
void OrvanelAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvanelAudioProcessor::getProgramName (int) { return {}; }
void OrvanelAudioProcessor::changeProgramName (int, const juce::String&) {}

void OrvanelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    writeState (destData, true);
}

void OrvanelAudioProcessor::getPresetState (juce::MemoryBlock& destData)
{
    writeState (destData, false);
}

void OrvanelAudioProcessor::writeState (juce::MemoryBlock& destData, bool namingTheQuality)
{
    auto state = valueTreeState.copyState();

    // Standard is named by naming nothing: every state saved before there was a choice.
    if (namingTheQuality && quality.load() != lumenfold::Quality::standard)
        state.setProperty (lumenfold::qualityProperty, lumenfold::nameOf (quality.load()).inState, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvanelAudioProcessor::setQuality (lumenfold::Quality newQuality)
{
    quality.store (newQuality);
    setLatencySamples (lumenfold::latencySamplesOf (newQuality));
}

void OrvanelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, (std::size_t) juce::jmax (0, sizeInBytes));
}

juce::String OrvanelAudioProcessor::restoreState (const void* data, std::size_t size)
{
    juce::String refusal;

    if (auto restored = readRestorableState (data, size, refusal))
    {
        // The quality lives beside the parameters, not in their tree; a word this version does
        // not know leaves the choice as it is, as no word does.
        if (const auto named = lumenfold::qualityNamed (restored->getProperty (lumenfold::qualityProperty).toString()))
            setQuality (*named);

        restored->removeProperty (lumenfold::qualityProperty, nullptr);

        // Only a restore that moves a parameter brings a change for the engine to take at once.
        const lumenfold::SettingsHandOver::Restore underway (settings, valuesOf (*restored) != currentValues());
        valueTreeState.replaceState (*restored);
    }

    return refusal;
}

lumenfold::EngineParameters OrvanelAudioProcessor::valuesOf (const juce::ValueTree& restored) const
{
    lumenfold::EngineParameters read;

    for (const auto& definition : lumenfold::parameterTable)
        read.*(definition.setting) = (float) restored.getChildWithProperty ("id", definition.id).getProperty ("value");

    return parameters.asHeld (read);
}

std::optional<juce::ValueTree> OrvanelAudioProcessor::readRestorableState (const void* data, std::size_t size,
                                                                           juce::String& refusal) const
{
    const auto reading = lumenfold::readSavedState (data, size);

    if (reading.xml == nullptr)
    {
        refusal = reading.refusal;
        return std::nullopt;
    }

    auto restored = withoutRepeatedProperties (juce::ValueTree::fromXml (*reading.xml));
    keepUnnamedParameters (restored);
    readValuesSafely (restored);
    giveEveryParameterItsValue (restored);
    return restored;
}

void OrvanelAudioProcessor::giveEveryParameterItsValue (juce::ValueTree& restored) const
{
    // The value tree state sets a parameter whose child holds no value to its default. Writing
    // that default into the child leaves every parameter's value in the tree, where valuesOf()
    // reads it: what the framework takes and what the plug-in reads are then the same values.
    for (const auto& definition : lumenfold::parameterTable)
    {
        auto child = restored.getChildWithProperty ("id", definition.id);

        if (! child.hasProperty ("value"))
            child.setProperty ("value", definition.defaultValue(), nullptr);
    }
}

juce::String OrvanelAudioProcessor::readValuesOfState (const void* data, std::size_t size,
                                                       lumenfold::EngineParameters& values) const
{
    juce::String refusal;
    const auto restored = readRestorableState (data, size, refusal);

    if (! restored)
        return refusal;

    values = valuesOf (*restored);
    return {};
}

juce::ValueTree OrvanelAudioProcessor::withoutRepeatedProperties (const juce::ValueTree& tree)
{
    // An element that repeats an attribute (not well-formed XML, but the parser keeps both)
    // would be read by its first occurrence and saved with its last, so a saved state would not
    // restore what was restored. Only the first occurrence is kept, the one lookups read.
    juce::ValueTree clean (tree.getType());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);

        if (! clean.hasProperty (name))
            clean.setProperty (name, tree.getProperty (name), nullptr);
    }

    for (const auto& child : tree)
        clean.appendChild (withoutRepeatedProperties (child), nullptr);

    return clean;
}

void OrvanelAudioProcessor::keepUnnamedParameters (juce::ValueTree& restored) const
{
    // A parameter the restored state does not name keeps its current value. The framework
    // would add an empty child for it and so reset it to its default; adding the child here,
    // with the current value, leaves the parameter where it is.
    for (const auto& parameter : lumenfold::parameterTable)
    {
        if (restored.getChildWithProperty ("id", parameter.id).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", parameter.id, nullptr);
        child.setProperty ("value", valueTreeState.getRawParameterValue (parameter.id)->load(), nullptr);
        restored.appendChild (child, nullptr);
    }
}

void OrvanelAudioProcessor::readValuesSafely (juce::ValueTree& restored) const
{
    for (auto child : restored)
    {
        const auto id = child.getProperty ("id").toString();

        if (valueTreeState.getParameter (id) == nullptr || ! child.hasProperty ("value"))
            continue;

        const auto text = child.getProperty ("value").toString();

        // An exponent too long for the framework's number reader (its integer would overflow)
        // is read here, to the infinity or zero it means; the range then limits it. The reader
        // skips leading whitespace by its own rule (vertical tabs and form feeds included), so
        // the same rule trims the text first.
        if (const auto value = lumenfold::valueOfOverlongExponent (text.trimStart().toRawUTF8()))
            child.setProperty ("value", *value, nullptr);

        // "nan" reads as a number that is none, which the framework would pass on to the knob
        // and the engine. Such a value counts as unreadable: the parameter keeps its value.
        else if (std::isnan ((float) child.getProperty ("value")))
            child.setProperty ("value", valueTreeState.getRawParameterValue (id)->load(), nullptr);
    }
}

bool OrvanelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

int32_t OrvanelAudioProcessor::queryIAudioProcessor (const Steinberg::TUID iid, void** obj)
{
    if (std::memcmp (iid, lumenfold::ScheduledChanges::interfaceId, sizeof (lumenfold::ScheduledChanges::interfaceId)) != 0)
        return juce::VST3ClientExtensions::queryIAudioProcessor (iid, obj);

    *obj = &scheduled;
    return 0;   // kResultOk
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanelAudioProcessor();
}
