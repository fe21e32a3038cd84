/*  The shine's quality choice through the built VST3 module, as a host drives it: High leaves
    no folded line within 70 dB of the fundamental, reports the latency it brings and is that
    late, High for renders follows the host's offline mode, a project's state keeps the choice
    and a preset's never changes it, and a switch while a sine plays fades without a step.
    Each test prints its figures. */

#include "LoadedVst3Module.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;

using Signal = std::vector<std::vector<float>>;
constexpr double pi = 3.14159265358979323846;
constexpr int blockLength = 512;

Signal sine (int length, double rate, double frequency, float level)
{
    Signal signal (2, std::vector<float> ((size_t) length));

    for (auto& channel : signal)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = level * (float) std::sin (2.0 * pi * frequency * (double) i / rate);

    return signal;
}

/** The plug-in's state with the quality named (or with no name at all, for an empty word). */
std::vector<char> withQuality (const std::vector<char>& state, const std::string& word)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());

    if (xml == nullptr)
        return {};

    if (word.empty())
        xml->removeAttribute ("quality");
    else
        xml->setAttribute ("quality", juce::String (word));

    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (*xml, bytes);
    return { static_cast<const char*> (bytes.getData()), static_cast<const char*> (bytes.getData()) + bytes.getSize() };
}

std::string qualityIn (const std::vector<char>& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.data(), (int) state.size());
    return xml != nullptr ? xml->getStringAttribute ("quality").toStdString() : "(unreadable)";
}

class Vst3Quality : public LoadedVst3Module
{
protected:
    struct Run
    {
        std::unique_ptr<Vst3Instance> instance;
        Signal output;
    };

    /** A fresh instance with the settings and the quality named ("" for none), the input
        through it in 512-sample blocks; at switchAt, the quality becomes switchTo. */
    Run render (const Signal& input, double rate, const std::map<std::string, double>& settings, const std::string& quality,
                int32 mode = Vst::kRealtime, int switchAt = -1, const std::string& switchTo = {}, int blocks = blockLength)
    {
        Run run { std::make_unique<Vst3Instance> (*factory, &host), {} };
        auto& instance = *run.instance;
        EXPECT_TRUE (instance.isValid());

        if (! quality.empty())
        {
            EXPECT_TRUE (instance.restoreState (withQuality (instance.saveState(), quality)));
        }

        EXPECT_TRUE (instance.startProcessing (rate, blockLength, 2, mode));
        std::vector<std::pair<Vst::ParamID, double>> changes;

        for (const auto& [id, value] : settings)
            changes.push_back ({ hashedParameterId (id), value });

        const auto length = (int) input[0].size();
        run.output.assign (2, std::vector<float> ((size_t) length));

        for (int start = 0; start < length; start += blocks)
        {
            if (start <= switchAt && switchAt < start + blocks)
            {
                EXPECT_TRUE (instance.restoreState (withQuality (instance.saveState(), switchTo)));
            }

            const auto n = std::min (blocks, length - start);
            Signal in (2), out (2);

            for (int c = 0; c < 2; ++c)
            {
                in[(size_t) c].assign (input[(size_t) c].begin() + start, input[(size_t) c].begin() + start + n);
                out[(size_t) c].resize ((size_t) n);
            }

            EXPECT_TRUE (instance.process (in, out, n, start == 0 ? changes : decltype (changes) {}));

            for (int c = 0; c < 2; ++c)
                std::copy (out[(size_t) c].begin(), out[(size_t) c].end(), run.output[(size_t) c].begin() + start);
        }

        return run;
    }
};

// The settings of a reviewer's test of the shine: shine 1, its tone 0.5, every other knob 0.
const std::map<std::string, double> shineAlone { { "amount", 0.0 }, { "tone", 0.0 }, { "glitter", 1.0 }, { "glitterTone", 0.5 },
                                                 { "time", 0.0 }, { "delayAmount", 0.0 }, { "delayTone", 0.0 },
                                                 { "reverbAmount", 0.0 }, { "reverbTone", 0.0 }, { "decay", 0.0 } };

/** The spectrum of 2^16 samples from start, Blackman-Harris windowed, in dB against a full-scale sine. */
std::vector<double> spectrumOf (const std::vector<float>& samples, int start)
{
    constexpr int order = 16, size = 1 << order;
    std::vector<float> data (2 * size, 0.0f);
    double windowSum = 0.0;

    for (int i = 0; i < size; ++i)
    {
        const auto x = 2.0 * pi * i / size;
        const auto w = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        data[(size_t) i] = (float) (w * samples[(size_t) (start + i)]);
        windowSum += w;
    }

    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> decibels (size / 2);

    for (int i = 0; i < size / 2; ++i)
        decibels[(size_t) i] = 20.0 * std::log10 (std::max (1.0e-15, (double) data[(size_t) i] / (windowSum / 2)));

    return decibels;
}

/** The loudest line where a harmonic of the fundamental folds back below half the rate, against
    the fundamental, in dB. The pulled-back samples' pattern (every 5th sample on the left, 6th
    on the right) makes lines of its own, which are part of the sound: where one lies within a
    few bins of a folded harmonic, that harmonic is not measured. The frequencies are chosen off
    the rate's simple fractions, so that few are. */
double loudestFoldedLine (const std::vector<double>& spectrum, double rate, double frequency, int patternPeriod, int* measured = nullptr)
{
    const auto binOf = [&] (double f) { return f * (double) (2 * spectrum.size()) / rate; };
    const auto folded = [rate] (double f) { f = std::fmod (f, rate); return f > rate / 2 ? rate - f : f; };
    const auto levelNear = [&] (double f)
    {
        const auto bin = (int) std::lround (binOf (f));
        double level = -400.0;

        for (int b = std::max (0, bin - 3); b <= std::min ((int) spectrum.size() - 1, bin + 3); ++b)
            level = std::max (level, spectrum[(size_t) b]);

        return level;
    };

    const auto nearThePattern = [&] (double f)
    {
        for (int order = -20; order <= 20; ++order)
            for (int step = 1; step < patternPeriod; ++step)
                if (std::abs (binOf (folded (order * frequency + step * rate / patternPeriod)) - binOf (f)) < 6.0)
                    return true;

        return false;
    };

    double loudest = -400.0;

    for (int harmonic = 2; harmonic < 200; ++harmonic)
    {
        const auto line = folded (harmonic * frequency);

        if (harmonic * frequency < rate / 2 || std::abs (std::remainder (line, frequency)) < 20.0 || nearThePattern (line))
            continue;   // not folded, or on a harmonic that belongs there, or among the pattern's lines

        loudest = std::max (loudest, levelNear (line));

        if (measured != nullptr)
            ++*measured;
    }

    return loudest - levelNear (frequency);
}

struct FoldingCase
{
    double rate, frequency;
};

class Vst3QualityFolding : public Vst3Quality, public ::testing::WithParamInterface<FoldingCase>
{
};

TEST_P (Vst3QualityFolding, HighLeavesNoFoldedLineWithin70dBOfTheFundamental)
{
    const auto [rate, frequency] = GetParam();
    const auto input = sine ((int) rate / 2 + (1 << 16), rate, frequency, 0.5f);
    const auto standard = render (input, rate, shineAlone, "standard").output;
    const auto high = render (input, rate, shineAlone, "high").output;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto period = channel == 0 ? 5 : 6;
        int measured = 0;
        const auto before = loudestFoldedLine (spectrumOf (standard[(size_t) channel], (int) rate / 2), rate, frequency, period);
        const auto after = loudestFoldedLine (spectrumOf (high[(size_t) channel], (int) rate / 2), rate, frequency, period, &measured);
        std::printf ("%6.0f Hz at %5.1f kHz, %s: loudest folded line Standard %6.1f dB, High %6.1f dB (%d harmonics measured)\n",
                     frequency, rate / 1000.0, channel == 0 ? "left " : "right", before, after, measured);
        EXPECT_LE (after, -70.0) << (channel == 0 ? "left" : "right");
        EXPECT_GE (measured, 50) << "many of the harmonics that fold lie apart from the pattern's lines";
    }
}

INSTANTIATE_TEST_SUITE_P (RatesAndTones, Vst3QualityFolding,
                          ::testing::Values (FoldingCase { 44100, 1003 }, FoldingCase { 44100, 4507 }, FoldingCase { 44100, 9011 },
                                             FoldingCase { 48000, 1003 }, FoldingCase { 48000, 4507 }, FoldingCase { 48000, 9011 },
                                             FoldingCase { 96000, 1003 }, FoldingCase { 96000, 4507 }, FoldingCase { 96000, 9011 }),
                          [] (const auto& testCase) { return std::to_string ((int) testCase.param.rate) + "Hz_" + std::to_string ((int) testCase.param.frequency) + "Hz"; });

TEST_F (Vst3Quality, TheStandardMeasurementSeesTheFolding)
{
    // Guards the measurement above: at 48 kHz the Standard shine folds lines back 20 to 28 dB
    // below a 4.5 kHz fundamental.
    const auto input = sine (24000 + (1 << 16), 48000.0, 4507.0, 0.5f);
    const auto standard = render (input, 48000.0, shineAlone, "").output;
    EXPECT_GT (loudestFoldedLine (spectrumOf (standard[0], 24000), 48000.0, 4507.0, 5), -40.0);
}

TEST_F (Vst3Quality, HighReportsTheLatencyItBringsAndIsThatLate)
{
    // Only the bands at rest sound (impression 0.5 passes the input through): an impulse comes
    // out where the latency says.
    std::map<std::string, double> dry { { "amount", 0.5 }, { "glitter", 0.0 } };
    Signal impulse (2, std::vector<float> (4096, 0.0f));
    impulse[0][1000] = impulse[1][1000] = 0.5f;

    for (const auto& [quality, latency] : std::map<std::string, int> { { "standard", 0 }, { "high", 32 }, { "high-for-renders", 32 } })
    {
        auto run = render (impulse, 48000.0, dry, quality);
        EXPECT_EQ (run.instance->processor->getLatencySamples(), (uint32) latency) << quality;
        const auto peak = std::max_element (run.output[0].begin(), run.output[0].end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (peak - run.output[0].begin(), 1000 + latency) << quality;
        std::printf ("%s: reports %u samples, the impulse comes %d late\n", quality.c_str(),
                     (unsigned) run.instance->processor->getLatencySamples(), (int) (peak - run.output[0].begin()) - 1000);
    }
}

TEST_F (Vst3Quality, HighForRendersPlaysAsStandardDelayedAndRendersAsHigh)
{
    std::map<std::string, double> settings { { "glitter", 0.8 }, { "glitterTone", 0.6 }, { "delayAmount", 0.3 }, { "reverbAmount", 0.3 } };
    const auto input = sine (48000, 48000.0, 2750.0, 0.4f);
    const auto standard = render (input, 48000.0, settings, "standard").output;
    const auto playing = render (input, 48000.0, settings, "high-for-renders").output;
    const auto rendering = render (input, 48000.0, settings, "high-for-renders", Vst::kOffline).output;
    const auto high = render (input, 48000.0, settings, "high", Vst::kOffline).output;

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (std::equal (standard[(size_t) c].begin(), standard[(size_t) c].end() - 32, playing[(size_t) c].begin() + 32))
            << "playing, High for renders is Standard, 32 samples late, to the bit";
        EXPECT_EQ (rendering[(size_t) c], high[(size_t) c]) << "rendering, it is High";
        EXPECT_NE (rendering[(size_t) c], playing[(size_t) c]);
    }
}

TEST_F (Vst3Quality, AProjectKeepsItsChoiceAndAStateNamingNoneLeavesIt)
{
    Vst3Instance saved (*factory, &host);
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ (qualityIn (saved.saveState()), "") << "Standard is named by naming nothing";

    const auto highState = withQuality (saved.saveState(), "high");
    ASSERT_TRUE (saved.restoreState (highState));
    const auto project = saved.saveState();
    EXPECT_EQ (qualityIn (project), "high");

    // A reopened project is High again; a state that names no quality (a preset, a project
    // saved before the choice) or one this version does not know leaves it High.
    Vst3Instance reopened (*factory, &host);
    ASSERT_TRUE (reopened.restoreState (project));
    ASSERT_TRUE (reopened.restoreState (withQuality (project, "")));
    ASSERT_TRUE (reopened.restoreState (withQuality (project, "ultra")));
    EXPECT_EQ (qualityIn (reopened.saveState()), "high");
    ASSERT_TRUE (reopened.startProcessing (48000.0, blockLength));
    EXPECT_EQ (reopened.processor->getLatencySamples(), 32u);

    ASSERT_TRUE (reopened.restoreState (withQuality (project, "high-for-renders")));
    EXPECT_EQ (qualityIn (reopened.saveState()), "high-for-renders");
    ASSERT_TRUE (reopened.restoreState (withQuality (project, "standard")));
    EXPECT_EQ (qualityIn (reopened.saveState()), "");
}

TEST_F (Vst3Quality, EveryQualitySoundsTheSameInAnyBlocks)
{
    // Bit for bit, in blocks of 512 and of 97 samples, each quality and a switch between them
    // (restored before sample 49664, a block start in both).
    std::map<std::string, double> settings { { "glitter", 0.9 }, { "glitterTone", 0.4 }, { "delayAmount", 0.4 }, { "reverbAmount", 0.3 } };
    const auto input = sine (60000, 48000.0, 1500.0, 0.5f);

    for (const auto& [quality, mode, switchTo] : { std::tuple ("high", Vst::kRealtime, ""), std::tuple ("high-for-renders", Vst::kOffline, ""),
                                                   std::tuple ("high-for-renders", Vst::kRealtime, ""), std::tuple ("standard", Vst::kRealtime, "high") })
    {
        const auto switchAt = *switchTo != 0 ? 512 * 97 : -1;
        const auto inFives = render (input, 48000.0, settings, quality, mode, switchAt, switchTo, 512).output;
        const auto inNineties = render (input, 48000.0, settings, quality, mode, switchAt, switchTo, 97).output;
        EXPECT_EQ (inFives, inNineties) << quality << (*switchTo != 0 ? " switched to " : "") << switchTo;
    }
}

/** The largest second difference of a channel from one sample to another. */
double sharpestBend (const std::vector<float>& x, int from, int to)
{
    double sharpest = 0.0;

    for (int i = std::max (from, 1); i < std::min (to, (int) x.size() - 1); ++i)
        sharpest = std::max (sharpest, std::abs ((double) x[(size_t) i + 1] - 2.0 * x[(size_t) i] + x[(size_t) i - 1]));

    return sharpest;
}

TEST_F (Vst3Quality, ASwitchWhileASinePlaysFadesWithoutAStep)
{
    std::map<std::string, double> settings { { "glitter", 0.5 }, { "glitterTone", 0.3 } };
    const auto input = sine (48000, 48000.0, 220.0, 0.25f);
    const auto standard = render (input, 48000.0, settings, "standard").output;
    const auto high = render (input, 48000.0, settings, "high").output;

    for (const auto& [from, to] : std::map<std::string, std::string> { { "standard", "high" }, { "high", "standard" } })
    {
        const auto switched = render (input, 48000.0, settings, from, Vst::kRealtime, 12288, to).output;

        for (int c = 0; c < 2; ++c)
        {
            const auto still = std::max (sharpestBend (standard[(size_t) c], 4096, 48000), sharpestBend (high[(size_t) c], 4096, 48000));
            const auto moving = sharpestBend (switched[(size_t) c], 12288, 12288 + 9600);
            std::printf ("%s to %s, channel %d: sharpest bend %.5f against %.5f still (%.2fx)\n", from.c_str(), to.c_str(), c,
                         moving, still, moving / still);
            EXPECT_LE (moving, 1.5 * still) << from << " to " << to;
        }

        // Once the fade is over, the output is the new quality's.
        const auto& target = to == "high" ? high : standard;
        EXPECT_NEAR (switched[0][40000], target[0][40000], 1.0e-6);
    }
}
} // namespace
