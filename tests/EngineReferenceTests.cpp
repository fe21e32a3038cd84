#include "EngineHelpers.h"
#include "EngineProbe.h"
#include "reference/ReferenceEngine.h"

#include <gtest/gtest.h>

namespace
{
using namespace lumenfold::test;
using lumenfold::Engine;
using lumenfold::EchoStage;

/** The engine and the reference model, given the same settings: both take the values as they
    stand at the next block, as the engine does in the plug-in. */
struct EngineAndReference
{
    Engine engine;
    ReferenceEngine reference;
    lumenfold::EngineParameters pending;
    bool changed = false;

    void set (Settings values)
    {
        pending = withValues (values, pending);
        changed = true;
    }

    void prepare (double sampleRate, int blockSize)
    {
        engine.setParameters (pending);
        reference.setParameters (pending);
        engine.prepare (sampleRate, blockSize, 2);
        changed = false;
        reference.prepareToPlay (sampleRate, blockSize, 2);
    }

    /** Runs one block through both and reports whether they agree to the bit. */
    bool processAndCompare (const juce::AudioBuffer<float>& input)
    {
        return identical (process (input).engine, latest.reference);
    }

    struct Outputs { juce::AudioBuffer<float> engine, reference; };

    const Outputs& process (const juce::AudioBuffer<float>& input)
    {
        if (std::exchange (changed, false))
        {
            engine.setParameters (pending);
            reference.setParameters (pending);
        }

        latest = { input, input };
        processBlock (engine, latest.engine);
        reference.processBlock (latest.reference);
        return latest;
    }

    Outputs latest;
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
                    pair.set ({ { id, random.nextFloat() } });
                }
            }

            const auto input = testSignal (random, randomBlockSize (random, maximumBlock));
            ASSERT_TRUE (pair.processAndCompare (input))
                << "run " << run << ", block " << block << ", " << input.getNumSamples() << " samples";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (StandardRates, EngineMatchesReference, testing::Values (44100.0, 48000.0, 96000.0));

TEST (ModulationCounter, KeepsItsPlaceInTheTurnWhenTheEchoLengthGlides)
{
    EngineAndReference pair;
    pair.set ({ { "time", 1.0f }, { "delayAmount", 1.0f }, { "decay", 0.5f } });
    pair.prepare (48000.0, 500);

    for (int block = 0; block < 6; ++block)
        ASSERT_TRUE (pair.processAndCompare (noise (2, 500, block)));

    ASSERT_EQ (pair.reference.getModCounter(), 3000);

    // The length drops from 5100 to 100 samples. The sweep keeps its period while the length
    // glides and for a whole turn after, then moves it a turn at a time, each turn's slope
    // (1 / period) at most 5e-5 from the last one's, until it is the new length; engine and model
    // agree on every sample and phase on the way.
    pair.set ({ { "time", 0.0f } });
    std::vector<int> periods { lumenfold::EngineProbe (pair.engine).sweepPeriod() };

    // Blocks shorter than the shortest turn, so that every turn's period is seen.
    for (int block = 0; block < 2000 && periods.back() != 100; ++block)
    {
        ASSERT_TRUE (pair.processAndCompare (noise (2, 64, 100 + block))) << block;
        const lumenfold::EngineProbe probe (pair.engine);
        EXPECT_EQ (probe.sweepPhase(), pair.reference.getModCounter());
        EXPECT_LT (probe.sweepPhase(), probe.sweepPeriod());

        if (probe.sweepPeriod() != periods.back())
            periods.push_back (probe.sweepPeriod());
    }

    ASSERT_EQ (periods.back(), 100) << "the sweep reached the new length";
    EXPECT_EQ (periods.front(), 5100);

    for (size_t i = 1; i < periods.size(); ++i)
    {
        EXPECT_LT (periods[i], periods[i - 1]);
        // 5e-5, and half a sample of rounding to a whole period
        const auto largestStep = 5.0e-5 + 0.5 / ((double) periods[i] * periods[i]);
        EXPECT_LE (1.0 / periods[i] - 1.0 / periods[i - 1], largestStep) << periods[i - 1] << " to " << periods[i];
    }

    std::printf ("the period went from 5100 to 100 in %zu turns\n", periods.size() - 1);
}

//==============================================================================
struct TailCase { float time, decay; double sampleRate; float echoes = 1.0f, reverb = 1.0f; };

class ReportedTail : public testing::TestWithParam<TailCase> {};

TEST_P (ReportedTail, CoversTheEchoesAndTheReverbDownToMinus90dB)
{
    const auto [time, decay, sampleRate, echoes, reverb] = GetParam();

    const auto settings = withValues ({ { "amount", 1.0f }, { "glitter", 1.0f }, { "delayAmount", echoes },
                                        { "reverbAmount", reverb }, { "time", time }, { "decay", decay } });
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
                                           TailCase { 0.0f, 1.0f, 96000.0 }, TailCase { 1.0f, 0.9f, 22050.0 },
                                           // Without echoes, without reverb, without either: only what still sounds rings.
                                           TailCase { 1.0f, 1.0f, 48000.0, 0.0f, 1.0f }, TailCase { 1.0f, 1.0f, 48000.0, 1.0f, 0.0f },
                                           TailCase { 1.0f, 1.0f, 44100.0, 0.0f, 0.0f }),
                          [] (const testing::TestParamInfo<TailCase>& testCase)
                          {
                              const auto& p = testCase.param;
                              return "time" + std::to_string ((int) (p.time * 100)) + "_decay" + std::to_string ((int) (p.decay * 100))
                                     + "_at" + std::to_string ((int) p.sampleRate)
                                     + (p.echoes > 0.0f ? "" : "_noEchoes") + (p.reverb > 0.0f ? "" : "_noReverb");
                          });

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}

bool allZero (const juce::AudioBuffer<float>& block)
{
    return block.getMagnitude (0, block.getNumSamples()) == 0.0f;
}

/** Once its input has stayed silent, the engine lets go of what still rings below audibility and
    comes to rest: its output turns to exact zeros, which the model (like the framework's reverb,
    which cycles round a few values for ever) never reaches. Up to that point the two agree to the
    bit; afterwards, through silence, a change while resting and sound again, they differ only
    below audibility. */
struct RestCase
{
    float decay;
    double secondsToRest;   // at most, from the end of the sound
};

class SilenceAfterTheTail : public testing::TestWithParam<RestCase> {};

TEST_P (SilenceAfterTheTail, RestsAndDiffersFromTheModelOnlyInaudibly)
{
    constexpr double sampleRate = 48000.0;
    const auto maximumDifference = juce::Decibels::decibelsToGain (-90.0f);
    float largest = 0.0f;
    double longestToRest = 0.0;

    for (int run = 0; run < 4; ++run)
    {
        juce::Random random (4000 + run);
        EngineAndReference pair;

        // The first run is the plain case (every knob half way); the others draw every setting.
        for (const auto& parameter : lumenfold::parameterTable)
            pair.set ({ { parameter.id, run == 0 ? 0.5f : random.nextFloat() } });

        pair.set ({ { "decay", GetParam().decay } });
        const auto blockSize = run == 0 ? 512 : 64 + random.nextInt (1000);
        pair.prepare (sampleRate, blockSize);
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        int block = 0;

        auto blocksOf = [&] (double seconds) { return (int) (seconds * sampleRate) / blockSize; };
        auto sound = [&] (double seconds)
        {
            for (const auto end = block + blocksOf (seconds); block < end; ++block)
                largest = std::max (largest, largestDifference (pair.process (noise (2, blockSize, block, 0.5f)).engine,
                                                                pair.latest.reference));
        };

        // Silence until the engine rests, which must come within the case's time.
        auto silenceUntilRest = [&]
        {
            for (int silent = 0; silent <= blocksOf (GetParam().secondsToRest); ++silent)
            {
                const auto& out = pair.process (silence);
                largest = std::max (largest, largestDifference (out.engine, out.reference));

                if (allZero (out.engine))
                {
                    longestToRest = std::max (longestToRest, silent * blockSize / sampleRate);
                    return true;
                }
            }

            return false;
        };

        sound (0.5);
        ASSERT_TRUE (identical (pair.latest.engine, pair.latest.reference)) << "run " << run;
        ASSERT_TRUE (silenceUntilRest()) << "run " << run << ": no rest " << GetParam().secondsToRest << " s after the sound";
        EXPECT_FALSE (allZero (pair.latest.reference)) << "the model has come to rest too: this test shows nothing";

        // A change while resting, then silence: the engine stays at rest.
        pair.set ({ { "reverbAmount", 1.0f }, { "reverbTone", random.nextFloat() }, { "delayAmount", 1.0f } });
        for (int i = 0; i < blocksOf (1.0); ++i)
        {
            const auto& out = pair.process (silence);
            ASSERT_TRUE (allZero (out.engine)) << "run " << run;
            largest = std::max (largest, largestDifference (out.engine, out.reference));
        }

        sound (0.5);
        ASSERT_TRUE (silenceUntilRest()) << "run " << run << ": no rest after the second sound";
    }

    EXPECT_LT (largest, maximumDifference);
    std::cout << "[ figures  ] decay " << GetParam().decay << ": largest difference from the model "
              << juce::Decibels::gainToDecibels (largest, -400.0f) << " dBFS, at rest at most "
              << longestToRest << " s after the sound\n";
}

INSTANTIATE_TEST_SUITE_P (Decays, SilenceAfterTheTail,
                          testing::Values (RestCase { 0.0f, 3.0 }, RestCase { 0.25f, 4.0 }, RestCase { 1.0f, 30.0 }),
                          [] (const testing::TestParamInfo<RestCase>& testCase)
                          { return "decay" + std::to_string ((int) (testCase.param.decay * 100)); });
} // namespace
