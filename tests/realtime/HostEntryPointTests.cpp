/*  What the audio thread does inside the entry points hosts call: the VST3 component's process()
    and the LV2 instance's run(), each loading the built module as a host does. Parameter
    changes and blocks are made before each call, so everything counted is the plug-in's. */

#include "AllocationCounter.h"
#include "Lv2TestHost.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <random>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;

constexpr int prepared = 512;

struct Tally
{
    int blocks = 0, allocations = 0, writes = 0, locks = 0, mostLocksInASection = 0;

    /** A block that the plug-in worked through in this many sections. */
    void add (const ScopedRealtimeCounter& counter, int sections = 1)
    {
        ++blocks;
        allocations += counter.allocations();
        writes += counter.writes();
        locks += counter.locks();
        mostLocksInASection = std::max (mostLocksInASection, counter.locks() / std::max (sections, 1));
    }
};

std::vector<std::vector<float>> noise (int length)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    std::vector<std::vector<float>> signal (2, std::vector<float> ((size_t) length));

    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = distribution (random);

    return signal;
}

TEST (Realtime, Vst3ProcessNeverAllocatesOrWrites)
{
    Vst::HostApplication host;
    Vst3Module module (builtVst3Binary());
    ASSERT_TRUE (module.isLoaded());
    const auto factory = module.createFactory();
    Vst3Instance instance (*factory, &host);
    ASSERT_TRUE (instance.startProcessing (48000.0, prepared));

    // Automation of every parameter, now and then a value that is not a number or out of range;
    // every other block's points fall inside it (the block is cut at them), the host's bypass
    // among them, so that the crossfade runs too.
    const char* ids[] { "amount", "tone", "glitter", "glitterTone", "time", "delayAmount", "delayTone", "reverbAmount", "reverbTone", "decay" };
    std::vector<std::unique_ptr<ParameterChanges>> automation;
    std::mt19937 random (9);

    for (int i = 0; i < 60; ++i)
    {
        const auto value = i % 10 == 9 ? std::numeric_limits<double>::quiet_NaN() : i % 10 == 8 ? 7.0 : (double) (random() % 101) / 100.0;
        const auto id = hashedParameterId (ids[i % 10]);

        if (i % 2 == 0)
            automation.push_back (std::make_unique<ParameterChanges> (std::vector<std::pair<Vst::ParamID, double>> { { id, value } }));
        else
            automation.push_back (std::make_unique<ParameterChanges> (std::vector<ParameterPoint> {
                { id, 0, value }, { id, (int32) (random() % prepared), 0.5 }, { id, (int32) (random() % prepared) + prepared, 0.25 },
                { 0x62797073, (int32) (random() % prepared), (double) (i / 2 % 2) } }));
    }

    auto input = noise (3 * prepared), output = noise (3 * prepared);
    float* inputs[] { input[0].data(), input[1].data() };
    float* outputs[] { output[0].data(), output[1].data() };
    Tally quiet, automated;
    int sinceAutomation = 0;

    for (int block = 0; block < 600; ++block)
    {
        // Every size up to the announced one, and now and then a longer block than announced.
        const auto size = block % 50 == 49 ? 3 * prepared : (int) (random() % (prepared + 1));
        auto* changes = block % 3 == 0 ? automation[(size_t) (block / 3) % automation.size()].get() : nullptr;

        ScopedRealtimeCounter counter;
        ASSERT_TRUE (instance.process (inputs, outputs, 2, size, changes));
        // Points of a block may be met in the next one (at most one cell of the stream on).
        const auto isQuiet = changes == nullptr && sinceAutomation >= 128;
        (isQuiet ? quiet : automated).add (counter, (size + prepared - 1) / prepared);
        sinceAutomation = changes != nullptr ? 0 : sinceAutomation + size;
    }

    EXPECT_EQ (quiet.allocations + automated.allocations, 0);
    EXPECT_EQ (quiet.writes + automated.writes, 0) << "no message posted from the audio thread";

    // The framework's component holds its processor's callback lock around every block it
    // processes (each section of a longer one), and its parameter listener lists take theirs
    // when automation arrives: uncontended, and the only locks there are.
    EXPECT_LE (quiet.mostLocksInASection, 1);
    std::printf ("VST3 process: %.2f locks a block without automation, %.2f with (all the framework's), no allocation, no post\n",
                 quiet.locks / (double) quiet.blocks, automated.locks / (double) automated.blocks);
}

/** A point at every sample of a block costs at most twice a block without any: the framework
    runs the block once, and the processor meets the points at most once in every 128 samples of
    the stream. Thread time (what the plug-in spends, not what other programs take of the
    machine), the cases taken in turn, each against the block without points of its round:
    the median of those ratios. */
TEST (Realtime, Vst3AutomationAtEverySampleCostsAtMostTwiceNone)
{
    constexpr int blockSize = 4096, rounds = 41;
    constexpr Vst::ParamID bypassId = 0x62797073;
    Vst::HostApplication host;
    Vst3Module module (builtVst3Binary());
    ASSERT_TRUE (module.isLoaded());
    const auto factory = module.createFactory();

    const char* ids[] { "amount", "tone", "glitter", "glitterTone", "time", "delayAmount", "delayTone", "reverbAmount", "reverbTone", "decay" };
    // Values that jump about (the bypass on and off) at every sample, so that every point is a change.
    auto everySample = [] (std::vector<Vst::ParamID> parameters)
    {
        std::vector<ParameterPoint> points;

        for (auto id : parameters)
            for (int32 at = 0; at < blockSize; ++at)
                points.push_back ({ id, at, id == bypassId ? (double) (at % 2) : 0.2 + 0.6 * (double) ((at * 37) % 101) / 100.0 });

        return std::make_unique<ParameterChanges> (points);
    };

    std::vector<Vst::ParamID> allTen;
    for (const auto* id : ids)
        allTen.push_back (hashedParameterId (id));

    struct Case
    {
        Case (const char* nameToUse, std::unique_ptr<ParameterChanges> changesToUse)
            : name (nameToUse), changes (std::move (changesToUse)) {}

        const char* name;
        std::unique_ptr<ParameterChanges> changes;
        std::unique_ptr<Vst3Instance> instance;
        std::vector<double> microseconds;
        Tally tally;
    };

    auto allTenAndTheBypass = allTen;
    allTenAndTheBypass.push_back (bypassId);

    Case cases[] { { "none", nullptr }, { "one parameter, a point at every sample", everySample ({ allTen[0] }) },
                   { "ten parameters, a point at every sample", everySample (allTen) },
                   { "bypass toggled at every sample", everySample ({ bypassId }) },
                   { "ten parameters and the bypass, every sample", everySample (allTenAndTheBypass) } };

    auto input = noise (blockSize), output = noise (blockSize);
    float* inputs[] { input[0].data(), input[1].data() };
    float* outputs[] { output[0].data(), output[1].data() };

    for (auto& c : cases)
    {
        c.instance = std::make_unique<Vst3Instance> (*factory, &host);
        ASSERT_TRUE (c.instance->startProcessing (48000.0, blockSize));
        ParameterChanges everyStageOn (std::vector<std::pair<Vst::ParamID, double>> {
            { allTen[2], 0.5 }, { allTen[4], 0.3 }, { allTen[5], 0.6 }, { allTen[7], 0.5 } });
        ASSERT_TRUE (c.instance->process (inputs, outputs, 2, blockSize, &everyStageOn));
    }

    auto threadSeconds = []
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
    };

    for (int round = 0; round < rounds; ++round)
    {
        for (auto& c : cases)
        {
            const auto started = threadSeconds();
            ScopedRealtimeCounter counter;
            ASSERT_TRUE (c.instance->process (inputs, outputs, 2, blockSize, c.changes.get()));
            c.tally.add (counter);
            c.microseconds.push_back ((threadSeconds() - started) * 1.0e6);
        }
    }

    auto median = [] (std::vector<double> values)
    {
        std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
        return values[values.size() / 2];
    };

    std::printf ("%-45s %-20s %s\n", "points in one 4096-sample block", "time per block", "locks per block");

    for (auto& c : cases)
    {
        std::vector<double> ratios;

        for (size_t round = 0; round < c.microseconds.size(); ++round)
            ratios.push_back (c.microseconds[round] / cases[0].microseconds[round]);

        const auto ratio = median (ratios);
        std::printf ("%-45s %6.0f us (%.2fx)  %.0f\n", c.name, median (c.microseconds), ratio, c.tally.locks / (double) c.tally.blocks);
        EXPECT_LE (ratio, 2.0) << c.name;
        EXPECT_EQ (c.tally.allocations, 0) << c.name;
    }
}

TEST (Realtime, Lv2RunNeverAllocatesOrWrites)
{
    Lv2TestHost host (LUMENFOLD_LV2_BUNDLE, prepared);
    ASSERT_TRUE (host.isValid());
    const auto signal = noise (prepared);
    std::mt19937 random (4);
    Tally quiet, automated;

    for (int block = 0; block < 600; ++block)
    {
        const auto moved = block % 3 == 0;

        if (moved)
            host.parameter ((int) (random() % Lv2TestHost::numParameters)) =
                block % 30 == 27 ? std::numeric_limits<float>::quiet_NaN() : (float) (random() % 101) / 100.0f;

        const auto size = (int) (random() % (prepared + 1));

        for (int c = 0; c < 2; ++c)
            std::copy (signal[(size_t) c].begin(), signal[(size_t) c].begin() + size, host.input (c));

        ScopedRealtimeCounter counter;
        host.run (size);
        (moved ? automated : quiet).add (counter);
    }

    EXPECT_EQ (quiet.allocations + automated.allocations, 0);
    EXPECT_EQ (quiet.writes + automated.writes, 0) << "no message posted from the audio thread";
    EXPECT_LE (quiet.mostLocksInASection, 1);
    std::printf ("LV2 run: %.2f locks a block without port changes, %.2f with (all the framework's), no allocation, no post\n",
                 quiet.locks / (double) quiet.blocks, automated.locks / (double) automated.blocks);
}
} // namespace
