/*  How the plug-in gets from one setting to the next, through the built VST3 module as a host
    drives it: the same input and automation sound the same in any blocks, a knob moved as
    hosts automate it makes no steps, the echoes ring on while scatter moves, the host's bypass
    crossfades, and automation points are met where they fall inside a block (points closer
    together than 128 samples are gathered). Each test prints its figures, so that another
    build can be measured with the same test
    (LUMENFOLD_VST3_BINARY_TO_MEASURE=path/to/lumenfold.so).
*/

#include "LoadedVst3Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;

using Signal = std::vector<std::vector<float>>;

constexpr double rate = 48000.0, pi = 3.14159265358979323846;
constexpr int longestBlock = 4096;
constexpr Vst::ParamID bypassId = 0x62797073;

/** A point of automation on the host's timeline: a parameter's value from a sample of the stream on. */
struct TimelinePoint
{
    Vst::ParamID id;
    int at;
    double value;
};

using Automation = std::vector<TimelinePoint>;

/** Every knob named, at sample 0. */
Automation settingsAtStart (const std::map<std::string, double>& values)
{
    Automation points;

    for (const auto& [id, value] : values)
        points.push_back ({ hashedParameterId (id), 0, value });

    return points;
}

Automation operator+ (Automation a, const Automation& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** One knob moved as hosts automate it: from a sample on, a new value at the start of every
    block of stepLength samples, in a straight line from one value to the other over
    rampLength samples, and the end value at the first block boundary after it. */
Automation rampInSteps (const std::string& id, int start, int rampLength, int stepLength, double from, double to)
{
    Automation points;

    for (int at = start;; at += stepLength)
    {
        const auto progress = std::min (1.0, (double) (at - start) / rampLength);
        points.push_back ({ hashedParameterId (id), at, from + (to - from) * progress });

        if (progress >= 1.0)
            return points;
    }
}

/** The signal through a fresh instance in blocks of the lengths given (in turn, the last one
    again and again), each block handed the points that fall inside it, at their offsets. */
Signal render (IPluginFactory& factory, FUnknown* host, const Signal& input, const std::vector<int>& blockLengths,
               Automation automation)
{
    Vst3Instance instance (factory, host);

    if (! instance.isValid() || ! instance.startProcessing (rate, longestBlock))
        return {};

    std::stable_sort (automation.begin(), automation.end(), [] (auto& a, auto& b) { return a.at < b.at; });

    const auto length = (int) input[0].size();
    Signal output (2, std::vector<float> ((size_t) length));
    auto next = automation.begin();

    for (int start = 0, block = 0; start < length; ++block)
    {
        const auto n = std::min (blockLengths[std::min ((size_t) block, blockLengths.size() - 1)], length - start);
        std::vector<ParameterPoint> points;

        for (; next != automation.end() && next->at < start + n; ++next)
            points.push_back ({ next->id, (int32) (next->at - start), next->value });

        ParameterChanges changes (points);
        const float* in[] { input[0].data() + start, input[1].data() + start };
        float* out[] { output[0].data() + start, output[1].data() + start };

        if (! instance.process (const_cast<float* const*> (in), out, 2, n, points.empty() ? nullptr : &changes))
            return {};

        start += n;
    }

    return output;
}

Signal noise (int length, unsigned seed, float level = 0.5f)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-level, level);
    Signal signal (2, std::vector<float> ((size_t) length));

    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = uniform (random);

    return signal;
}

Signal sine (int length, double frequency = 220.0, float level = 0.5f)
{
    Signal signal (2, std::vector<float> ((size_t) length));

    for (int i = 0; i < length; ++i)
        signal[0][(size_t) i] = signal[1][(size_t) i] = level * (float) std::sin (2.0 * pi * frequency * i / rate);

    return signal;
}

/** The largest difference between two renders, in dBFS (-inf when they are the same to the bit). */
double largestDifferenceDb (const Signal& a, const Signal& b)
{
    double largest = 0.0;
    bool bitForBit = true;

    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
        {
            largest = std::max (largest, (double) std::abs (a[c][i] - b[c][i]));
            bitForBit = bitForBit && std::memcmp (&a[c][i], &b[c][i], sizeof (float)) == 0;
        }

    return bitForBit ? -INFINITY : 20.0 * std::log10 (std::max (largest, 1.0e-30));
}

/** The largest second difference (x[n] - 2 x[n-1] + x[n-2]) of either channel in [from, to). */
double largestSecondDifference (const Signal& signal, int from, int to)
{
    double largest = 0.0;

    for (const auto& channel : signal)
        for (int i = std::max (from, 2); i < std::min (to, (int) channel.size()); ++i)
            largest = std::max (largest, (double) std::abs (channel[(size_t) i] - 2.0f * channel[(size_t) i - 1] + channel[(size_t) i - 2]));

    return largest;
}

double energy (const Signal& signal, int from, int to)
{
    double sum = 0.0;

    for (const auto& channel : signal)
        for (int i = from; i < to; ++i)
            sum += (double) channel[(size_t) i] * channel[(size_t) i];

    return sum;
}

/** Every knob at a value of its own, each stage audible. */
const std::map<std::string, double> everyStageOn {
    { "amount", 0.7 }, { "tone", 0.4 }, { "glitter", 0.5 }, { "glitterTone", 0.3 }, { "time", 0.3 },
    { "delayAmount", 0.6 }, { "delayTone", 0.5 }, { "reverbAmount", 0.5 }, { "reverbTone", 0.4 }, { "decay", 0.7 } };

class Glides : public LoadedVst3Module {};

//==============================================================================
TEST_F (Glides, StillOrMovingKnobsSoundTheSameInAnyBlocks)
{
    constexpr int length = 72000;
    const auto input = noise (length, 5);
    const auto still = settingsAtStart (everyStageOn);

    // All ten knobs moving at once all the way through, each on a slow wave of its own, with a
    // new point every 256 samples of the timeline (wherever the blocks fall).
    auto moving = still;

    double phase = 0.0;

    for (const auto& [id, value] : everyStageOn)
    {
        for (int at = 256; at < length; at += 256)
            moving.push_back ({ hashedParameterId (id), at, 0.5 + 0.4 * std::sin (2.0 * pi * (at / (0.6 * rate) + phase)) });

        phase += 0.1;
    }

    std::mt19937 random (11);
    std::uniform_int_distribution<int> anyLength (1, 1500);
    std::vector<int> randomLengths (200);
    std::generate (randomLengths.begin(), randomLengths.end(), [&] { return anyLength (random); });

    const std::vector<std::pair<std::string, std::vector<int>>> schedules {
        { "1", { 1 } }, { "7", { 7 } }, { "500", { 500 } }, { "4096", { 4096 } }, { "random 1 to 1500", randomLengths } };

    for (const auto& [name, knobs] : { std::pair { "still", still }, { "moving", moving } })
    {
        const auto in512 = render (*factory, &host, input, { 512 }, knobs);
        ASSERT_FALSE (in512.empty());

        for (const auto& [schedule, lengths] : schedules)
        {
            const auto heard = render (*factory, &host, input, lengths, knobs);
            ASSERT_FALSE (heard.empty());
            const auto difference = largestDifferenceDb (heard, in512);
            std::printf ("knobs %-6s blocks of %-16s against 512: %s\n", name, schedule.c_str(),
                         std::isinf (difference) ? "identical to the bit" : (std::to_string (difference) + " dBFS").c_str());
            EXPECT_TRUE (std::isinf (difference)) << name << " knobs, blocks of " << schedule;
        }
    }
}

//==============================================================================
/** A knob ramped with only its own stage audible. */
struct ZipperCase
{
    const char* knob;
    std::map<std::string, double> stage;
    float level = 0.5f;   // of the 220 Hz sine
};

const std::map<std::string, double> onlyTheBands { { "glitter", 0.0 }, { "delayAmount", 0.0 }, { "reverbAmount", 0.0 } };

std::map<std::string, double> with (std::map<std::string, double> values, const std::map<std::string, double>& more)
{
    for (const auto& [id, value] : more)
        values[id] = value;

    return values;
}

TEST_F (Glides, AKnobMovedAsHostsAutomateItMakesNoSteps)
{
    const std::vector<ZipperCase> cases {
        { "amount", onlyTheBands },
        { "amount", with (onlyTheBands, { { "tone", 0.0 } }), 0.25f },
        { "amount", with (onlyTheBands, { { "tone", 0.5 } }), 0.25f },
        { "amount", with (onlyTheBands, { { "tone", 1.0 } }), 0.25f },
        { "tone", with (onlyTheBands, { { "amount", 0.8 } }) },
        { "glitter", with (onlyTheBands, { { "glitterTone", 0.3 } }) },
        { "glitterTone", with (onlyTheBands, { { "glitter", 0.5 } }) },
        { "time", with (onlyTheBands, { { "delayAmount", 0.6 }, { "decay", 0.3 } }) },
        { "delayAmount", with (onlyTheBands, { { "time", 0.2 }, { "decay", 0.3 } }) },
        { "delayTone", with (onlyTheBands, { { "delayAmount", 0.8 }, { "time", 0.2 }, { "decay", 0.3 } }) },
        { "reverbAmount", with (onlyTheBands, { { "reverbTone", 0.1 } }) },
        { "reverbTone", with (onlyTheBands, { { "reverbAmount", 0.8 } }) },
        { "decay", with (onlyTheBands, { { "delayAmount", 0.6 }, { "time", 0.2 }, { "reverbAmount", 0.6 } }) },
    };

    // Still at 0.2, then 0.2 to 0.8 in 250 ms in steps at the hosts' block starts, then still
    // at 0.8 once the echoes and the reverb have settled there.
    constexpr int rampStart = 48 * 512, rampLength = 12000, settle = 14000, window = 14000;
    constexpr int length = rampStart + rampLength + 4096 + settle + window + 512;
    std::printf ("%-13s %-6s %-12s %-12s %-12s %s\n", "knob", "blocks", "still 0.2", "moving", "still 0.8", "moving / still");

    for (const auto& zipper : cases)
    {
        for (const auto stepLength : { 512, 4096 })
        {
            auto stage = zipper.stage;
            stage[zipper.knob] = 0.2;
            const auto automation = settingsAtStart (stage) + rampInSteps (zipper.knob, rampStart, rampLength, stepLength, 0.2, 0.8);
            const auto heard = render (*factory, &host, sine (length, 220.0, zipper.level), { stepLength }, automation);
            ASSERT_FALSE (heard.empty());

            const auto movingEnd = rampStart + ((rampLength + stepLength - 1) / stepLength) * stepLength + 1024;
            const auto before = largestSecondDifference (heard, rampStart - window, rampStart);
            const auto moving = largestSecondDifference (heard, rampStart, movingEnd);
            const auto after = largestSecondDifference (heard, movingEnd + settle, movingEnd + settle + window);
            const auto ratio = moving / std::max (before, after);

            const auto tone = zipper.knob == std::string ("amount") && stage.count ("tone") != 0 ? " (tone " + std::to_string (stage["tone"]).substr (0, 4) + ")" : std::string();
            std::printf ("%-13s %-6d %-12.6f %-12.6f %-12.6f %.2f%s\n", zipper.knob, stepLength, before, moving, after, ratio, tone.c_str());
            EXPECT_LE (ratio, 1.5) << zipper.knob << " moved in blocks of " << stepLength;
        }
    }
}

/** The largest second difference of one channel from one sample to another. */
double largestSecondDifference (const std::vector<float>& channel, int from, int to)
{
    double largest = 0.0;

    for (int i = std::max (from, 2); i < std::min (to, (int) channel.size()); ++i)
        largest = std::max (largest, (double) std::abs (channel[(size_t) i] - 2.0f * channel[(size_t) i - 1] + channel[(size_t) i - 2]));

    return largest;
}

TEST_F (Glides, ScatterMovedAtAnySpeedInAnyBlocksMakesNoClick)
{
    // A 220 Hz sine through the echoes (shimmer 0.5); after half a second, scatter moves in a
    // straight line, a new value at every block. Each channel bends no more sharply while it
    // moves than 1.5 times the sharpest that any still setting it passes through gives.
    struct ScatterMove { double from, to, seconds; int block; };
    // From the slow sweep a musician automates to the whole range in a tenth of a second.
    const ScatterMove moves[] { { 0.0, 1.0, 10.0, 512 }, { 0.0, 0.2, 1.0, 512 }, { 0.2, 0.0, 1.0, 4096 }, { 1.0, 0.0, 3.0, 512 },
                                { 0.05, 0.6, 0.5, 128 }, { 0.05, 0.6, 1.0, 100 }, { 0.6, 0.05, 0.5, 512 },
                                { 0.05, 0.6, 0.25, 128 }, { 0.0, 1.0, 0.1, 512 }, { 1.0, 0.0, 0.2, 4096 } };
    constexpr int leadIn = 24000;
    const std::map<std::string, double> shimmer { { "delayAmount", 0.5 } };

    std::printf ("%-12s %-8s %-6s %-10s %-10s %s\n", "scatter", "seconds", "blocks", "channel", "moving", "/ still");

    for (const auto& move : moves)
    {
        const auto length = leadIn + (int) (move.seconds * rate) + 4800;
        const auto input = sine (length);
        const auto automation = settingsAtStart (with (shimmer, { { "time", move.from } }))
                              + rampInSteps ("time", leadIn, (int) (move.seconds * rate), move.block, move.from, move.to);
        const auto moving = render (*factory, &host, input, { move.block }, automation);
        ASSERT_FALSE (moving.empty());

        // Every still setting on the way: the parameter's grid of 0.01.
        std::array<double, 2> still {};
        const auto steps = (int) std::lround (std::abs (move.to - move.from) * 100.0);

        for (int step = 0; step <= steps; ++step)
        {
            const auto value = move.from + (move.to - move.from) * step / steps;
            const auto heard = render (*factory, &host, sine (leadIn + 24000), { move.block }, settingsAtStart (with (shimmer, { { "time", value } })));
            ASSERT_FALSE (heard.empty());

            for (size_t c = 0; c < 2; ++c)
                still[c] = std::max (still[c], largestSecondDifference (heard[c], leadIn, leadIn + 24000));
        }

        for (size_t c = 0; c < 2; ++c)
        {
            const auto bend = largestSecondDifference (moving[c], leadIn, length);
            std::printf ("%.2f to %.2f %-8.2f %-6d %-10s %-10.5f %.2f\n", move.from, move.to, move.seconds, move.block,
                         c == 0 ? "left" : "right", bend, bend / still[c]);
            EXPECT_LE (bend, 1.5 * still[c]) << move.from << " to " << move.to << " in " << move.seconds << " s, " << (c == 0 ? "left" : "right");
        }
    }
}

//==============================================================================
TEST_F (Glides, TheEchoesRingOnWhileScatterMoves)
{
    // Noise through the echoes; scatter moves from 0.1 to 0.6 in half a second, a point at every
    // 512-sample block. The echoes (what the render with them differs from the one without) are
    // as loud while it moves as in the same time before.
    constexpr int moveStart = 60 * 512, moveLength = 24000, length = moveStart + moveLength + 1024;
    const auto input = noise (length, 21, 0.3f);
    const std::map<std::string, double> echoesOnly { { "glitter", 0.0 }, { "reverbAmount", 0.0 }, { "decay", 0.5 }, { "time", 0.1 } };
    const auto scatter = rampInSteps ("time", moveStart, moveLength, 512, 0.1, 0.6);

    const auto withEchoes = render (*factory, &host, input, { 512 }, settingsAtStart (with (echoesOnly, { { "delayAmount", 1.0 } })) + scatter);
    const auto dry = render (*factory, &host, input, { 512 }, settingsAtStart (with (echoesOnly, { { "delayAmount", 0.0 } })) + scatter);
    ASSERT_FALSE (withEchoes.empty());
    ASSERT_FALSE (dry.empty());

    Signal echoes (2, std::vector<float> ((size_t) length));

    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < (size_t) length; ++i)
            echoes[c][i] = withEchoes[c][i] - dry[c][i];

    const auto still = energy (echoes, moveStart - moveLength, moveStart);
    const auto moving = energy (echoes, moveStart, moveStart + moveLength);
    const auto change = 10.0 * std::log10 (std::max (moving, 1.0e-300) / still);
    std::printf ("echo energy while scatter moves, against still: %+.2f dB\n", change);
    EXPECT_LE (std::abs (change), 3.0);
}

//==============================================================================
TEST_F (Glides, TheHostsBypassCrossfadesBothWays)
{
    // A sustained sine that the effect changes a lot (the bands at their strongest); the host's
    // bypass goes on and off again in the middle of blocks.
    constexpr int on = 24000 + 100, off = 48000 + 300, length = 72000;
    const auto input = sine (length);
    const auto automation = settingsAtStart (with (onlyTheBands, { { "amount", 1.0 } }))
                          + Automation { { bypassId, on, 1.0 }, { bypassId, off, 0.0 } };
    const auto heard = render (*factory, &host, input, { 512 }, automation);
    ASSERT_FALSE (heard.empty());

    const auto processed = largestSecondDifference (heard, 10000, 20000);
    const auto dry = largestSecondDifference (heard, 30000, 44000);
    const auto still = std::max (processed, dry);
    const auto switchingOn = largestSecondDifference (heard, on - 100, on + 3000);
    const auto switchingOff = largestSecondDifference (heard, off - 100, off + 3000);

    std::printf ("bypass: largest second difference still %.6f (effect) and %.6f (dry), switching on %.6f, off %.6f\n",
                 processed, dry, switchingOn, switchingOff);
    EXPECT_LE (switchingOn, 1.5 * still);
    EXPECT_LE (switchingOff, 1.5 * still);

    // Once the crossfade is over, the bypass is the input itself.
    for (int i = on + 3000; i < off; ++i)
        ASSERT_EQ (heard[0][(size_t) i], input[0][(size_t) i]) << i;
}

//==============================================================================
TEST_F (Glides, AutomationPointsInsideABlockAreMetWhereTheyFall)
{
    // The shimmer steps up at sample 1324, 300 samples into a 512-sample block. Heard from
    // exactly there; and the same as when the host's blocks are cut at the point.
    constexpr int point = 2 * 512 + 300, length = 8192;
    const auto input = noise (length, 33);
    const auto stage = settingsAtStart (with (onlyTheBands, { { "time", 0.0 }, { "decay", 0.5 } }));
    // Just before it, in the same cell of the stream, a point repeats the shimmer's value (as
    // hosts repeat it at the start of their blocks): it changes nothing, so it does not hold
    // the step back.
    const auto step = Automation { { hashedParameterId ("delayAmount"), point - 24, 0.0 }, { hashedParameterId ("delayAmount"), point, 1.0 } };

    const auto insideBlocks = render (*factory, &host, input, { 512 }, stage + step);
    const auto cutAtThePoint = render (*factory, &host, input, { point, 512 }, stage + step);
    const auto without = render (*factory, &host, input, { 512 }, stage);
    ASSERT_FALSE (insideBlocks.empty());

    const auto firstDifference = std::mismatch (insideBlocks[0].begin(), insideBlocks[0].end(), without[0].begin()).first
                               - insideBlocks[0].begin();
    std::printf ("a point at sample %d, 300 into its block, is heard from sample %d\n", point, (int) firstDifference);
    EXPECT_EQ (firstDifference, point);
    EXPECT_TRUE (std::isinf (largestDifferenceDb (insideBlocks, cutAtThePoint)));
}
} // namespace

namespace
{
//==============================================================================
/** Points at every sample, of all ten knobs and of the host's bypass: gathered on cells of the
    stream, and so the same in blocks of any length, to the bit. */
TEST_F (Glides, APointAtEverySampleSoundsTheSameInAnyBlocks)
{
    constexpr int length = 16384;
    const auto input = noise (length, 17);
    auto automation = settingsAtStart (everyStageOn);
    double phase = 0.0;

    for (const auto& entry : everyStageOn)
    {
        for (int at = 1; at < length; ++at)
            automation.push_back ({ hashedParameterId (entry.first), at, 0.5 + 0.4 * std::sin (2.0 * pi * (at / 3000.0 + phase)) });

        phase += 0.1;
    }

    auto bypassed = settingsAtStart (everyStageOn);

    for (int at = 1; at < length; ++at)
        bypassed.push_back ({ bypassId, at, (double) ((at / 5) % 2) });

    for (const auto& [name, points] : { std::pair { "ten knobs", automation }, { "the bypass", bypassed } })
    {
        const auto in4096 = render (*factory, &host, input, { 4096 }, points);
        ASSERT_FALSE (in4096.empty());

        for (const auto blocks : { 1, 64, 512 })
        {
            const auto heard = render (*factory, &host, input, { blocks }, points);
            ASSERT_FALSE (heard.empty());
            EXPECT_TRUE (std::isinf (largestDifferenceDb (heard, in4096))) << name << " in blocks of " << blocks;
        }
    }
}
} // namespace
