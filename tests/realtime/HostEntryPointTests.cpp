/*  What the audio thread does inside the entry points hosts call: the VST3 component's process()
    and the LV2 instance's run(), each loading the built module as a host does. Parameter
    changes and blocks are made before each call, so everything counted is the plug-in's. */

#include "AllocationCounter.h"
#include "Lv2TestHost.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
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

    for (int block = 0; block < 600; ++block)
    {
        // Every size up to the announced one, and now and then a longer block than announced.
        const auto size = block % 50 == 49 ? 3 * prepared : (int) (random() % (prepared + 1));
        auto* changes = block % 3 == 0 ? automation[(size_t) (block / 3) % automation.size()].get() : nullptr;

        ScopedRealtimeCounter counter;
        ASSERT_TRUE (instance.process (inputs, outputs, 2, size, changes));
        (changes != nullptr ? automated : quiet).add (counter, (size + prepared - 1) / prepared);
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
