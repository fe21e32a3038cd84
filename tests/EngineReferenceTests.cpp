#include "EngineHelpers.h"
#include "reference/ReferenceEngine.h"

#include <gtest/gtest.h>

namespace
{
using namespace lumenfold::test;
using lumenfold::Engine;
using lumenfold::EchoStage;

/** The engine and the reference model, given the same settings. The model reacts to a change
    at once; the engine, as in the plug-in, takes the values as they stand at the next block. */
struct EngineAndReference
{
    Engine engine;
    ReferenceEngine reference;
    lumenfold::EngineParameters pending;
    bool changed = false;

    void set (Settings values)
    {
        pending = withValues (values, pending);
        reference.setParameters (pending);
        changed = true;
    }

    void prepare (double sampleRate, int blockSize)
    {
        engine.setParameters (pending);
        engine.prepare (sampleRate, blockSize, 2);
        changed = false;
        reference.prepareToPlay (sampleRate, blockSize, 2);
    }

    /** Runs one block through both and reports whether they agree to the bit. */
    bool processAndCompare (const juce::AudioBuffer<float>& input)
    {
        if (std::exchange (changed, false))
            engine.setParameters (pending);

        auto engineOutput = input;
        auto referenceOutput = input;
        processBlock (engine, engineOutput);
        reference.processBlock (referenceOutput);
        return identical (engineOutput, referenceOutput);
    }
};

juce::AudioBuffer<float> testSignal (juce::Random& random, int numSamples)
{
    auto buffer = noise (2, numSamples, random.nextInt64(), random.nextFloat());

    // Now and then an impulse or a stretch of silence, so echoes and tails show on their own.
    if (numSamples > 0 && random.nextInt (4) == 0)
    {
        buffer.clear();
        buffer.setSample (random.nextInt (2), random.nextInt (numSamples), 1.0f);
    }
    else if (random.nextInt (6) == 0)
    {
        buffer.clear();
    }

    return buffer;
}

int randomBlockSize (juce::Random& random, int maximum)
{
    switch (random.nextInt (5))
    {
        case 0:  return random.nextInt (2);        // 0 or 1
        case 1:  return maximum;
        case 2:  return 1 + 2 * random.nextInt (maximum / 2); // odd
        default: return random.nextInt (maximum + 1);
    }
}

class EngineMatchesReference : public testing::TestWithParam<double> {};

TEST_P (EngineMatchesReference, BitForBitOverRandomSettingsAndBlockSizes)
{
    const auto sampleRate = GetParam();

    for (int run = 0; run < 4; ++run)
    {
        juce::Random random (1000 * run + (int) sampleRate);
        EngineAndReference pair;

        for (const auto& parameter : lumenfold::parameterTable)
            pair.set ({ { parameter.id, random.nextFloat() } });

        const auto maximumBlock = 64 + random.nextInt (1000);
        pair.prepare (sampleRate, maximumBlock);

        for (int block = 0; block < 80; ++block)
        {
            if (random.nextInt (3) == 0)
            {
                for (int changes = 1 + random.nextInt (3); --changes >= 0;)
                {
                    const auto* id = lumenfold::parameterTable[(size_t) random.nextInt (10)].id;
                    const auto value = random.nextFloat();

                    // Where the reference's rising counter would run past a shorter period, the
                    // engine keeps its counter below the period by design; that case has a
                    // test of its own.
                    if (juce::String (id) == "time"
                        && pair.reference.getModCounter() >= EchoStage::delaySamplesFor (value))
                        continue;

                    pair.set ({ { id, value } });
                }
            }

            const auto input = testSignal (random, randomBlockSize (random, maximumBlock));
            ASSERT_TRUE (pair.processAndCompare (input))
                << "run " << run << ", block " << block << ", " << input.getNumSamples() << " samples";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (StandardRates, EngineMatchesReference, testing::Values (44100.0, 48000.0, 96000.0));

TEST (ModulationCounter, StaysBelowThePeriodWithTheSamePhase)
{
    EngineAndReference pair;
    pair.set ({ { "time", 1.0f }, { "delayAmount", 1.0f }, { "decay", 0.5f } });
    pair.prepare (48000.0, 500);

    juce::Random random (77);
    for (int block = 0; block < 6; ++block)
        ASSERT_TRUE (pair.processAndCompare (noise (2, 500, block)));

    ASSERT_EQ (pair.reference.getModCounter(), 3000);

    // The period drops far below the counter: the reference's counter keeps rising, the
    // engine's wraps, and both read the same phase.
    pair.set ({ { "time", 0.0f } });

    for (int block = 0; block < 20; ++block)
    {
        ASSERT_TRUE (pair.processAndCompare (noise (2, 500, 100 + block))) << block;
        const auto& echo = pair.engine.getEcho();
        EXPECT_LT (echo.getSweepPhase(), echo.getDelaySamples());
        EXPECT_EQ (echo.getSweepPhase(), pair.reference.getModCounter() % echo.getDelaySamples());
    }

    EXPECT_GT (pair.reference.getModCounter(), 10000);
}

//==============================================================================
struct TailCase { float time, decay; double sampleRate; };

class ReportedTail : public testing::TestWithParam<TailCase> {};

TEST_P (ReportedTail, CoversTheEchoesAndTheReverbDownToMinus90dB)
{
    const auto [time, decay, sampleRate] = GetParam();

    const auto settings = withValues ({ { "amount", 1.0f }, { "glitter", 1.0f }, { "delayAmount", 1.0f },
                                        { "reverbAmount", 1.0f }, { "time", time }, { "decay", decay } });
    Engine engine (settings);
    engine.prepare (sampleRate, 1024, 2);

    const auto tail = Engine::tailLengthSeconds (settings, sampleRate);
    const auto tailSamples = (int) std::ceil (tail * sampleRate);
    auto signal = impulse (2, tailSamples + (int) sampleRate, 0);
    processInBlocks (engine, signal, 1024);

    int lastAudible = -1;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            if (std::abs (signal.getSample (c, i)) > juce::Decibels::decibelsToGain (-90.0f))
                lastAudible = std::max (lastAudible, i);

    EXPECT_GT (lastAudible, 0);
    EXPECT_LT (lastAudible, tailSamples) << "tail " << tail << " s";
    // ...without keeping the host rendering silence for long.
    EXPECT_LT (tail, 3.0 * lastAudible / sampleRate + 1.0) << "tail " << tail << " s";
}

INSTANTIATE_TEST_SUITE_P (Settings, ReportedTail,
                          testing::Values (TailCase { 0.0f, 0.0f, 48000.0 }, TailCase { 1.0f, 0.0f, 44100.0 },
                                           TailCase { 0.5f, 0.5f, 48000.0 }, TailCase { 1.0f, 1.0f, 48000.0 },
                                           TailCase { 0.0f, 1.0f, 96000.0 }, TailCase { 1.0f, 0.9f, 22050.0 }),
                          [] (const testing::TestParamInfo<TailCase>& testCase)
                          {
                              const auto& p = testCase.param;
                              return "time" + std::to_string ((int) (p.time * 100)) + "_decay" + std::to_string ((int) (p.decay * 100))
                                     + "_at" + std::to_string ((int) p.sampleRate);
                          });

class SilenceAfterTheTail : public testing::TestWithParam<float> {};

/** Silence long enough for every stage but the reverb to come to rest, which the engine then
    skips, a change while silent, then sound again: to the bit what the plain model gives. */
TEST_P (SilenceAfterTheTail, MatchesTheReferenceThroughRestAndBack)
{
    constexpr int blockSize = 512;
    EngineAndReference pair;

    for (const auto& parameter : lumenfold::parameterTable)
        pair.set ({ { parameter.id, 0.5f } });

    pair.set ({ { "decay", GetParam() } });
    pair.prepare (48000.0, blockSize);
    juce::AudioBuffer<float> silence (2, blockSize);

    auto secondsOf = [&] (double seconds, auto&& makeBlock)
    {
        for (int block = 0; block < (int) (seconds * 48000.0) / blockSize; ++block)
            if (! pair.processAndCompare (makeBlock (block)))
                return false;

        return true;
    };

    const auto makeNoise = [] (int block) { return noise (2, blockSize, block, 0.5f); };
    const auto makeSilence = [&] (int) { silence.clear(); return silence; };
    const auto tailSeconds = 2.0 + 60.0 * GetParam();

    ASSERT_TRUE (secondsOf (0.5, makeNoise));
    ASSERT_TRUE (secondsOf (tailSeconds, makeSilence));
    pair.set ({ { "reverbTone", 0.8f } });
    ASSERT_TRUE (secondsOf (tailSeconds, makeSilence));
    ASSERT_TRUE (secondsOf (0.5, makeNoise));
    ASSERT_TRUE (secondsOf (0.5, makeSilence));
}

INSTANTIATE_TEST_SUITE_P (Decays, SilenceAfterTheTail, testing::Values (0.0f, 0.25f, 1.0f));
} // namespace
