#include "PluginProcessor.h"
#include "SavedStateText.h"
#include "PluginEditor.h"
#include "Parameters.h"
#include "dsp/Silence.h"

#include <iostream>

namespace
{
/** Scales a stage's output as an audio buffer's gain does: unity is left alone, zero clears. */
void applyStageGain (float* samples, int numSamples, float gain) noexcept
{
    if (gain == 1.0f)
        return;

    if (gain == 0.0f)
        juce::FloatVectorOperations::clear (samples, numSamples);
    else
        juce::FloatVectorOperations::multiply (samples, gain, numSamples);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& parameter : lumenfold::parameterTable)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { parameter.id, lumenfold::parameterVersionHint },
            parameter.name, 0.0f, 1.0f, parameter.defaultValue));

    return layout;
}
} // namespace

OrvanelAudioProcessor::OrvanelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "Parameters", createParameterLayout()),
      parameters (cacheParameterValues())
{
    // Everything the audio thread may touch is allocated here or in prepareToPlay, so that a
    // parameter change never allocates.
    const auto longestDelay = delaySamplesFor (1.0f);
    delayLineLeft.allocate (longestDelay);
    delayLineRight.allocate (longestDelay);
    delayModulation.allocate (longestDelay);

    for (const auto& parameter : lumenfold::parameterTable)
        valueTreeState.addParameterListener (parameter.id, this);

    setDelayLength (delaySamplesFor (parameters.time->load()));

    reverbParams.roomSize = parameters.decay->load();
    reverbParams.damping = 1.0f;
    reverbParams.wetLevel = 1.0f;
    reverbParams.dryLevel = 0.0f;
    reverbParams.width = 1.0f;
    reverbParams.freezeMode = 0.0f;
    reverb.setParameters (reverbParams);
}

OrvanelAudioProcessor::~OrvanelAudioProcessor()
{
    for (const auto& parameter : lumenfold::parameterTable)
        valueTreeState.removeParameterListener (parameter.id, this);
}

OrvanelAudioProcessor::ParameterValues OrvanelAudioProcessor::cacheParameterValues()
{
    auto value = [this] (const char* id) { return valueTreeState.getRawParameterValue (id); };

    return { value ("amount"), value ("tone"), value ("glitter"), value ("glitterTone"), value ("time"),
             value ("delayAmount"), value ("delayTone"), value ("reverbAmount"), value ("reverbTone"),
             value ("decay") };
}

const juce::String OrvanelAudioProcessor::getName() const { return "lumenfold"; }

//==============================================================================
int OrvanelAudioProcessor::delaySamplesFor (float time) noexcept
{
    return (int) ((float) delayTimeScale * time + 100.0f);
}

void OrvanelAudioProcessor::generateLogFrequencies (float start, float end, int divisions, float* out)
{
    if (! (start > 0.0f) || ! (end > 0.0f) || divisions <= 0)
    {
        std::cerr << "Invalid input: start, end, and divisions should be positive non-zero values." << std::endl;
        return;
    }

    const auto logStart = std::log (start);
    const auto logEnd = std::log (std::max (start + 200.0f, end));
    const auto step = (logEnd - logStart) / (float) divisions;

    for (int i = 0; i < divisions; ++i)
        out[i] = std::exp ((float) i * step + logStart);
}

float OrvanelAudioProcessor::centreBelowNyquist (float frequency) const noexcept
{
    // At very low sample rates a centre could reach half the sample rate, where the filter
    // designs turn unstable. Every centre stays below it at 44.1 kHz and above.
    return std::min (frequency, (float) (processSpec.sampleRate * 0.499));
}

void OrvanelAudioProcessor::updateBandFilters()
{
    if (! (processSpec.sampleRate > 0.0))
        return;

    for (size_t band = 0; band < (size_t) numBands; ++band)
    {
        const auto amount = parameters.amount->load();
        const auto up = std::pow (bandGainBase, amount);
        const auto down = std::pow (bandGainBase, amount * -1.0f);
        const auto boostsOnTheRight = band % 2 == 0;
        const auto centre = centreBelowNyquist (bandFrequencies[band]);

        bandChainRight[band] = lumenfold::BiquadCoefficients::peak (processSpec.sampleRate, centre, bandQ,
                                                                    boostsOnTheRight ? up : down);
        bandChainLeft[band] = lumenfold::BiquadCoefficients::peak (processSpec.sampleRate, centre, bandQ,
                                                                   boostsOnTheRight ? down : up);
    }

    bandCascade.setCoefficients (0, bandChainLeft);
    bandCascade.setCoefficients (1, bandChainRight);
}

void OrvanelAudioProcessor::updateToneFilters() noexcept
{
    const auto sampleRate = processSpec.sampleRate;
    auto bandPass = [this, sampleRate] (float centre)
    {
        return lumenfold::BiquadCoefficients::bandPass (sampleRate, centreBelowNyquist (centre), 3.0f);
    };

    delayToneFilter.setCoefficients (bandPass (parameters.delayTone->load() * delayToneRange + delayToneMin));
    reverbToneFilter.setCoefficients (bandPass (parameters.reverbTone->load() * reverbToneRange + reverbToneMin));
    glitterToneFilter.setCoefficients (bandPass (parameters.glitterTone->load() * glitterToneRange + glitterToneMin));
}

void OrvanelAudioProcessor::setDelayLength (int newDelaySamples) noexcept
{
    // Resizing always empties both lines. The modulation keeps its phase: the counter stays
    // below the period by taking the remainder that the phase would be read from anyway.
    delaySamples = newDelaySamples;
    delayLineLeft.setMaximumDelayInSamples (delaySamples);
    delayLineRight.setMaximumDelayInSamples (delaySamples);
    delayModulation.setPeriod (delaySamples);
    modCounter %= delaySamples;
}

void OrvanelAudioProcessor::parameterChanged (const juce::String&, float)
{
    reactionPending.store (true, std::memory_order_release);
    changeMessages.noteChange();
}

void OrvanelAudioProcessor::applyParameterReaction()
{
    const auto tone = parameters.tone->load();
    const auto time = parameters.time->load();

    generateLogFrequencies (tone * 2000.0f + bandRangeStart, tone * 4000.0f + bandRangeEnd, numBands,
                            bandFrequencies.data());
    updateBandFilters();
    setDelayLength (delaySamplesFor (time));
    updateToneFilters();

    reverbParams.roomSize = parameters.decay->load();
    reverb.setParameters (reverbParams);
}

//==============================================================================
void OrvanelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Preparation reads every parameter afresh, so it stands for any change still pending.
    reactionPending.store (false, std::memory_order_release);
    rest = Rest::busy;

    maximumBlockSize = std::max (samplesPerBlock, 1);
    processSpec = { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) getTotalNumOutputChannels() };

    generateLogFrequencies (bandRangeStart, bandRangeEnd, numBands, bandFrequencies.data());
    updateBandFilters();
    bandCascade.reset();

    setDelayLength (delaySamplesFor (parameters.time->load()));

    updateToneFilters();
    delayToneFilter.reset();
    reverbToneFilter.reset();
    glitterToneFilter.reset();

    reverbParams.roomSize = parameters.decay->load();
    reverb.setParameters (reverbParams);
    reverb.setSampleRate (sampleRate);

    for (auto* buffer : { &glitterBuffer, &delayBuffer, &reverbBuffer })
        buffer->setSize (2, maximumBlockSize);

    preparedSampleRate.store (sampleRate);
}

void OrvanelAudioProcessor::releaseResources() {}

//==============================================================================
void OrvanelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();

    for (auto channel = numInputs; channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! (processSpec.sampleRate > 0.0))
        return;

    if (reactionPending.exchange (false, std::memory_order_acq_rel))
    {
        applyParameterReaction();
        rest = Rest::busy;   // the reverb may be gliding to its new room size
    }

    const auto numChannels = std::min ({ buffer.getNumChannels(), numInputs, 2 });

    auto isSilent = [&]
    {
        for (int channel = 0; channel < numChannels; ++channel)
            if (! lumenfold::allZeroBits (buffer.getReadPointer (channel), (size_t) numSamples))
                return false;

        return true;
    };

    const auto inputIsSilent = numChannels > 0 && isSilent();

    if (inputIsSilent && rest != Rest::busy)
    {
        // Silence into stages whose states are all zero gives silence out and leaves the states
        // at zero: all that moves on is the echo modulation's phase, and the reverb if it still
        // rings.
        if (numSamples > 0)
            modCounter = (int) (((juce::int64) modCounter + numSamples) % delaySamples);

        if (rest == Rest::reverbRinging)
        {
            const auto reverbGain = parameters.reverbAmount->load() * 2.0f;

            for (int offset = 0; offset < numSamples; offset += maximumBlockSize)
                processReverbAlone (buffer, numChannels, offset, std::min (maximumBlockSize, numSamples - offset), reverbGain);

            reverbToneFilter.snapToZero();

            // The reverb's buffers are looked at only once its output has fallen silent too.
            if (isSilent() && reverb.isAtRest() && reverbToneFilter.isAtRest())
                rest = Rest::all;
        }

        return;
    }

    if (numChannels > 0)
    {
        const auto glitter = parameters.glitter->load();
        const auto emphasis = (float) ((double) glitter * 0.05);
        const auto glitterGain = (float) ((double) parameters.glitter->load() * 0.7);
        const auto feedback = parameters.decay->load() * feedbackScale;
        const auto delayGain = parameters.delayAmount->load() * 6.0f;
        const auto reverbGain = parameters.reverbAmount->load() * 2.0f;
        const BlockGains gains { 1.0f - emphasis, glitterGain, feedback, delayGain, reverbGain };

        // A block longer than the host announced is worked through in sections of the
        // prepared size; every stage carries its state across sections, so the result is
        // the same as for one long block.
        for (int offset = 0; offset < numSamples; offset += maximumBlockSize)
            processSection (buffer, numChannels, offset, std::min (maximumBlockSize, numSamples - offset), gains);
    }

    // Like the framework's filters, the filter states are snapped to zero once per block.
    bandCascade.snapToZero();
    glitterToneFilter.snapToZero();
    delayToneFilter.snapToZero();
    reverbToneFilter.snapToZero();

    // Only a silent block can have left the states at zero; they are looked at only then.
    if (! inputIsSilent || numSamples == 0 || ! stagesBeforeTheReverbAreAtRest())
        rest = Rest::busy;
    else
        rest = reverb.isAtRest() && reverbToneFilter.isAtRest() ? Rest::all : Rest::reverbRinging;
}

bool OrvanelAudioProcessor::stagesBeforeTheReverbAreAtRest() const noexcept
{
    return bandCascade.isAtRest() && glitterToneFilter.isAtRest() && delayToneFilter.isAtRest()
        && delayLineLeft.isAtRest() && delayLineRight.isAtRest();
}

void OrvanelAudioProcessor::processReverbAlone (juce::AudioBuffer<float>& buffer, int numChannels, int offset,
                                                int numSamples, float reverbGain) noexcept
{
    // The other stages would add exact zeros: the output is the reverb's part alone.
    auto* reverbLeft = reverbBuffer.getWritePointer (0);
    auto* reverbRight = numChannels > 1 ? reverbBuffer.getWritePointer (1) : nullptr;

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::clear (reverbBuffer.getWritePointer (channel), numSamples);

    runReverb (reverbLeft, reverbRight, numSamples);
    reverbToneFilter.process (reverbLeft, reverbRight, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* reverbSamples = reverbBuffer.getWritePointer (channel);
        applyStageGain (reverbSamples, numSamples, reverbGain);
        juce::FloatVectorOperations::add (buffer.getWritePointer (channel, offset), reverbSamples, numSamples);
    }
}

void OrvanelAudioProcessor::processSection (juce::AudioBuffer<float>& buffer, int numChannels, int offset,
                                            int numSamples, const BlockGains& gains) noexcept
{
    const auto stereo = numChannels > 1;
    auto* left = buffer.getWritePointer (0, offset);
    auto* right = stereo ? buffer.getWritePointer (1, offset) : nullptr;

    // Band stage: the block becomes the banded signal, the dry part and every stage's input.
    bandCascade.process (left, right, numSamples);

    auto stageInput = [&] (juce::AudioBuffer<float>& stage, float*& stageLeft, float*& stageRight)
    {
        stageLeft = stage.getWritePointer (0);
        stageRight = stereo ? stage.getWritePointer (1) : nullptr;
        juce::FloatVectorOperations::copy (stageLeft, left, numSamples);

        if (stereo)
            juce::FloatVectorOperations::copy (stageRight, right, numSamples);
    };

    float* glitterLeft;
    float* glitterRight;
    float* delayLeft;
    float* delayRight;
    stageInput (glitterBuffer, glitterLeft, glitterRight);
    stageInput (delayBuffer, delayLeft, delayRight);
    lumenfold::ToneFilter::processTogether (glitterToneFilter, glitterLeft, glitterRight,
                                            delayToneFilter, delayLeft, delayRight, numSamples);

    shapeGlitter (glitterLeft, glitterRight, offset, numSamples, gains.glitterEmphasis);
    runDelayLines (delayLeft, delayRight, numSamples, gains.feedback);

    float* reverbLeft;
    float* reverbRight;
    stageInput (reverbBuffer, reverbLeft, reverbRight);
    runReverb (reverbLeft, reverbRight, numSamples);
    reverbToneFilter.process (reverbLeft, reverbRight, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* glitterSamples = glitterBuffer.getWritePointer (channel);
        auto* delaySamplesOut = delayBuffer.getWritePointer (channel);
        auto* reverbSamples = reverbBuffer.getWritePointer (channel);

        applyStageGain (glitterSamples, numSamples, gains.glitter);
        applyStageGain (delaySamplesOut, numSamples, gains.delay);
        applyStageGain (reverbSamples, numSamples, gains.reverb);

        auto* out = buffer.getWritePointer (channel, offset);
        juce::FloatVectorOperations::add (out, glitterSamples, numSamples);
        juce::FloatVectorOperations::add (out, reverbSamples, numSamples);
        juce::FloatVectorOperations::add (out, delaySamplesOut, numSamples);
    }
}

void OrvanelAudioProcessor::shapeGlitter (float* left, float* right, int blockPosition, int numSamples,
                                          float emphasis) noexcept
{
    // Every fifth sample on the left (block positions 1, 6, 11, ...) and every sixth on the
    // right (3, 9, 15, ...) is pulled back slightly before it is shaped.
    auto leftPhase = blockPosition % 5;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = leftPhase == 1 ? emphasis : 1.0f;
        left[i] = (float) std::tanh ((double) left[i] * (double) k * 20.0);
        leftPhase = leftPhase == 4 ? 0 : leftPhase + 1;
    }

    if (right == nullptr)
        return;

    auto rightPhase = blockPosition % 6;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = rightPhase == 3 ? emphasis : 1.0f;
        const auto t = (float) ((double) right[i] * (double) k);
        const auto u = t * 15.0f * -5.0f;
        const auto v = std::exp (u);
        right[i] = (float) (2.0 / ((double) v + 1.0) - 1.0);
        rightPhase = rightPhase == 5 ? 0 : rightPhase + 1;
    }
}

void OrvanelAudioProcessor::runDelayLines (float* left, float* right, int numSamples, float feedback) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto echoLeft = delayLineLeft.pop();
        delayLineLeft.push (echoLeft * feedback + left[i]);

        const auto phase = modCounter;
        delayModulation.prepare (phase);
        left[i] = delayModulation.left (phase) * echoLeft;

        if (right != nullptr)
        {
            const auto echoRight = delayLineRight.pop();
            delayLineRight.push (echoRight * feedback + right[i]);
            right[i] = delayModulation.right (phase) * echoRight;
        }

        modCounter = phase + 1 == delaySamples ? 0 : phase + 1;
    }
}

void OrvanelAudioProcessor::runReverb (float* left, float* right, int numSamples) noexcept
{
    if (right != nullptr)
        reverb.processStereo (left, right, numSamples);
    else
        reverb.processMono (left, numSamples);
}

//==============================================================================
double OrvanelAudioProcessor::getTailLengthSeconds() const
{
    // How long the echoes and the reverb take, at their loudest settings, to fall below -90 dB
    // after the input stops; hosts keep rendering that long after the last note.
    constexpr double silence = 3.16e-5;
    constexpr double loudestEcho = 60.0;    // up to +20 dB from the bands, times the delay gain of 6
    constexpr double loudestReverb = 20.0;  // up to +20 dB from the bands, times the reverb gain of 2
    constexpr double margin = 0.1;

    const auto preparedRate = preparedSampleRate.load();
    const auto sampleRate = preparedRate > 0.0 ? preparedRate : 44100.0;
    const auto decay = (double) juce::jlimit (0.0f, 1.0f, parameters.decay->load());
    const auto time = juce::jlimit (0.0f, 1.0f, parameters.time->load());

    const auto echoPeriod = (delaySamplesFor (time) + 2) / sampleRate;
    const auto feedback = decay * feedbackScale;
    const auto echoes = feedback > 0.0 ? std::ceil (std::log (silence / loudestEcho) / std::log (feedback)) : 1.0;

    // The reverb's longest comb (1640 samples at 44.1 kHz, scaled with the rate) loses
    // 0.28 * room size + 0.7 of its level per round trip at low frequencies.
    constexpr double longestCombSeconds = 1640.0 / 44100.0;
    const auto roundTripGain = decay * 0.28 + 0.7;
    const auto roundTrips = std::ceil (std::log (silence / loudestReverb) / std::log (roundTripGain));

    return std::max (echoes * echoPeriod, roundTrips * longestCombSeconds) + margin;
}
bool OrvanelAudioProcessor::acceptsMidi() const { return false; }
bool OrvanelAudioProcessor::producesMidi() const { return false; }
bool OrvanelAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvanelAudioProcessor::createEditor()
{
    return new OrvanelAudioProcessorEditor (*this);
}

bool OrvanelAudioProcessor::hasEditor() const { return true; }

int OrvanelAudioProcessor::getNumPrograms() { return 1; }
int OrvanelAudioProcessor::getCurrentProgram() { return 0; }
void OrvanelAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvanelAudioProcessor::getProgramName (int) { return {}; }
void OrvanelAudioProcessor::changeProgramName (int, const juce::String&) {}

void OrvanelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvanelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! lumenfold::savedStateTextIsSafeToRead (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
        return;

    auto restored = withoutRepeatedProperties (juce::ValueTree::fromXml (*xml));
    keepUnnamedParameters (restored);
    readValuesSafely (restored);
    valueTreeState.replaceState (restored);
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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanelAudioProcessor();
}
