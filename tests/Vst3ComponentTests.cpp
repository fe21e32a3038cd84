/*
 * Loads the built plug-in and drives it as a VST3 host would, checking parameters, buses, saved
 * states and the sound of rendered blocks. The fixture holds one instance, and tests that need a
 * clean or second state create further instances from the same factory. State tests build bytes
 * with the wrapXml helpers, restore them and compare what saveState returns, while damaged states
 * go through expectRefusedAndFiniteOutput. Sound tests start processing, then send a signal
 * through render, which cuts it into blocks and returns the joined output. An instance keeps its
 * parameters and tails between render calls, so the order of calls within a test matters.
 */
#include "LoadedVst3Module.h"
#include "StateBytes.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;

// Gives each test a newly created instance. The base class must be set up first because the
// factory comes from there, and a failed ASSERT in SetUp keeps the test body from running with a
// null or invalid instance.
class Vst3Component : public LoadedVst3Module
{
protected:
    void SetUp() override
    {
        LoadedVst3Module::SetUp();
        ASSERT_NE (factory, nullptr);
        instance = std::make_unique<Vst3Instance> (*factory, &host);
        ASSERT_TRUE (instance->isValid());
    }

    // As a member of the derived class it is destroyed before the base class's own members.
    std::unique_ptr<Vst3Instance> instance;
};

TEST_F (Vst3Component, ElevenParametersWithHashedIdsTitlesAndDefaults)
{
    struct Expected { const char* id; const char* title; double defaultValue; };
    const Expected expected[] {
        { "amount", "impression", 0.5 },          { "tone", "impression tone", 0.25 },
        { "glitter", "shine", 0.0 },              { "glitterTone", "shine tone", 0.0 },
        { "time", "scatter", 0.0 },               { "delayAmount", "shimmer", 0.0 },
        { "delayTone", "shimmer tone", 0.0 },     { "reverbAmount", "shadow", 0.0 },
        { "reverbTone", "shadow tone", 0.0 },     { "decay", "decay", 0.25 },
    };

    auto& controller = *instance->controller;
    // The table has ten rows for indices 0 to 9; the eleventh parameter is the host bypass at
    // index 10, checked separately below because it is a switch and not a continuous value.
    ASSERT_EQ (controller.getParameterCount(), 11);

    for (int32 i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (i, info), kResultOk);

        EXPECT_EQ (info.id, hashedParameterId (expected[i].id));
        EXPECT_EQ (toUtf8 (info.title), expected[i].title);
        // Short titles are the first eight characters, so "impression tone" becomes "impressi",
        // while "shine" has only five and stays whole.
        EXPECT_EQ (toUtf8 (info.shortTitle), std::string (expected[i].title).substr (0, 8));
        EXPECT_NEAR (info.defaultNormalizedValue, expected[i].defaultValue, 1e-7);
        EXPECT_EQ (info.stepCount, 0);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
        EXPECT_TRUE (info.flags & Vst::ParameterInfo::kCanAutomate);
        EXPECT_FALSE (info.flags & Vst::ParameterInfo::kIsBypass);
        // The controller's current value is compared as well as the declared default, so a new
        // instance has to start at what it announces.
        EXPECT_NEAR (controller.getParamNormalized (info.id), expected[i].defaultValue, 1e-7);
    }

    Vst::ParameterInfo bypass {};
    ASSERT_EQ (controller.getParameterInfo (10, bypass), kResultOk);
    // The bypass id is a fixed number and not a hash of a name; the state and sound tests below
    // send their bypass changes to the same id.
    EXPECT_EQ (bypass.id, 0x62797073u);
    EXPECT_EQ (toUtf8 (bypass.title), "Bypass");
    EXPECT_EQ (bypass.stepCount, 1);
    EXPECT_EQ (bypass.defaultNormalizedValue, 0.0);
    EXPECT_TRUE (bypass.flags & Vst::ParameterInfo::kIsBypass);

    Vst::String128 text {};
    ASSERT_EQ (controller.getParamStringByValue (hashedParameterId ("amount"), 0.5, text), kResultOk);
    EXPECT_EQ (toUtf8 (text), "0.50");
}

TEST_F (Vst3Component, BusesAndFixedAnswersAsTheHostSeesThem)
{
    auto& component = *instance->component;
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    Vst::BusInfo input {}, output {};
    ASSERT_EQ (component.getBusInfo (Vst::kAudio, Vst::kInput, 0, input), kResultOk);
    ASSERT_EQ (component.getBusInfo (Vst::kAudio, Vst::kOutput, 0, output), kResultOk);
    EXPECT_EQ (toUtf8 (input.name), "Input");
    EXPECT_EQ (toUtf8 (output.name), "Output");
    EXPECT_EQ (input.channelCount, 2);
    EXPECT_EQ (output.channelCount, 2);

    auto& processor = *instance->processor;
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample32), kResultTrue);
    // Compares against kResultTrue instead of one particular error code, so any form of refusal
    // passes.
    EXPECT_NE (processor.canProcessSampleSize (Vst::kSample64), kResultTrue);
    EXPECT_EQ (processor.getLatencySamples(), 0u);

    // A mono-to-stereo arrangement is refused; mono-to-mono is accepted.
    auto mono = Vst::SpeakerArr::kMono, stereo = Vst::SpeakerArr::kStereo;
    EXPECT_NE (processor.setBusArrangements (&mono, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ (processor.setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
}

TEST_F (Vst3Component, StateTravelsToAFreshInstanceWithTheTrailer)
{
    // The three values differ from the defaults 0.5, 0.0 and 0.25, so finding them in the second
    // instance proves they came from the state.
    const auto crafted = wrapXml (stateXml (paramElement ("amount", "0.8") + paramElement ("time", "0.37")
                                            + paramElement ("decay", "0.61")));
    ASSERT_TRUE (instance->restoreState ({ crafted.begin(), crafted.end() }));

    const auto saved = instance->saveState();
    // Fifteen bytes of identifier and eight of size make up the end of the trailer. Requiring more
    // than 23 bytes also keeps the fixed-offset reads below inside the buffer.
    ASSERT_GT (saved.size(), 15u + 8u);

    // Plug-in bytes first, then the framework's trailer ending in its tag.
    const auto* bytes = reinterpret_cast<const uint8_t*> (saved.data());
    EXPECT_EQ (readLittleEndian32 (bytes), 0x21324356u);
    // The second word counts the text; the nine added bytes are the two leading 32-bit words and
    // one byte beyond the counted length. A count of 100 therefore means the plug-in's part ends
    // after 109 bytes.
    const auto pluginBytes = readLittleEndian32 (bytes + 4) + 9;
    ASSERT_LT (pluginBytes, saved.size());
    EXPECT_EQ (std::string (saved.end() - 15, saved.end()), "JUCEPrivateData");

    Vst3Instance fresh (*factory, &host);
    ASSERT_TRUE (fresh.isValid());
    ASSERT_TRUE (fresh.restoreState (saved));

    EXPECT_NEAR (fresh.controller->getParamNormalized (hashedParameterId ("amount")), 0.8, 1e-6);
    EXPECT_NEAR (fresh.controller->getParamNormalized (hashedParameterId ("time")), 0.37, 1e-6);
    EXPECT_NEAR (fresh.controller->getParamNormalized (hashedParameterId ("decay")), 0.61, 1e-6);
    // Saving again must give identical bytes, trailer included, which catches anything lost or
    // reordered that the three value checks would miss.
    EXPECT_EQ (fresh.saveState(), saved);
}

/** The plug-in's own part of the states the damaged-trailer tests start from. */
std::vector<char> ownPartState()
{
    // These bytes carry no trailer. Tests restore them and save again to get a complete state with
    // the framework's trailer attached.
    const auto bytes = wrapXml (stateXml (paramElement ("amount", "0.8") + paramElement ("time", "0.37")));
    return { bytes.begin(), bytes.end() };
}

/** A damaged state is refused whole: the instance keeps its values and the host bypass, and
    still processes a block to finite output. */
void expectRefusedAndFiniteOutput (Vst3Instance& instance, const std::vector<char>& damaged, const std::string& what)
{
    // Comparing whole saved states covers every value the state carries, so a restore that fails
    // halfway, after changing something, is caught as well. The caller must already have started
    // processing, with blocks of at least 64 samples.
    const auto before = instance.saveState();
    EXPECT_FALSE (instance.restoreState (damaged)) << what;
    EXPECT_EQ (instance.saveState(), before) << what;

    std::vector<std::vector<float>> in (2, std::vector<float> (64, 0.25f)), out (2, std::vector<float> (64));
    EXPECT_TRUE (instance.process (in, out, 64)) << what;
    EXPECT_TRUE (std::all_of (out[0].begin(), out[0].end(), [] (float x) { return std::isfinite (x); })) << what;
}

TEST_F (Vst3Component, DamagedTrailerSizeIsRefused)
{
    ASSERT_TRUE (instance->restoreState (ownPartState()));
    const auto saved = instance->saveState();
    ASSERT_EQ (std::string (saved.end() - 15, saved.end()), "JUCEPrivateData");

    // The 64-bit size sits just before the identifier. Every value here claims more private
    // data than the state holds; left to itself the framework would read before the buffer.
    const auto length = (uint64_t) saved.size();
    // For a state of 400 bytes the first two values are 370 and 377. The second covers everything
    // in front of the 23 trailing bytes, the first leaves just seven, so both run into the
    // plug-in's own part. The last is all ones, which reads as -1 if taken as signed.
    const uint64_t damagedSizes[] = { length - 30, length - 23, length, length + 1000, 0xffffffffull,
                                      0x7fffffffffffffffull, 0xffffffffffffffffull };

    ASSERT_TRUE (instance->startProcessing (44100.0, 64));
    // The instance now holds amount 0.3 while the damaged states carry 0.8. If the intact front
    // part were applied before the trailer is refused, the saved state would change and the check
    // would fail.
    const auto startingState = wrapXml (stateXml (paramElement ("amount", "0.3")));
    ASSERT_TRUE (instance->restoreState ({ startingState.begin(), startingState.end() }));

    for (const auto damagedSize : damagedSizes)
    {
        auto damaged = saved;
        // Overwrites the size field in place, lowest byte first, starting 23 bytes before the end.
        // For 0xffffffff this writes four bytes of 0xff and then four zeros.
        for (size_t i = 0; i < 8; ++i)
            damaged[damaged.size() - 15 - 8 + i] = (char) (damagedSize >> (8 * i));

        // The plug-in's own part is intact, but the state as a whole is damaged.
        expectRefusedAndFiniteOutput (*instance, damaged, std::to_string (damagedSize));
    }

    // A trailer with nothing in front of it and a size that does not fit.
    std::vector<char> onlyTrailer (8, 0);
    // The eight bytes are the size field, lowest byte first, so this claims five bytes of private
    // data although the 23-byte state has nothing before the field.
    onlyTrailer[0] = 5;
    const std::string identifier = "JUCEPrivateData";
    onlyTrailer.insert (onlyTrailer.end(), identifier.begin(), identifier.end());
    expectRefusedAndFiniteOutput (*instance, onlyTrailer, "a trailer alone");
}

/** A saved state with its private data replaced, the size field updated to match:
    [plug-in state][8 zero bytes][private data][64-bit size]["JUCEPrivateData"]. */
std::vector<char> withPrivateData (const std::vector<char>& saved, const std::string& privateData)
{
    constexpr size_t identifierSize = 15, sizeFieldSize = 8;
    uint64_t oldSize = 0;
    // The cast to uint8_t comes before the widening because char may be signed: a byte of 0xff
    // would otherwise extend to all ones and spoil the higher bytes of the sum.
    for (size_t i = 0; i < sizeFieldSize; ++i)
        oldSize |= (uint64_t) (uint8_t) saved[saved.size() - identifierSize - sizeFieldSize + i] << (8 * i);

    // Cuts off the identifier, the size field and the old private data, keeping the eight zero
    // bytes. With an old size of 100 that removes 123 bytes. The saved state must have an intact
    // trailer, or the end iterator would fall before the beginning.
    std::vector<char> state (saved.begin(), saved.end() - (std::ptrdiff_t) (identifierSize + sizeFieldSize + oldSize));
    state.insert (state.end(), privateData.begin(), privateData.end());
    for (size_t i = 0; i < sizeFieldSize; ++i)
        state.push_back ((char) ((uint64_t) privateData.size() >> (8 * i)));
    state.insert (state.end(), saved.end() - (std::ptrdiff_t) identifierSize, saved.end());
    return state;
}

TEST_F (Vst3Component, DamagedPrivateDataIsRefused)
{
    constexpr Vst::ParamID hostBypass = 0x62797073;
    ASSERT_TRUE (instance->restoreState (ownPartState()));
    ASSERT_TRUE (instance->startProcessing (48000.0, 64));
    std::vector<std::vector<float>> in (2, std::vector<float> (64, 0.25f)), out (2, std::vector<float> (64));
    // The bypass reaches the plug-in as a parameter change in a processed block, so this has to
    // run before saveState for the trailer to record it as on.
    ASSERT_TRUE (instance->process (in, out, 64, { { hostBypass, 1.0 } }));
    const auto saved = instance->saveState();

    {
        // What the framework writes passes the guard and brings the host bypass back.
        Vst3Instance fresh (*factory, &host);
        ASSERT_TRUE (fresh.restoreState (saved));
        EXPECT_EQ (fresh.controller->getParamNormalized (hostBypass), 1.0);
    }

    // The framework's value-tree reader trusts every count and size in the private data.
    using namespace std::string_literals;
    // The s suffix keeps zero bytes inside the string; a conversion from a plain literal would
    // stop at the first one and drop the terminators this format needs.
    const auto tree = "JUCEPrivateData\0"s;
    // The literal is split because a hex escape takes every hex digit that follows, and the B of
    // Bypass is one. The string case below is split before its a for the same reason.
    const auto bypassName = "\x01\x01" "Bypass\0"s;
    const auto twoBillion = "\x04\xff\xff\xff\x7f"s;
    // Each round adds five bytes: a child named T with no properties that promises one child of
    // its own. After 200000 rounds the data is only about a megabyte, yet a reader that recurses
    // per child would go 200000 calls deep.
    std::string deepNesting = tree + "\0\x01\x01"s;
    for (int level = 0; level < 200000; ++level)
        deepNesting += "T\0\0\x01\x01"s;

    // The size field matches in each case and the plug-in's part is intact, so a refusal has to
    // come from the content of the private data. In the cut string, 0xe2 opens a three-byte UTF-8
    // character but the terminator follows at once.
    const std::pair<const char*, std::string> cases[] {
        { "two billion properties (a loop of minutes)", tree + twoBillion },
        { "two billion children (gigabytes reserved)", tree + "\0"s + twoBillion },
        { "a binary value of two gigabytes", tree + bypassName + twoBillion + "\x08\0"s },
        { "an array of two billion values", tree + bypassName + "\x01\x06\x07"s + twoBillion + "\0"s },
        { "a count whose sign overflows", tree + "\x84\0\0\0\x80"s },
        { "a string value cut inside a character", tree + bypassName + "\x01\x03\x05" "a\xe2\0"s },
        { "children nested deeper than the stack allows", deepNesting },
    };

    // This instance has its bypass off and default values, unlike the saved state, so anything
    // taken over from a refused state shows. It can serve all cases because a refusal must leave
    // it unchanged.
    Vst3Instance fresh (*factory, &host);
    ASSERT_TRUE (fresh.isValid());
    ASSERT_TRUE (fresh.startProcessing (48000.0, 64));

    for (const auto& [name, privateData] : cases)
        expectRefusedAndFiniteOutput (fresh, withPrivateData (saved, privateData), name);
}

using Signal = std::vector<std::vector<float>>;

/** Runs a whole signal through an instance in blocks, the first block carrying the changes. */
Signal render (Vst3Instance& instance, const Signal& input, int blockSize,
               const std::vector<std::pair<Vst::ParamID, double>>& changes)
{
    // The first channel sets the length, so the input needs at least one channel and all channels
    // must be equally long.
    const auto length = (int) input[0].size();
    Signal output (input.size(), std::vector<float> ((size_t) length));

    for (int start = 0; start < length; start += blockSize)
    {
        // The last block may be shorter: 6000 samples in blocks of 512 give eleven full blocks and
        // one of 368.
        const auto n = std::min (blockSize, length - start);
        // Output starts at 99 so that a sample left unwritten stands out and cannot pass for
        // silence.
        Signal in (input.size()), out (input.size(), std::vector<float> ((size_t) n, 99.0f));

        for (size_t c = 0; c < input.size(); ++c)
            in[c].assign (input[c].begin() + start, input[c].begin() + start + n);

        // A failed block yields an empty signal. Callers that compare two renders check for that
        // first, since two empty results would count as equal.
        if (! instance.process (in, out, n, start == 0 ? changes : std::vector<std::pair<Vst::ParamID, double>> {}))
            return {};

        for (size_t c = 0; c < input.size(); ++c)
            std::copy (out[c].begin(), out[c].end(), output[c].begin() + start);
    }

    return output;
}

Signal noiseSignal (int length, unsigned seed)
{
    // A fixed seed repeats the same noise for every call with equal arguments. One generator fills
    // the channels in turn, so left and right differ and a swap or a mono mix would be noticed.
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    Signal signal (2, std::vector<float> ((size_t) length));

    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = noise (random);

    return signal;
}

TEST_F (Vst3Component, HostBypassPassesStereoAudioThroughUnchanged)
{
    ASSERT_TRUE (instance->startProcessing (48000.0, 256));

    const auto input = noiseSignal (256 * 8, 3);
    const auto output = render (*instance, input, 256, { { 0x62797073, 1.0 } });
    // The comparison is exact from the first sample, so bypass may add no delay, gain or fade-in;
    // this agrees with the zero latency reported to the host.
    EXPECT_EQ (output, input);

    // Switched back on, the effect changes the sound again.
    const auto processed = render (*instance, input, 256, { { 0x62797073, 0.0 } });
    ASSERT_FALSE (processed.empty());
    EXPECT_NE (processed, input);
    for (const auto& channel : processed)
        for (auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample));
}

TEST_F (Vst3Component, BlocksLongerThanAnnouncedSoundLikeAnnouncedBlocks)
{
    // The framework's component copies a block into buffers of the announced size; a longer
    // block must neither overrun them nor sound different from the same audio in announced
    // blocks (here the long blocks are whole multiples, so every section lines up).
    constexpr int announced = 64;
    Vst3Instance reference (*factory, &host);
    ASSERT_TRUE (reference.isValid());
    ASSERT_TRUE (instance->startProcessing (48000.0, announced));
    ASSERT_TRUE (reference.startProcessing (48000.0, announced));

    const auto input = noiseSignal (announced * 40, 9);
    const std::vector<std::pair<Vst::ParamID, double>> changes {
        { hashedParameterId ("glitter"), 0.4 }, { hashedParameterId ("delayAmount"), 0.7 },
        { hashedParameterId ("reverbAmount"), 0.5 }, { hashedParameterId ("decay"), 0.8 } };

    // The same 2560 samples go through as 8 blocks of 320 here and as 40 blocks of 64 below.
    // Separate instances keep the tails of one run out of the other.
    const auto longBlocks = render (*instance, input, announced * 5, changes);
    const auto announcedBlocks = render (reference, input, announced, changes);
    ASSERT_FALSE (longBlocks.empty());
    EXPECT_EQ (longBlocks, announcedBlocks);
}

TEST_F (Vst3Component, AutomatedEchoArrivesDelaySamplesPlusTwoAfterTheImpulse)
{
    // The expected values already include the two extra samples, so 102 stands for a delay of 100.
    for (auto [time, expectedDelay] : { std::pair { 0.0, 102 }, { 1.0, 5102 } })
    {
        // The init-capture copies time into an ordinary variable, because C++17 does not let a
        // lambda capture a structured binding.
        auto renderWithDelayAmount = [&, time = time] (double delayAmount)
        {
            Vst3Instance fresh (*factory, &host);
            EXPECT_TRUE (fresh.startProcessing (44100.0, 512));

            // With the impulse at sample 10, the later echo is due at 10 + 5102 = 5112, so 6000
            // samples are enough to contain it.
            Signal input (2, std::vector<float> (6000, 0.0f));
            input[0][10] = input[1][10] = 1.0f;

            return render (fresh, input, 512, { { hashedParameterId ("glitter"), 0.0 },
                                                { hashedParameterId ("reverbAmount"), 0.0 },
                                                { hashedParameterId ("decay"), 0.0 },
                                                { hashedParameterId ("time"), time },
                                                { hashedParameterId ("delayAmount"), delayAmount } });
        };

        const auto withEchoes = renderWithDelayAmount (1.0);
        const auto without = renderWithDelayAmount (0.0);
        ASSERT_EQ (withEchoes.size(), 2u);

        for (size_t c = 0; c < 2; ++c)
        {
            // The two renders differ only in the delay amount, so the direct sound is the same in
            // both and the first differing sample is the start of the echo, at 112 or 5112.
            // Without any echo the position would be 6000 and the check would fail.
            const auto firstDifference = std::mismatch (withEchoes[c].begin(), withEchoes[c].end(), without[c].begin());
            EXPECT_EQ (firstDifference.first - withEchoes[c].begin(), 10 + expectedDelay) << "time " << time;
        }
    }
}
} // namespace

TEST_F (Vst3Component, AStateRestoredBeforePreparationSoundsAsTheSameValuesSetAfterIt)
{
    // Hosts restore a project's state before they prepare the plug-in; the impression tone
    // shifts the bands, and must do so from the first block.
    const auto state = wrapXml (stateXml (paramElement ("amount", "1") + paramElement ("tone", "0.6")));
    const auto noise = noiseSignal (4096, 3);

    Vst3Instance restored (*factory, &host);
    // Restoring comes before startProcessing here, and the second instance does it the other way
    // round; that order is what the test compares, so the calls must not be rearranged.
    ASSERT_TRUE (restored.restoreState ({ state.begin(), state.end() }));
    ASSERT_TRUE (restored.startProcessing (48000.0, 512));
    const auto fromState = render (restored, noise, 512, {});

    Vst3Instance set (*factory, &host);
    ASSERT_TRUE (set.startProcessing (48000.0, 512));
    const auto fromValues = render (set, noise, 512, { { hashedParameterId ("amount"), 1.0 }, { hashedParameterId ("tone"), 0.6 } });

    ASSERT_FALSE (fromState.empty());
    // Exact equality also rules out a glide from the default values in just one of the two paths.
    EXPECT_EQ (fromState, fromValues);
}

TEST_F (Vst3Component, AHostsStopEmptiesEchoesAndReverb)
{
    // Noise through echoes at full feedback and a long reverb, then the host stops and starts
    // processing again (a stop, or a jump on the timeline): what follows is silence.
    ASSERT_TRUE (instance->startProcessing (48000.0, 256));
    const std::vector<std::pair<Steinberg::Vst::ParamID, double>> loud {
        { hashedParameterId ("delayAmount"), 1.0 }, { hashedParameterId ("time"), 0.2 },
        { hashedParameterId ("reverbAmount"), 1.0 }, { hashedParameterId ("decay"), 1.0 } };
    ASSERT_FALSE (render (*instance, noiseSignal (256 * 8, 9), 256, loud).empty());

    auto silenceAfter = [this] (bool stopFirst)
    {
        if (stopFirst)
        {
            // Toggles processing without calling startProcessing again, so the clearing must come
            // from the stop and start themselves and not from a new preparation.
            instance->processor->setProcessing (false);
            instance->processor->setProcessing (true);
        }

        const Signal silence (2, std::vector<float> (256 * 4, 0.0f));
        return render (*instance, silence, 256, {});
    };

    // The run without a stop is the control and must come first: it shows that a tail exists,
    // without which the zeros after the stop would prove nothing.
    const auto ringing = silenceAfter (false);
    ASSERT_FALSE (ringing.empty());
    EXPECT_TRUE (std::any_of (ringing[0].begin(), ringing[0].end(), [] (float x) { return x != 0.0f; })) << "the tail rings on without a stop";

    const auto afterStop = silenceAfter (true);
    ASSERT_FALSE (afterStop.empty());

    // Exact zeros are required in both channels, so even a very faint remainder of the tail fails.
    for (const auto& channel : afterStop)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float x) { return x == 0.0f; }));
}
