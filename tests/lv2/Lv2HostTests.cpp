/*  The LV2 module in a small host of the test's own: hostile port values and input, what wins
    when a restored state and the host's ports disagree, doctored states refused, and the audio thread running while
    another thread saves states (run under ThreadSanitizer too). */

#include "HostileStates.h"
#include "Lv2TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace
{
using lumenfold::test::Lv2TestHost;
constexpr int blockSize = 256;

/** Every stage audible: bands, shine, echoes with feedback and the reverb. */
void turnEveryStageOn (Lv2TestHost& host)
{
    for (const auto& [id, value] : { std::pair { "amount", 0.8f }, { "glitter", 0.5f }, { "time", 0.3f },
                                     { "delayAmount", 0.5f }, { "reverbAmount", 0.5f }, { "decay", 0.9f } })
        host.parameter (Lv2TestHost::indexOf (id)) = value;
}

class Lv2Block
{
public:
    explicit Lv2Block (Lv2TestHost& hostToUse) : host (hostToUse) {}

    /** One block of noise (or of the given sample everywhere); false if any output sample is
        not finite. */
    bool run (std::optional<float> everySample = std::nullopt)
    {
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                host.input (c)[i] = everySample.value_or (noise (random));

        host.run (blockSize);
        level = 0.0f;

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                if (! std::isfinite (host.output (c)[i]))
                    return false;

                level = std::max (level, std::abs (host.output (c)[i]));
            }
        }

        return true;
    }

    float level = 0.0f;

private:
    Lv2TestHost& host;
    std::mt19937 random { 11 };
};

float stateValue (Lv2TestHost& host, const char* id)
{
    const auto text = host.saveState();
    const auto value = text.has_value() ? Lv2TestHost::valueInState (*text, id) : std::nullopt;
    return value.value_or (std::numeric_limits<float>::quiet_NaN());
}

TEST (Lv2HostileValues, PortValuesOfEveryParameter)
{
    const struct { const char* name; float value; } hostileValues[] {
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
        { "+infinity", std::numeric_limits<float>::infinity() },
        { "-infinity", -std::numeric_limits<float>::infinity() },
        { "huge", 1.0e30f },
        { "-huge", -1.0e30f },
        { "subnormal", 1.0e-40f },
    };

    for (const auto* id : Lv2TestHost::parameterIds)
    {
        for (const auto& hostile : hostileValues)
        {
            const auto what = std::string (id) + " = " + hostile.name;
            Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
            ASSERT_TRUE (host.isValid());
            Lv2Block block (host);
            turnEveryStageOn (host);
            ASSERT_TRUE (block.run()) << what;
            const auto before = stateValue (host, id);

            host.parameter (Lv2TestHost::indexOf (id)) = hostile.value;

            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE (block.run()) << what << ", block " << i << " after the value";

            const auto after = stateValue (host, id);
            EXPECT_TRUE (after >= 0.0f && after <= 1.0f) << what << " is now " << after;

            if (std::isnan (hostile.value))
                EXPECT_EQ (after, before) << what << ": a value that is not a number changes nothing";

            // Good values again: the plug-in sounds, every block finite.
            turnEveryStageOn (host);
            host.parameter (Lv2TestHost::indexOf (id)) = 0.5f;

            for (int i = 0; i < 40; ++i)
                ASSERT_TRUE (block.run()) << what << ", block " << i << " after good values";

            EXPECT_GT (block.level, 0.05f) << what << ": silent after good values and input";
        }
    }
}

TEST (Lv2HostileValues, InputSamplesThatAreNotFinite)
{
    for (const auto hostile : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::max() })
    {
        Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
        ASSERT_TRUE (host.isValid());
        Lv2Block block (host);
        turnEveryStageOn (host);
        ASSERT_TRUE (block.run());

        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE (block.run (hostile)) << hostile;

        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE (block.run()) << hostile << ", block " << i << " after good input";

        EXPECT_GT (block.level, 0.05f) << hostile;
    }
}

TEST (Lv2State, ARestoredStateIsNotUndoneByThePortsButTheHostCanMoveThemAfterwards)
{
    // A state with the amount at 0.8, saved by another instance.
    std::string saved;
    {
        Lv2TestHost other (LUMENFOLD_LV2_BUNDLE);
        ASSERT_TRUE (other.isValid());
        other.parameter (Lv2TestHost::indexOf ("amount")) = 0.8f;
        other.run (blockSize);
        saved = other.saveState().value_or ("");
        ASSERT_NEAR (Lv2TestHost::valueInState (saved, "amount").value_or (-1.0f), 0.8f, 1.0e-6f);
    }

    // Restored before the first block while the host's port still holds the default.
    Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
    ASSERT_TRUE (host.isValid());
    ASSERT_TRUE (host.restoreState (saved));
    host.run (blockSize);
    host.run (blockSize);
    EXPECT_NEAR (stateValue (host, "amount"), 0.8f, 1.0e-6f) << "the ports' first block undid the restored state";

    // The host's ports are the truth from the moment the host moves them.
    host.parameter (Lv2TestHost::indexOf ("amount")) = 0.3f;
    host.run (blockSize);
    EXPECT_NEAR (stateValue (host, "amount"), 0.3f, 1.0e-6f);

    // And a restore while running is kept the same way.
    ASSERT_TRUE (host.restoreState (saved));
    host.run (blockSize);
    EXPECT_NEAR (stateValue (host, "amount"), 0.8f, 1.0e-6f);
}

TEST (Lv2State, ARefusedStateIsAnsweredAsSuchAndThePortsKeepTheirSay)
{
    using namespace lumenfold::test;

    Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
    ASSERT_TRUE (host.isValid());
    host.parameter (Lv2TestHost::indexOf ("amount")) = 0.3f;
    host.run (blockSize);

    auto cases = hostileStates();
    const auto darkHall = darkHallNested (0);
    cases.push_back ({ "a preset cut short", { darkHall.begin(), darkHall.begin() + 200 } });

    float amount = 0.3f;

    for (const auto& [name, bytes] : cases)
    {
        const auto text = Lv2TestHost::encodeBase64 (bytes);
        bool restored = true;

        ASSERT_TRUE (onSmallStack ([&] { restored = host.restoreState (text); })) << name;
        EXPECT_FALSE (restored) << name;
        EXPECT_NEAR (stateValue (host, "amount"), amount, 1.0e-6f) << name;

        // A refused state is not the latest word: the value the host sets next counts (an
        // accepted one would hold the preset's 0.3 against it).
        amount += 0.05f;
        host.parameter (Lv2TestHost::indexOf ("amount")) = amount;
        host.run (blockSize);
        EXPECT_NEAR (stateValue (host, "amount"), amount, 1.0e-6f) << name;
    }

    // And the preset whole is restored.
    EXPECT_TRUE (host.restoreState (Lv2TestHost::encodeBase64 (darkHall)));
    host.run (blockSize);
    EXPECT_NEAR (stateValue (host, "reverbAmount"), 0.9f, 1.0e-6f);
}

TEST (Lv2State, ADamagedSizeInFrontOfTheStateIsRefusedWithoutEndingTheHost)
{
    using namespace lumenfold::test;

    // The state text is "<size>.<characters>", and the framework's decoder reserves the size
    // before it reads a character: a session whose size was damaged ended the host.
    Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
    ASSERT_TRUE (host.isValid());
    host.parameter (Lv2TestHost::indexOf ("amount")) = 0.3f;
    host.run (blockSize);
    const auto saved = host.saveState();
    ASSERT_TRUE (saved.has_value());
    const auto characters = saved->substr (saved->find ('.'));

    const std::pair<std::string, bool> cases[] {
        { "-1", false }, { "-2147483648", false }, { "4294967295", false }, { "99999999999999999999", false },
        { " -1", false }, { "2147483647", false }, { "1000000", false }, { "", false }, { "-0", false },
        { "4294967296", false },   // read as 0: an empty state
        { saved->substr (0, saved->find ('.')), true },
    };

    for (const auto& [size, taken] : cases)
    {
        bool restored = ! taken;
        ASSERT_TRUE (onSmallStack ([&] { restored = host.restoreState (size + characters); })) << '"' << size << '"';
        EXPECT_EQ (restored, taken) << '"' << size << '"';
        EXPECT_NEAR (stateValue (host, "amount"), 0.3f, 1.0e-6f) << '"' << size << '"';
    }

    // Nor does a text without a size at all.
    EXPECT_FALSE (host.restoreState (characters.substr (1)));
}

/** A state text with the quality named on its root (the plug-in's binary form: a magic number,
    the text's length, the text), or without it for an empty word. */
std::string withQuality (const std::string& stateText, const std::string& word)
{
    auto bytes = Lv2TestHost::decodeBase64 (stateText);

    if (bytes.size() < 8)
        return {};

    auto text = bytes.substr (8);
    text = text.substr (0, text.find ('\0'));

    if (const auto old = text.find (" quality=\""); old != std::string::npos)
        text.erase (old, text.find ('"', old + 11) + 1 - old);

    if (! word.empty())
        text.insert (text.find ("<Parameters") + 11, " quality=\"" + word + "\"");

    const auto length = (uint32_t) text.size();
    std::vector<uint8_t> changed (bytes.begin(), bytes.begin() + 4);

    for (int shift = 0; shift < 32; shift += 8)
        changed.push_back ((uint8_t) (length >> shift));

    changed.insert (changed.end(), text.begin(), text.end());
    changed.push_back (0);
    return Lv2TestHost::encodeBase64 (changed);
}

std::vector<float> renderedSine (Lv2TestHost& host, int blocks)
{
    std::vector<float> out;

    for (int block = 0, n = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i, ++n)
            host.input (0)[i] = host.input (1)[i] = 0.4f * (float) std::sin (0.0576 * n);

        host.run (blockSize);
        out.insert (out.end(), host.output (0), host.output (0) + blockSize);
    }

    return out;
}

TEST (Lv2Quality, AProjectKeepsItsChoiceAndTheLatencyPortSaysWhatItBrings)
{
    Lv2TestHost first (LUMENFOLD_LV2_BUNDLE);
    ASSERT_TRUE (first.isValid());
    first.run (blockSize);
    EXPECT_EQ (first.latency(), 0.0f);
    const auto standard = first.saveState().value_or ("");
    EXPECT_EQ (Lv2TestHost::decodeBase64 (standard).find ("quality"), std::string::npos) << "Standard names nothing";

    ASSERT_TRUE (first.restoreState (withQuality (standard, "high")));
    first.run (blockSize);
    EXPECT_EQ (first.latency(), 32.0f);
    const auto project = first.saveState().value_or ("");

    // Reopened, the project is High; a state that names no quality (a preset) leaves it so.
    Lv2TestHost reopened (LUMENFOLD_LV2_BUNDLE);
    ASSERT_TRUE (reopened.isValid());
    ASSERT_TRUE (reopened.restoreState (project));
    ASSERT_TRUE (reopened.restoreState (standard));
    reopened.run (blockSize);
    EXPECT_EQ (reopened.latency(), 32.0f);
    EXPECT_NE (Lv2TestHost::decodeBase64 (reopened.saveState().value_or ("")).find ("quality=\"high\""), std::string::npos);
}

TEST (Lv2Quality, HighForRendersIsStandardLatePlayingAndHighFreeWheeling)
{
    // The shine set through the ports in a first block, then the quality restored, which fades
    // in; compared once the fades are over.
    constexpr int settled = 8192;
    const auto renderWith = [] (const std::string& word, bool freeWheeling)
    {
        Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
        EXPECT_TRUE (host.isValid());
        host.parameter (Lv2TestHost::indexOf ("glitter")) = 0.8f;
        host.parameter (Lv2TestHost::indexOf ("glitterTone")) = 0.6f;
        host.setFreeWheeling (freeWheeling);
        host.run (blockSize);
        EXPECT_TRUE (host.restoreState (withQuality (host.saveState().value_or (""), word)));
        return renderedSine (host, 80);
    };

    const auto standard = renderWith ("standard", false);
    const auto playing = renderWith ("high-for-renders", false);
    const auto exporting = renderWith ("high-for-renders", true);
    const auto high = renderWith ("high", false);

    EXPECT_TRUE (std::equal (standard.begin() + settled, standard.end() - 32, playing.begin() + settled + 32))
        << "Standard, 32 samples late, to the bit";
    EXPECT_TRUE (std::equal (exporting.begin() + settled, exporting.end(), high.begin() + settled)) << "free-wheeling, it is High";
    EXPECT_FALSE (std::equal (exporting.begin() + settled, exporting.end(), playing.begin() + settled));
}

TEST (Lv2Host, StartsWhateverWayTheHostTellsItsLongestBlockAndCutsLongerOnes)
{
    using lumenfold::test::BlockLengthOffer;

    // 20,000 samples in one block: more than the plug-in prepares for when it is told nothing.
    constexpr int length = 20000;

    auto render = [] (BlockLengthOffer offer)
    {
        Lv2TestHost host (LUMENFOLD_LV2_BUNDLE, length, 48000.0, offer);
        std::vector<float> out;

        if (! host.isValid())
            return out;

        turnEveryStageOn (host);
        std::mt19937 random (3);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

        for (int block = 0; block < 2; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    host.input (c)[i] = block == 0 ? noise (random) : 0.0f;

            host.run (length);

            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), host.output (c), host.output (c) + length);
        }

        return out;
    };

    const auto told = render (BlockLengthOffer::int32);
    ASSERT_FALSE (told.empty());

    const std::pair<const char*, BlockLengthOffer> offers[] {
        { "an 8-byte atom:Int (Audacity)", BlockLengthOffer::int64 },
        { "an atom:Long", BlockLengthOffer::long64 },
        { "an atom:Double", BlockLengthOffer::float64 },
        { "no maximum (longer blocks cut into pieces)", BlockLengthOffer::noOption },
        { "no bounded-block feature (longer blocks cut into pieces)", BlockLengthOffer::notBounded },
    };

    for (const auto& [name, offer] : offers)
    {
        const auto heard = render (offer);
        ASSERT_EQ (heard.size(), told.size()) << name << ": the plug-in did not start";
        EXPECT_TRUE (heard == told) << name << ": does not sound as with a 4-byte maximum";
    }
}

TEST (Lv2Host, StillKnobsSoundTheSameInAnyBlocks)
{
    // The same noise with every stage on, in blocks of many lengths: the same to the bit.
    constexpr int length = 48000, longest = 4096;

    auto render = [] (const std::vector<int>& blockLengths)
    {
        Lv2TestHost host (LUMENFOLD_LV2_BUNDLE, longest, 48000.0);
        std::vector<float> out;

        if (! host.isValid())
            return out;

        turnEveryStageOn (host);
        std::mt19937 random (8);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        std::vector<float> input (2 * (size_t) length);
        std::generate (input.begin(), input.end(), [&] { return noise (random); });
        out.resize (input.size());

        for (int start = 0, block = 0; start < length; ++block)
        {
            const auto n = std::min (blockLengths[std::min ((size_t) block, blockLengths.size() - 1)], length - start);

            for (int c = 0; c < 2; ++c)
                std::copy_n (input.begin() + c * length + start, n, host.input (c));

            host.run (n);

            for (int c = 0; c < 2; ++c)
                std::copy_n (host.output (c), n, out.begin() + c * length + start);

            start += n;
        }

        return out;
    };

    std::mt19937 random (12);
    std::uniform_int_distribution<int> anyLength (1, 1500);
    std::vector<int> randomLengths (200);
    std::generate (randomLengths.begin(), randomLengths.end(), [&] { return anyLength (random); });

    const auto in512 = render ({ 512 });
    ASSERT_FALSE (in512.empty());

    for (const auto& [name, lengths] : { std::pair<const char*, std::vector<int>> { "1", { 1 } }, { "7", { 7 } }, { "500", { 500 } },
                                         { "4096", { 4096 } }, { "random 1 to 1500", randomLengths } })
        EXPECT_TRUE (render (lengths) == in512) << "blocks of " << name;
}

TEST (Lv2Host, DeactivatingAndActivatingEmptiesEchoesAndReverb)
{
    Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
    ASSERT_TRUE (host.isValid());
    turnEveryStageOn (host);
    Lv2Block block (host);

    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE (block.run());

    ASSERT_TRUE (block.run (0.0f));
    EXPECT_GT (block.level, 0.0f) << "the tail rings on without a reset";

    host.plugin->deactivate (host.instance);
    host.plugin->activate (host.instance);

    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (block.run (0.0f));
        EXPECT_EQ (block.level, 0.0f) << "block " << i << " after the reset";
    }
}

TEST (Concurrency, Lv2AudioThreadRunsWhileAnotherThreadSavesStates)
{
    // The audio thread owns the ports and runs blocks, moving every parameter's port now and
    // then; the host saves states on its own thread meanwhile, which LV2 allows.
    Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
    ASSERT_TRUE (host.isValid());
    std::atomic<bool> running { true };
    std::atomic<int> saves { 0 };

    std::thread saver ([&]
    {
        while (running)
        {
            if (host.saveState().has_value())
                ++saves;

            std::this_thread::yield();
        }
    });

    std::thread audio ([&]
    {
        Lv2Block block (host);
        std::mt19937 random (5);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);

        for (int i = 0; i < 400; ++i)
        {
            if (i % 4 == 0)
                host.parameter ((int) (random() % Lv2TestHost::numParameters)) = value (random);

            EXPECT_TRUE (block.run()) << "block " << i;
        }

        running = false;
    });

    audio.join();
    saver.join();
    EXPECT_GT (saves.load(), 0);
}
} // namespace
