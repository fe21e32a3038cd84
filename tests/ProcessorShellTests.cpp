/*
 * Checks the plug-in processor as a host sees it: its fixed answers, buses, parameters, bypass,
 * state restore and reported tail. The audio tests do not judge the sound itself. They run the
 * processor beside a bare Engine, or run it twice with the work divided differently, and ask for
 * identical samples. For that both sides must get the same noise, the same values and the same
 * preparation, and parameter changes must fall at the same block boundaries. Values reach the
 * processor through its valueTreeState or a saved state, as they would from a host.
 */
#include "EngineHelpers.h"
#include "plugin/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

namespace
{
using namespace lumenfold::test;
using Set = juce::AudioChannelSet;

TEST (ProcessorShell, FixedAnswers)
{
    OrvanelAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "lumenfold");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (ProcessorShell, OneProgramThatCannotBeChangedOrRenamed)
{
    OrvanelAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // 3 is out of range with a single program, so the call must leave program 0 selected.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "renamed");

    // Index 0 shows that the rename was ignored, and index 7 that an index past the end still gets
    // an answer.
    for (auto index : { 0, 7 })
        EXPECT_EQ (processor.getProgramName (index), juce::String());
}

TEST (ProcessorShell, BusesAreStereoInputAndOutput)
{
    OrvanelAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

// One row of the layout table. An empty array means no bus at all, while a disabled set is a bus
// without channels; the table has both for input and for output.
struct LayoutCase
{
    const char* name;
    juce::Array<Set> inputs;
    juce::Array<Set> outputs;
    bool accepted;
};

TEST (ProcessorShell, LayoutRule)
{
    // Accepted are mono to mono and stereo to stereo. The 5.1 and quadraphonic rows have equal
    // sides and are still refused, so matching input and output is not enough.
    const LayoutCase cases[] {
        { "mono in, mono out",            { Set::mono() },                 { Set::mono() },                 true  },
        { "stereo in, stereo out",        { Set::stereo() },               { Set::stereo() },               true  },
        { "no input bus, stereo out",     {},                              { Set::stereo() },               false },
        { "disabled input, stereo out",   { Set::disabled() },             { Set::stereo() },               false },
        { "mono in, stereo out",          { Set::mono() },                 { Set::stereo() },               false },
        { "stereo in, mono out",          { Set::stereo() },               { Set::mono() },                 false },
        { "5.1 in, 5.1 out",              { Set::create5point1() },        { Set::create5point1() },        false },
        { "quadraphonic in and out",      { Set::quadraphonic() },         { Set::quadraphonic() },         false },
        { "stereo in, no output bus",     { Set::stereo() },               {},                              false },
        { "stereo in, disabled output",   { Set::stereo() },               { Set::disabled() },             false },
    };

    OrvanelAudioProcessor processor;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (ProcessorShell, RefusedLayoutKeepsTheCurrentOne)
{
    OrvanelAudioProcessor processor;

    juce::AudioProcessor::BusesLayout monoToStereo;
    monoToStereo.inputBuses = { Set::mono() };
    monoToStereo.outputBuses = { Set::stereo() };

    // A refused request must change neither side: the input was asked to become mono, yet both
    // still count two channels.
    EXPECT_FALSE (processor.setBusesLayout (monoToStereo));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (Parameters, TenInLayoutOrderWithNamesRangesAndDefaults)
{
    OrvanelAudioProcessor processor;
    const auto& parameters = processor.getParameters();

    ASSERT_EQ (parameters.size(), 10);

    // The order matters: the index here is the parameter's position in the processor's list, and
    // defaults below uses the same index.
    const std::pair<const char*, const char*> expected[] {
        { "amount", "impression" },       { "tone", "impression tone" },
        { "glitter", "shine" },           { "glitterTone", "shine tone" },
        { "time", "scatter" },            { "delayAmount", "shimmer" },
        { "delayTone", "shimmer tone" },  { "reverbAmount", "shadow" },
        { "reverbTone", "shadow tone" },  { "decay", "decay" },
    };
    const float defaults[] { 0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0.25f };

    for (int i = 0; i < 10; ++i)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (parameter, nullptr) << i;
        SCOPED_TRACE (expected[i].first);

        EXPECT_EQ (parameter->getParameterID(), expected[i].first);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (128), expected[i].second);
        EXPECT_EQ (parameter->getLabel(), juce::String());
        EXPECT_FLOAT_EQ (parameter->range.start, 0.0f);
        EXPECT_FLOAT_EQ (parameter->range.end, 1.0f);
        EXPECT_FLOAT_EQ (parameter->range.interval, 0.01f);
        EXPECT_FLOAT_EQ (parameter->range.skew, 1.0f);
        EXPECT_FALSE (parameter->range.symmetricSkew);
        // AudioParameterFloat keeps getDefaultValue private, hence the call through the base
        // class. It answers on the normalised scale, which equals the plain value here because the
        // range is 0 to 1 without skew.
        EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue(), defaults[i]);
        EXPECT_FLOAT_EQ (parameter->get(), defaults[i]);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        // Compares pointers, so the ID must lead to the very object in the processor's list.
        EXPECT_EQ (processor.valueTreeState.getParameter (expected[i].first), parameter);
        EXPECT_EQ (*processor.valueTreeState.getRawParameterValue (expected[i].first), defaults[i]);
    }
}

TEST (Parameters, ValueTextHasTwoDecimalsAndTypedTextIsRead)
{
    OrvanelAudioProcessor processor;
    auto* amount = processor.valueTreeState.getParameter ("amount");

    EXPECT_EQ (amount->getText (0.5f, 32), "0.50");
    EXPECT_EQ (amount->getText (0.0f, 32), "0.00");
    EXPECT_EQ (amount->getText (1.0f, 32), "1.00");
    // The second argument is the greatest length allowed, so "0.50" is cut to its first two
    // characters.
    EXPECT_EQ (amount->getText (0.5f, 2), "0.");
    EXPECT_FLOAT_EQ (amount->getValueForText ("0.37"), 0.37f);
}

//==============================================================================
struct GlueCase { const char* name; Set layout; };

// Has no state of its own; it carries the channel layout to the test below, which runs once for
// each GlueCase.
class ProcessorGlue : public testing::TestWithParam<GlueCase> {};

/** Whatever the host does with the parameters (before preparation, between blocks, several at
    once, there and back again within one block), the processor's output is the engine's, to
    the bit, for the values as they stand at the start of each block. */
TEST_P (ProcessorGlue, HandsEachBlocksValuesToTheEngine)
{
    const auto layout = GetParam().layout;
    const auto numChannels = layout.size();
    constexpr int blockSize = 256;

    OrvanelAudioProcessor processor;
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    ASSERT_TRUE (processor.setBusesLayout (buses));

    // What the engine should follow: the values at the start of each block, taken afresh after
    // any change of value (the framework tells of a value set to what it already was only once).
    auto values = withValues ({});
    // Stays true from a change until the engine has been given the values, so a change that is
    // undone again before the block still counts.
    bool changed = false;

    // Setting each parameter to its default uses up that one-off notification, so from here on the
    // processor hears of real changes alone, which is what changed records.
    for (const auto& definition : lumenfold::parameterTable)
        setParameter (processor, definition.id, definition.defaultValue());

    // ...and the values as the parameters keep them (on their 0.01 grid).
    auto set = [&] (const char* id, float value)
    {
        // A reference to the live value, so it can be read before and after the parameter is set.
        const auto& kept = *processor.valueTreeState.getRawParameterValue (id);
        const auto before = kept.load();
        setParameter (processor, id, value);
        changed = changed || kept.load() != before;
        // Takes over the kept value and not the one asked for, since the engine must get exactly
        // what the processor reads.
        values = withValues ({ { id, kept.load() } }, values);
    };

    set ("delayAmount", 0.6f);
    set ("reverbAmount", 0.5f);
    set ("time", 0.02f);
    lumenfold::Engine engine (values);
    processor.prepareToPlay (48000.0, blockSize);
    engine.prepare (48000.0, blockSize, numChannels);
    // The engine was built with these values, so the changes so far call for no setParameters
    // before the first block.
    changed = false;

    juce::Random random (5);
    juce::MidiBuffer midi;

    for (int block = 0; block < 200; ++block)
    {
        // Blocks 3, 10, 17 and so on change a random parameter and glitter together, blocks 5, 12,
        // 19 move time away and back, and the others change nothing.
        if (block % 7 == 3)
        {
            const auto value = (float) random.nextInt (101) / 100.0f;
            set (lumenfold::parameterTable[(size_t) random.nextInt (10)].id, value);
            set ("glitter", value);
        }
        else if (block % 7 == 5)
        {
            // A change undone before the block still empties the echoes, as any change does.
            const auto time = values.time;
            // Picks the end of the range farther from the present value, so this is a real change:
            // 0.02 goes to 1 and back.
            set ("time", time > 0.5f ? 0.0f : 1.0f);
            set ("time", time);
        }

        // Reads and clears the flag in one step, so the engine gets one update per block however
        // many parameters moved.
        if (std::exchange (changed, false))
            engine.setParameters (values);

        juce::AudioBuffer<float> input (numChannels, blockSize);
        input.clear();

        // The last 10 blocks in each 50 stay silent, so the decaying tails are compared as well.
        if (block % 50 < 40)
            input = noise (numChannels, blockSize, block);

        auto fromProcessor = input;
        auto fromEngine = input;
        processor.processBlock (fromProcessor, midi);
        processBlock (engine, fromEngine);
        ASSERT_TRUE (identical (fromProcessor, fromEngine)) << "block " << block;
    }
}

// The lambda turns the case's name into the test's suffix, which must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (Layouts, ProcessorGlue,
                          testing::Values (GlueCase { "stereo", Set::stereo() }, GlueCase { "mono", Set::mono() }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

/** The host's bypass switched at the start of one block far longer than the prepared size (a
    standalone device or a direct host may hand one over): the crossfade and what follows it
    are the same as in blocks of the prepared size, both ways. */
TEST (ProcessorShell, BypassIsTheSameInABlockLongerThanPrepared)
{
    // 256 samples in the first state, then 8192 in the second, which is 128 blocks of the prepared
    // size.
    constexpr int prepared = 64, settle = 4 * prepared, longBlock = 8192;

    for (const auto bypassAfter : { false, true })
    {
        auto heard = [&] (int blockSize)
        {
            OrvanelAudioProcessor processor;
            setParameters (processor, { { "amount", 1.0f }, { "glitter", 0.5f } });
            processor.prepareToPlay (48000.0, prepared);
            juce::MidiBuffer midi;
            auto signal = noise (2, settle + longBlock, 21);

            for (int start = 0; start < signal.getNumSamples();)
            {
                // The settling part is always cut into prepared blocks, so both runs reach the
                // switch in the same state and differ only after it.
                const auto length = start < settle ? prepared : std::min (blockSize, signal.getNumSamples() - start);
                juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, length);

                // Compares two truth values: with bypassAfter true the blocks from settle on are
                // bypassed; with false the ones before it are, and processing returns at settle.
                if ((start >= settle) == bypassAfter)
                    processor.processBlockBypassed (block, midi);
                else
                    processor.processBlock (block, midi);

                start += length;
            }

            return signal;
        };

        const auto inOneBlock = heard (longBlock);
        const auto inPreparedBlocks = heard (prepared);
        EXPECT_TRUE (identical (inOneBlock, inPreparedBlocks)) << (bypassAfter ? "bypassing" : "coming back from bypass");
    }
}

/** A block the audio thread runs while a restore is setting the parameters one by one. */
struct BlockInTheMiddleOfARestore final : juce::AudioProcessorValueTreeState::Listener
{
    // Registers for every parameter in the table, and the destructor takes each registration back,
    // so the processor must outlive this object.
    explicit BlockInTheMiddleOfARestore (OrvanelAudioProcessor& processorToUse) : processor (processorToUse)
    {
        for (const auto& parameter : lumenfold::parameterTable)
            processor.valueTreeState.addParameterListener (parameter.id, this);
    }

    ~BlockInTheMiddleOfARestore() override
    {
        for (const auto& parameter : lumenfold::parameterTable)
            processor.valueTreeState.removeParameterListener (parameter.id, this);
    }

    // The second value set: the processor has heard of the first, others are still to come.
    void parameterChanged (const juce::String&, float) override
    {
        // Counts whether or not a block is to run. Listeners are called on the thread that sets
        // the value, so the block runs inside the restore without a second thread.
        if (++changes == 2 && runsTheBlock)
        {
            juce::MidiBuffer midi;
            processor.processBlock (block, midi);
        }
    }

    OrvanelAudioProcessor& processor;
    // Refers to the test's signal through a moved-in buffer, so what the processor writes lands in
    // the signal that is compared.
    juce::AudioBuffer<float> block;
    bool runsTheBlock = false;
    int changes = 0;
};

/** A restore hands the audio thread the whole restored set, taken at once: a block that runs
    while the values are being set keeps the ones from before, and the next block has all the
    new ones without a glide, as when no block got in between. */
TEST (ProcessorShell, ARestoreIsTakenWholeAndAtOnce)
{
    constexpr int blockSize = 256;
    OrvanelAudioProcessor source;
    setParameters (source, { { "amount", 1.0f }, { "tone", 0.9f }, { "glitter", 0.8f }, { "time", 0.3f },
                             { "delayAmount", 0.6f }, { "reverbAmount", 0.4f } });
    juce::MemoryBlock state;
    source.getStateInformation (state);

    auto heard = [&] (bool blockDuringTheRestore)
    {
        OrvanelAudioProcessor processor;
        processor.prepareToPlay (48000.0, blockSize);
        auto signal = noise (2, 8 * blockSize, 8);
        juce::MidiBuffer midi;
        auto blockAt = [&] (int index) { return juce::AudioBuffer<float> (signal.getArrayOfWritePointers(), 2, index * blockSize, blockSize); };

        auto first = blockAt (0);
        processor.processBlock (first, midi);

        // Declared after processor and therefore destroyed before it, while it can still remove
        // its registrations.
        BlockInTheMiddleOfARestore listener (processor);
        listener.block = blockAt (1);
        listener.runsTheBlock = blockDuringTheRestore;

        // The reference run: block 1 goes through ahead of the restore, on the old values, which
        // is how the block in the middle of a restore must sound.
        if (! blockDuringTheRestore)
            processor.processBlock (listener.block, midi);

        processor.setStateInformation (state.getData(), (int) state.getSize());
        // At least three changes prove that values were still to come when the block ran at the
        // second.
        EXPECT_GE (listener.changes, 3);

        for (int index = 2; index < 8; ++index)
        {
            auto block = blockAt (index);
            processor.processBlock (block, midi);
        }

        return signal;
    };

    EXPECT_TRUE (identical (heard (true), heard (false)));
}

TEST (ReportedTail, FollowsTimeAndDecay)
{
    OrvanelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The defaults have no echoes and no reverb: only the bands ring, briefly.
    const auto bandsOnly = processor.getTailLengthSeconds();
    lumenfold::test::setParameters (processor, { { "delayAmount", 1.0f }, { "reverbAmount", 1.0f }, { "time", 0.0f }, { "decay", 0.0f } });
    const auto shortest = processor.getTailLengthSeconds();
    lumenfold::test::setParameters (processor, { { "time", 1.0f }, { "decay", 1.0f } });
    const auto longest = processor.getTailLengthSeconds();

    EXPECT_GT (bandsOnly, 0.0);
    EXPECT_LT (bandsOnly, 0.2);
    EXPECT_GT (shortest, bandsOnly);
    // The echo length alone grows from 100 to 5100 samples, and the feedback rises from none to
    // 0.9, so the tail has to grow by a wide margin.
    EXPECT_GT (longest, 5.0 * shortest);
    // The values not named here come from the engine's defaults, so equality also needs the
    // processor's untouched parameters to agree with those.
    EXPECT_EQ (longest, lumenfold::Engine::tailLengthSeconds (withValues ({ { "delayAmount", 1.0f }, { "reverbAmount", 1.0f },
                                                                            { "time", 1.0f }, { "decay", 1.0f } }), 48000.0));
}
} // namespace
