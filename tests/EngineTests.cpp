/*
 * Runs the audio engine offline on noise, impulses and silence, and compares the result with
 * independently worked numbers, with a second engine, or with JUCE's own filters. A typical test
 * builds an Engine from parameter values, prepares it, may change some values, pushes a buffer
 * through it in place, and then checks the buffer or reads internal state through EngineProbe.
 * Many checks are bit for bit, so the runs being compared need the same noise, rate and settings.
 * The echo tests rest on runs that differ in delayAmount alone. The last tests feed in NaN,
 * infinities and huge samples.
 */
#include "EngineHelpers.h"
#include "EngineProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <complex>

namespace
{
using namespace lumenfold::test;
using lumenfold::BiquadCoefficients;
using lumenfold::BandStage;
using lumenfold::Engine;
using lumenfold::EngineProbe;

/** Magnitude of a normalised biquad at a frequency. */
double magnitudeAt (const BiquadCoefficients& c, double frequency, double sampleRate)
{
    // z stands for one sample of delay, so the polynomials below use rising powers of it. At half
    // the sample rate the angle is minus pi and z is -1.
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate);
    const auto numerator = (double) c.b0 + (double) c.b1 * z + (double) c.b2 * z * z;
    // The leading 1.0 is a0, which normalised coefficients leave out; coefficients not yet divided
    // by it would give a wrong result.
    const auto denominator = 1.0 + (double) c.a1 * z + (double) c.a2 * z * z;
    return std::abs (numerator / denominator);
}

/** The delay stage's contribution: the output with the stage on, less the output with it off. */
juce::AudioBuffer<float> delayContribution (double sampleRate, float time, float decay,
                                            const juce::AudioBuffer<float>& input, int blockSize = 512)
{
    // Both runs get a fresh engine and their own copy of the input, so neither starts with the
    // other's echoes.
    auto render = [&] (float delayAmount)
    {
        Engine engine (withValues ({ { "time", time }, { "decay", decay }, { "delayAmount", delayAmount } },
                                   withValues (silentStages)));
        engine.prepare (sampleRate, blockSize, 2);
        auto signal = input;
        processInBlocks (engine, signal, blockSize);
        return signal;
    };

    auto withDelay = render (1.0f);
    const auto withoutDelay = render (0.0f);

    // Samples the echoes have not reached are equal in both runs and cancel to exactly 0.0f, so
    // firstNonZero can find the first echo without a threshold.
    for (int c = 0; c < withDelay.getNumChannels(); ++c)
        withDelay.addFrom (c, 0, withoutDelay, c, 0, withDelay.getNumSamples(), -1.0f);

    return withDelay;
}

// Compares exactly with zero, so the smallest residue counts as a hit; it suits differences of
// runs that match to the bit. Gives -1 when the channel is all zeros or has no samples.
int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (channel, i) != 0.0f)
            return i;

    return -1;
}

//==============================================================================
TEST (BandFrequencies, TableForTheBaseRangeAndTheToneShift)
{
    struct Row { float tone; bool afterChange; float expected[5]; };
    // The figures form a geometric series from 200 + 2000 * tone towards 8000 + 4000 * tone in 16
    // steps, and the upper end itself is not reached. For tone 0, band 4 is 200 * 40^(4/16) =
    // 503.0.
    const Row rows[] {
        { 0.25f, false, { 700.0f, 1325.5f, 2510.0f, 4752.9f, 7672.2f } },   // preparation follows the tone too
        { 1.0f,  false, { 2200.0f, 3362.1f, 5138.1f, 7852.2f, 10792.8f } },
        { 0.25f, true,  { 700.0f, 1325.5f, 2510.0f, 4752.9f, 7672.2f } },
        { 1.0f,  true,  { 2200.0f, 3362.1f, 5138.1f, 7852.2f, 10792.8f } },
        { 0.0f,  true,  { 200.0f, 503.0f, 1264.9f, 3181.1f, 6352.7f } },
    };
    const int bands[] { 0, 4, 8, 12, 15 };

    for (const auto& row : rows)
    {
        Engine engine (withValues ({ { "tone", row.tone } }));
        engine.prepare (48000.0, 256, 2);

        // Checks both paths: centres set by prepare, and centres after an update that leaves tone
        // alone.
        if (row.afterChange)
            change (engine, { { "glitter", 0.3f } }); // any parameter will do

        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (EngineProbe (engine).bandCentres()[(size_t) bands[i]], row.expected[i], 0.05f)
                << "tone " << row.tone << ", band " << bands[i];
    }
}

TEST (BandFrequencies, GeneratorRefusesNonPositiveInputAndWidensNarrowRanges)
{
    // Filled with -1 as a marker: a slot that still holds it was not written.
    std::array<float, 16> out;
    out.fill (-1.0f);

    // One bad argument at a time, with the other two valid, so each of the three is shown to be
    // refused by itself.
    for (auto [start, end, divisions] : { std::tuple { 0.0f, 8000.0f, 16 }, { 200.0f, -1.0f, 16 }, { 200.0f, 8000.0f, 0 } })
    {
        testing::internal::CaptureStderr();
        BandStage::generateLogFrequencies (start, end, divisions, out.data());
        EXPECT_EQ (testing::internal::GetCapturedStderr(),
                   "Invalid input: start, end, and divisions should be positive non-zero values.\n");
        EXPECT_EQ (out[0], -1.0f);
    }

    // 600 is too close to 500, and the results fit an upper end of 700: the step is 1.4^(1/4) =
    // 1.0878, giving 543.9, 591.6 and 643.5. Slot 4, just past the four divisions asked for, keeps
    // its marker.
    BandStage::generateLogFrequencies (500.0f, 600.0f, 4, out.data());
    EXPECT_FLOAT_EQ (out[0], 500.0f);
    EXPECT_NEAR (out[1], 543.9f, 0.05f);
    EXPECT_NEAR (out[2], 591.6f, 0.05f);
    EXPECT_NEAR (out[3], 643.5f, 0.05f);
    EXPECT_EQ (out[4], -1.0f);
}

TEST (EngineSettings, DelayLengthFollowsTimeAndRoomSizeFollowsDecay)
{
    Engine engine;
    // A reference into the engine, taken once; the loop below reads each new room size through it.
    const auto& reverb = EngineProbe (engine).reverbSettings();
    EXPECT_EQ (EngineProbe (engine).echoLength(), 100);
    EXPECT_FLOAT_EQ (reverb.roomSize, 0.25f);
    EXPECT_EQ (reverb.damping, 1.0f);
    EXPECT_EQ (reverb.wetLevel, 1.0f);
    EXPECT_EQ (reverb.dryLevel, 0.0f);
    EXPECT_EQ (reverb.width, 1.0f);
    EXPECT_EQ (reverb.freezeMode, 0.0f);

    engine.prepare (44100.0, 128, 2);

    // The length is 100 + 5000 * time samples, so 0.37 gives 100 + 1850 = 1950.
    for (auto [time, expected] : { std::pair { 0.0f, 100 }, { 0.5f, 2600 }, { 1.0f, 5100 }, { 0.37f, 1950 } })
    {
        change (engine, { { "time", time }, { "decay", time } });
        EXPECT_EQ (EngineProbe (engine).echoLength(), expected) << time;
        EXPECT_FLOAT_EQ (reverb.roomSize, time);
    }
}

TEST (EngineSettings, AChangeBeforePreparationIsFollowedOncePrepared)
{
    Engine engine;
    change (engine, { { "time", 1.0f }, { "decay", 0.8f }, { "glitterTone", 1.0f } });
    // The new values wait for prepare: until then the length stays at its starting 100.
    EXPECT_EQ (EngineProbe (engine).echoLength(), 100);

    engine.prepare (48000.0, 64, 2);
    EXPECT_EQ (EngineProbe (engine).echoLength(), 5100);
    EXPECT_FLOAT_EQ (EngineProbe (engine).reverbSettings().roomSize, 0.8f);

    // 9080 Hz is the centre for glitterTone at 1. Exact equality holds when the engine calls the
    // same design function with the same arguments.
    const auto expected = BiquadCoefficients::bandPass (48000.0, 9080.0f, 3.0f);
    const auto actual = EngineProbe (engine).shineTone();
    EXPECT_EQ (actual.b0, expected.b0);
    EXPECT_EQ (actual.a1, expected.a1);
    EXPECT_EQ (actual.a2, expected.a2);
}

TEST (EngineSettings, BandCascadesAreMirrorImages)
{
    constexpr double rate = 48000.0;
    Engine engine;
    engine.prepare (rate, 64, 2);
    const EngineProbe bands (engine);

    // The three points lie on 20 * amount dB, so amount 1 is a linear gain of 10.
    for (auto [amount, gainDb] : { std::pair { 0.0f, 0.0 }, { 0.5f, 10.0 }, { 1.0f, 20.0 } })
    {
        change (engine, { { "amount", amount } });

        for (size_t band = 0; band < 16; ++band)
        {
            const auto centre = bands.bandCentres()[band];
            // Measured at the band's own centre, where a peak filter has its full gain, and for
            // that one filter without its neighbours in the cascade.
            const auto left = juce::Decibels::gainToDecibels (magnitudeAt (bands.bandCoefficients (0)[band], centre, rate));
            const auto right = juce::Decibels::gainToDecibels (magnitudeAt (bands.bandCoefficients (1)[band], centre, rate));
            // Channel 1 boosts even bands and cuts odd ones, and channel 0 does the reverse by the
            // same number of dB, so a band's two gains multiply to 1.
            const auto rightBoosts = band % 2 == 0;

            EXPECT_NEAR (right, rightBoosts ? gainDb : -gainDb, 0.01) << "amount " << amount << " band " << band;
            EXPECT_NEAR (left, rightBoosts ? -gainDb : gainDb, 0.01) << "amount " << amount << " band " << band;
        }
    }
}

//==============================================================================
TEST (SignalChain, SilentStagesLeaveExactlyTheBandedSignal)
{
    constexpr double rate = 44100.0;
    constexpr int length = 2048;
    // amount, time and decay are all well away from zero, so the bands are at work while time and
    // decay must leave no trace once the stages are silent.
    Engine engine (withValues ({ { "amount", 0.8f }, { "time", 0.3f }, { "decay", 0.9f } }, withValues (silentStages)));
    engine.prepare (rate, 256, 2);

    auto signal = noise (2, length, 11);
    const auto input = signal;
    processInBlocks (engine, signal, 256);

    // The banded signal, from the framework's own filters at the engine's band centres.
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto chain = EngineProbe (engine).bandCoefficients (channel);
        std::vector<juce::dsp::IIR::Filter<float>> filters;

        for (size_t band = 0; band < 16; ++band)
        {
            const auto& c = chain[band];
            // JUCE takes b0, b1, b2, a0, a1, a2 and divides by a0, so 1.0 keeps the engine's
            // values to the bit. The filter holds the new object by reference count and frees it.
            filters.emplace_back (new juce::dsp::IIR::Coefficients<float> (c.b0, c.b1, c.b2, 1.0f, c.a1, c.a2));
        }

        std::vector<float> expected (input.getReadPointer (channel), input.getReadPointer (channel) + length);

        // Uses the engine's own split of 256, which divides 2048 evenly. JUCE's filter snaps tiny
        // state to zero at the end of a process call, so another split could break bit equality.
        for (int start = 0; start < length; start += 256)
        {
            // The bands run in series: each filter overwrites the block and the next one reads the
            // result. Another order would round differently.
            for (auto& filter : filters)
            {
                float* channels[] { expected.data() + start };
                juce::dsp::AudioBlock<float> block (channels, 1, 256);
                filter.process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        }

        for (int i = 0; i < length; ++i)
            ASSERT_EQ (signal.getSample (channel, i), expected[(size_t) i]) << "channel " << channel << " sample " << i;
    }
}

TEST (SignalChain, NeutralBandsPassTheInputToRounding)
{
    // At 0 dB a peak filter's numerator and denominator are equal on paper, but sixteen filters in
    // a row still leave rounding, hence a tolerance below.
    Engine engine (withValues ({ { "amount", 0.0f } }, withValues (silentStages)));
    engine.prepare (48000.0, 512, 2);

    auto signal = noise (2, 4096, 5);
    const auto input = signal;
    processInBlocks (engine, signal, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_NEAR (signal.getSample (c, i), input.getSample (c, i), 1.0e-5f);
}

TEST (SignalChain, EchoArrivesDelaySamplesPlusTwoLaterAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // The figures are the echo length plus two samples: 100 + 2 and 5100 + 2. The later echo
        // lands at 37 + 5102 = 5139, inside the 6000 samples.
        for (auto [time, expectedDelay] : { std::pair { 0.0f, 102 }, { 1.0f, 5102 } })
        {
            constexpr int impulseAt = 37;
            const auto contribution = delayContribution (rate, time, 0.0f, impulse (2, 6000, impulseAt));

            EXPECT_EQ (firstNonZero (contribution, 0), impulseAt + expectedDelay) << rate << " Hz, time " << time;
            EXPECT_EQ (firstNonZero (contribution, 1), impulseAt + expectedDelay) << rate << " Hz, time " << time;
        }
    }
}

TEST (SignalChain, EachFurtherEchoComesAPeriodLaterScaledByTheFeedback)
{
    // period is the 100-sample echo length at time 0 plus the two extra samples. The modulator
    // repeats after 100, so its phase moves on by 2 from one echo to the next.
    constexpr int impulseAt = 10, period = 102, modulationPeriod = 100;
    constexpr float decay = 0.8f, feedback = 0.9f * decay;
    const auto input = impulse (2, 800, impulseAt);

    // With decay at 0 there is no feedback and a single echo. Subtracting it from the run with
    // feedback leaves the second echo onwards, starting at 10 + 2 * 102 = 214.
    const auto single = delayContribution (48000.0, 0.0f, 0.0f, input);
    auto later = delayContribution (48000.0, 0.0f, decay, input);

    for (int c = 0; c < 2; ++c)
        later.addFrom (c, 0, single, c, 0, later.getNumSamples(), -1.0f);

    // The first echo is the same with and without feedback; the second comes a period later.
    EXPECT_EQ (firstNonZero (later, 0), impulseAt + 2 * period);

    // Each echo is the previous one times the feedback, seen through the modulator, whose
    // phase on a fresh engine is the sample index modulo its period.
    auto modulation = [] (int n) { return std::sin (2.0 * juce::MathConstants<double>::pi * (n % modulationPeriod) / modulationPeriod); };
    int checked = 0;

    // Stops short of sample 316, where the third echo would mix with the second.
    for (int n = impulseAt + 2 * period; n < impulseAt + 3 * period; ++n)
    {
        const auto previous = single.getSample (0, n - period);
        // Dividing by a modulation near zero would magnify rounding errors, and a tiny sample says
        // little about a ratio, so both are passed over.
        if (std::abs (modulation (n - period)) < 0.2 || std::abs (previous) < 1.0e-3f)
            continue;

        // The division undoes the modulation the first echo got, and the product applies the one
        // the second gets. At n = 214 that is 0.72 times the sine at phase 14 over the sine at
        // phase 12.
        const auto expected = feedback * modulation (n) / modulation (n - period) * previous;
        EXPECT_NEAR (later.getSample (0, n), expected, 1.0e-3 * std::abs (expected) + 1.0e-6) << n;
        ++checked;
    }

    // Keeps the test from passing with next to nothing compared, should the skips above take out
    // most of the 102 samples.
    EXPECT_GT (checked, 20);
}

TEST (SignalChain, DelayStageIsTheSameWhateverTheBlockSplit)
{
    const auto settings = withValues ({ { "glitter", 0.0f }, { "delayAmount", 1.0f }, { "time", 0.21f },
                                        { "decay", 0.7f }, { "reverbAmount", 0.6f } });
    Engine reference (settings);
    reference.prepare (48000.0, 4096, 2);
    auto whole = noise (2, 4096, 21);
    auto split = whole;
    processInBlocks (reference, whole, 4096);

    Engine engine (settings);
    engine.prepare (48000.0, 4096, 2);

    juce::Random random (4);
    // start moves on by length alone, so a drawn 0 hands the engine an empty block and tries again
    // from the same place. The last block is cut to what remains.
    for (int start = 0; start < split.getNumSamples();)
    {
        const auto length = std::min (random.nextInt (400), split.getNumSamples() - start); // includes 0 and 1
        // Refers to split's own memory, so the engine writes its output straight into place.
        juce::AudioBuffer<float> block (split.getArrayOfWritePointers(), 2, start, length);
        processBlock (engine, block);
        start += length;
    }

    EXPECT_TRUE (identical (whole, split));
}

TEST (SignalChain, EchoesRingOnThroughEveryGlideAndOnlyALengthTakenAtOnceEmptiesThem)
{
    constexpr int blockSize = 64;

    // Noise through the echoes, then a change, then more noise: what follows the change, with
    // the echoes at full level and with them off.
    auto render = [] (float delayAmount, const Settings& changes, lumenfold::Change how)
    {
        Engine engine (withValues ({ { "delayAmount", delayAmount }, { "decay", 0.9f } }, withValues (silentStages)));
        engine.prepare (48000.0, blockSize, 2);

        // 512 samples against a first echo after 102: the echoes are well under way when the
        // change comes.
        auto before = noise (2, 8 * blockSize, 3);
        processInBlocks (engine, before, blockSize);

        change (engine, changes, how);
        auto after = noise (2, 4 * blockSize, 8);
        processInBlocks (engine, after, blockSize);
        return after;
    };

    // The first sample after the change at which the echoes are heard.
    auto firstEcho = [&] (const Settings& changes, lumenfold::Change how = lumenfold::Change::glide)
    {
        // The two runs differ in delayAmount alone, so the first unequal sample on either channel
        // comes from the echoes.
        const auto withEchoes = render (1.0f, changes, how), dry = render (0.0f, changes, how);

        for (int i = 0; i < withEchoes.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                if (withEchoes.getSample (c, i) != dry.getSample (c, i))
                    return i;

        return -1;
    };

    // Any knob gliding, scatter too, from the shortest length to the longest: the echoes of
    // what came before ring on from the first sample.
    for (const auto how : { lumenfold::Change::glide, lumenfold::Change::jump })
    {
        EXPECT_EQ (firstEcho ({ { "reverbTone", 0.4f } }, how), 0);
        EXPECT_EQ (firstEcho ({ { "delayTone", 0.7f }, { "decay", 0.5f }, { "glitter", 0.3f } }, how), 0);
        EXPECT_EQ (firstEcho ({ { "time", 0.0001f } }, how), 0);   // 100.5 samples is still 100
    }

    EXPECT_EQ (firstEcho ({ { "time", 0.01f } }), 0);
    EXPECT_EQ (firstEcho ({ { "time", 1.0f } }), 0);

    // A new length taken at once (a preset, a restored project) empties the lines: the first
    // echo is the new input's, one period later.
    EXPECT_EQ (firstEcho ({ { "time", 0.01f } }, lumenfold::Change::jump), 150 + 2);
}

TEST (SignalChain, ZeroLengthBlockChangesNothing)
{
    auto render = [] (bool withEmptyBlocks)
    {
        Engine engine (withValues ({ { "glitter", 0.5f }, { "delayAmount", 0.5f }, { "reverbAmount", 0.5f },
                                     { "time", 0.1f }, { "decay", 0.6f } }));
        engine.prepare (48000.0, 128, 2);
        auto signal = noise (2, 128 * 8, 2);

        for (int start = 0; start < signal.getNumSamples(); start += 128)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 128);
            processBlock (engine, block);

            if (withEmptyBlocks)
            {
                juce::AudioBuffer<float> empty (signal.getArrayOfWritePointers(), 2, start, 0);
                processBlock (engine, empty);
            }
        }

        // The phase is compared along with the audio, since an empty block might move it without
        // any difference in the samples rendered here.
        return std::pair { signal, EngineProbe (engine).sweepPhase() };
    };

    const auto [plain, plainCounter] = render (false);
    const auto [withEmpty, emptyCounter] = render (true);
    EXPECT_TRUE (identical (plain, withEmpty));
    EXPECT_EQ (plainCounter, emptyCounter);
}

TEST (SignalChain, MonoBlocksGetTheLeftHandTreatment)
{
    // reverbAmount is 0 to keep the reverb out of the exact comparison; it gets a looser check at
    // the end.
    const auto settings = withValues ({ { "glitter", 0.7f }, { "delayAmount", 0.8f }, { "reverbAmount", 0.0f },
                                        { "time", 0.05f }, { "decay", 0.5f } });

    Engine stereo (settings);
    stereo.prepare (48000.0, 256, 2);
    auto stereoSignal = noise (2, 2048, 17);
    processInBlocks (stereo, stereoSignal, 256);

    Engine mono (settings);
    mono.prepare (48000.0, 256, 1);
    auto monoSignal = noise (2, 2048, 17);
    // Made with two channels and then cut to one with its content kept, so the mono input is the
    // stereo run's left channel however noise orders its draws.
    monoSignal.setSize (1, 2048, true);
    processInBlocks (mono, monoSignal, 256);

    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (monoSignal.getSample (0, i), stereoSignal.getSample (0, i)) << i;

    // With the reverb in, the mono reverb runs and the output stays finite.
    change (mono, { { "reverbAmount", 1.0f } });
    auto more = noise (1, 2048, 18);
    processInBlocks (mono, more, 256);
    EXPECT_TRUE (allFinite (more));
}

TEST (SignalChain, LongerBlockThanAnnouncedIsProcessedInFull)
{
    auto render = [] (int preparedBlockSize)
    {
        Engine engine (withValues ({ { "glitter", 0.6f }, { "delayAmount", 0.5f }, { "reverbAmount", 0.5f },
                                     { "time", 0.02f }, { "decay", 0.7f } }));
        engine.prepare (48000.0, preparedBlockSize, 2);
        auto signal = noise (2, 3000, 6);
        processBlock (engine, signal);
        return signal;
    };

    // Both runs hand over all 3000 samples in one call, so the size given to prepare must neither
    // limit nor alter the output.
    EXPECT_TRUE (identical (render (64), render (3000)));
}

TEST (SignalChain, FiniteAndStableAtOddLowSampleRates)
{
    // Half of 1234.5678 Hz is about 617 Hz, while tone at 1 asks for band centres from 2200 Hz up,
    // so the filters need their centres limited to stay usable.
    for (double rate : { 1234.5678, 8000.0, 22050.0 })
    {
        lumenfold::Engine engine (withValues ({ { "amount", 1.0f }, { "tone", 1.0f }, { "glitter", 1.0f }, { "glitterTone", 1.0f },
                                     { "delayAmount", 1.0f }, { "delayTone", 1.0f }, { "reverbAmount", 1.0f },
                                     { "reverbTone", 1.0f }, { "time", 0.0f }, { "decay", 1.0f } }));
        engine.prepare (rate, 512, 2);
        change (engine, { { "time", 0.01f } });

        auto signal = noise (2, 48000, 9);
        processInBlocks (engine, signal, 512);
        EXPECT_TRUE (allFinite (signal)) << rate;

        // Silence after the noise would expose a loop that grows. With decay at 1 the echo
        // feedback is 0.9, so the echoes should die away; the bound is wide because it also covers
        // the loud start of the tail.
        auto silence = juce::AudioBuffer<float> (2, 48000);
        silence.clear();
        processInBlocks (engine, silence, 512);
        EXPECT_LT (silence.getMagnitude (0, 48000), 100.0f) << rate;
    }
}

TEST (SignalChain, TheNyquistLimitLeavesStandardRatesAlone)
{
    // Every centre lies below half of 44.1 kHz, so the coefficients are the plain designs.
    Engine engine (withValues ({ { "tone", 1.0f }, { "glitterTone", 1.0f }, { "delayTone", 1.0f }, { "reverbTone", 1.0f } }));
    engine.prepare (44100.0, 64, 2);
    change (engine, { { "amount", 1.0f } });

    // Exact on all five coefficients, so even a slight shift of a centre by the limit would show.
    auto same = [] (const BiquadCoefficients& a, const BiquadCoefficients& b)
    {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };

    const EngineProbe bands (engine);

    for (size_t band = 0; band < 16; ++band)
    {
        const auto centre = bands.bandCentres()[band];
        // The last argument is a linear gain: 10 is +20 dB and 0.1 is -20 dB, the two gains at
        // amount 1.
        const auto boost = BiquadCoefficients::peak (44100.0, centre, 5.0f, 10.0f);
        const auto cut = BiquadCoefficients::peak (44100.0, centre, 5.0f, 0.1f);
        EXPECT_TRUE (same (bands.bandCoefficients (1)[band], band % 2 == 0 ? boost : cut)) << band;
        EXPECT_TRUE (same (bands.bandCoefficients (0)[band], band % 2 == 0 ? cut : boost)) << band;
    }

    EXPECT_TRUE (same (EngineProbe (engine).shineTone(), BiquadCoefficients::bandPass (44100.0, 9080.0f, 3.0f)));
    EXPECT_TRUE (same (EngineProbe (engine).echoTone(), BiquadCoefficients::bandPass (44100.0, 10400.0f, 3.0f)));
    EXPECT_TRUE (same (EngineProbe (engine).shadowTone(), BiquadCoefficients::bandPass (44100.0, 8200.0f, 3.0f)));
}

TEST (EngineReset, StartsOverAsIfFreshlyPrepared)
{
    const auto settings = withValues ({ { "glitter", 0.5f }, { "delayAmount", 0.7f }, { "reverbAmount", 0.6f },
                                        { "time", 0.03f }, { "decay", 0.8f } });
    auto render = [&] (Engine& engine)
    {
        auto signal = noise (2, 4096, 31);
        processInBlocks (engine, signal, 512);
        return signal;
    };

    Engine fresh (settings);
    fresh.prepare (48000.0, 512, 2);
    const auto expected = render (fresh);

    Engine used (settings);
    used.prepare (48000.0, 512, 2);
    auto before = noise (2, 3333, 32);
    processInBlocks (used, before, 512);
    // If nothing were ringing here, the comparison below could pass even with a reset that did
    // nothing.
    ASSERT_FALSE (EngineProbe (used).reverbIsAtRest());
    used.reset();

    EXPECT_TRUE (identical (render (used), expected));
}
} // namespace

TEST (HostileValues, SettingsThatAreNotNumbersKeepTheirValueAndTheRestIsHeldToTheRange)
{
    lumenfold::Engine engine (withValues ({ { "time", std::numeric_limits<float>::quiet_NaN() } }));
    EXPECT_EQ (engine.getParameters().time, lumenfold::EngineParameters {}.time) << "a NaN at construction takes the default";

    engine.prepare (48000.0, 256, 2);
    change (engine, { { "time", 0.4f }, { "decay", 0.7f } });

    const struct { float offered, expected; } cases[] {
        { std::numeric_limits<float>::quiet_NaN(), 0.4f },
        { std::numeric_limits<float>::infinity(), 1.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { 1.0e30f, 1.0f },
        { -0.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Goes back to 0.4 before each case, so the NaN case must show the value held just before
        // and neither the default nor the previous case's result.
        change (engine, { { "time", 0.4f } });
        change (engine, { { "time", c.offered } });
        EXPECT_EQ (engine.getParameters().time, c.expected) << c.offered;
        EXPECT_EQ (EngineProbe (engine).echoLength(), lumenfold::EchoStage::delaySamplesFor (c.expected)) << c.offered;
    }

    // The tail is worked out by a static function, so no engine has held these NaNs to the range
    // first.
    EXPECT_TRUE (std::isfinite (lumenfold::Engine::tailLengthSeconds (withValues ({ { "decay", std::numeric_limits<float>::quiet_NaN() },
                                                                          { "time", std::numeric_limits<float>::quiet_NaN() } }),
                                                            48000.0)));
}

TEST (HostileValues, AnOverflowingStageIsEmptiedWithinTheBlock)
{
    // The largest floats are finite, yet every stage overflows on them: by the end of the block
    // each must hold finite state again and the block's output must be finite.
    lumenfold::Engine engine (withValues ({ { "amount", 1.0f }, { "glitter", 1.0f }, { "delayAmount", 1.0f },
                                 { "reverbAmount", 1.0f }, { "decay", 1.0f } }));
    engine.prepare (48000.0, 512, 2);

    // Both levels go through the same engine, so the second also shows that it recovered from the
    // first.
    for (const auto level : { std::numeric_limits<float>::max(), 1.0e30f })
    {
        // Sums of such samples leave the float range and become infinity, and infinity less
        // infinity is NaN, which a recursive filter would go on feeding back to itself.
        juce::AudioBuffer<float> block (2, 512);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, (i % 2 == 0 ? level : -level));

        processBlock (engine, block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i))) << level;

        // Finite output alone would not prove this, as bad state could stay hidden until the next
        // block.
        EXPECT_TRUE (lumenfold::EngineProbe (engine).everyStageIsFinite()) << level;
    }
}
