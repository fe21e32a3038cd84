/*  Throughput of the engine against the plain reference model, and the cost of one parameter
    reaction. Stereo, every stage active (all ten parameters at 0.5); the engine and the model at
    44.1, 48 and 96 kHz, the rest at 48 kHz. */

#include "plugin/Parameters.h"
#include "engine/Engine.h"
#include "reference/ReferenceEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>
#include <iostream>
#include <map>

namespace
{
constexpr double sampleRate = 48000.0;

using lumenfold::Engine;
using lumenfold::EngineParameters;

EngineParameters allAt (float value)
{
    EngineParameters parameters;

    for (const auto& definition : lumenfold::parameterTable)
        parameters.*(definition.setting) = value;

    return parameters;
}

void process (Engine& engine, juce::AudioBuffer<float>& block)
{
    engine.process (block.getWritePointer (0), block.getWritePointer (1), block.getNumSamples());
}

juce::AudioBuffer<float> noiseBlock (int numSamples, int seed)
{
    juce::AudioBuffer<float> block (2, numSamples);
    juce::Random random (seed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, random.nextFloat() - 0.5f);

    return block;
}

void setRealTimeFactor (benchmark::State& state, int blockSize, double rate = sampleRate)
{
    // Seconds of audio per second of CPU time.
    state.counters["realtime_factor"] = benchmark::Counter (blockSize / rate, benchmark::Counter::kIsIterationInvariantRate);
}

/** The block size and the sample rate a benchmark of the engine or the model runs at. */
std::pair<int, double> blockAndRate (const benchmark::State& state)
{
    return { (int) state.range (0), (double) state.range (1) };
}

void engine (benchmark::State& state)
{
    const auto [blockSize, rate] = blockAndRate (state);
    Engine engine (allAt (0.5f));
    engine.prepare (rate, blockSize, 2);

    const auto input = noiseBlock (blockSize, 1);
    auto block = input;

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        process (engine, block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    setRealTimeFactor (state, blockSize, rate);
}

void reference (benchmark::State& state)
{
    const auto [blockSize, rate] = blockAndRate (state);
    lumenfold::test::ReferenceEngine model (allAt (0.5f));
    model.prepareToPlay (rate, blockSize, 2);

    const auto input = noiseBlock (blockSize, 1);
    auto block = input;

    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        model.processBlock (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    setRealTimeFactor (state, blockSize, rate);
}

void parameterReaction (benchmark::State& state)
{
    Engine engine (allAt (0.5f));
    engine.prepare (sampleRate, 64, 2);
    auto parameters = engine.getParameters();

    // New filter designs for every stage, the echoes emptied, the reverb's room set.
    for (auto _ : state)
    {
        parameters.tone = parameters.tone == 0.3f ? 0.7f : 0.3f;
        engine.setParameters (parameters);
    }
}

// Repeated and interleaved, and summarised by medians: on a shared machine a burst of load then
// falls on a few runs of every benchmark rather than on all runs of one.
BENCHMARK (engine)->ArgsProduct ({ { 512, 64 }, { 44100, 48000, 96000 } })->Unit (benchmark::kMicrosecond)->MinTime (0.5)->Repetitions (7);
BENCHMARK (reference)->ArgsProduct ({ { 512, 64 }, { 44100, 48000, 96000 } })->Unit (benchmark::kMicrosecond)->MinTime (0.5)->Repetitions (7);
BENCHMARK (parameterReaction)->Unit (benchmark::kMicrosecond)->MinTime (0.5)->Repetitions (7);

/** Keeps the console output and remembers each run's real-time factor and time. */
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
        {
            if (run.aggregate_name != "median")
                continue;

            const auto name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (auto it = run.counters.find ("realtime_factor"); it != run.counters.end())
                realTimeFactors[name] = it->second.value;
            cpuMicroseconds[name] = run.GetAdjustedCPUTime();
        }
    }

    std::map<std::string, double> realTimeFactors, cpuMicroseconds;
};

/** How silence costs once the input has stopped: for a decay setting (every other parameter at
    0.5), how long after two seconds of noise the engine comes to rest (its output exact zeros:
    every stage, the reverb included, has let go of its ring), and what a 512-sample block costs
    then, against a block of noise. */
struct SilenceCost
{
    double secondsUntilRest = -1.0, activeMicroseconds = 0.0, restingMicroseconds = 0.0;
};

SilenceCost measureSilence (float decay)
{
    constexpr int blockSize = 512, blocksPerGroup = 47;   // about half a second
    constexpr double longestWait = 600.0;

    auto parameters = allAt (0.5f);
    parameters.decay = decay;
    Engine engine (parameters);
    engine.prepare (sampleRate, blockSize, 2);

    const auto noise = noiseBlock (blockSize, 7);
    juce::AudioBuffer<float> block (2, blockSize);

    // The median over groups of blocks, each either noise or silence, in microseconds per block.
    auto medianCost = [&] (bool silent)
    {
        std::vector<double> groups;

        for (int group = 0; group < 9; ++group)
        {
            const auto start = std::chrono::steady_clock::now();

            for (int i = 0; i < blocksPerGroup; ++i)
            {
                if (silent)
                    block.clear();
                else
                    block.makeCopyOf (noise, true);

                process (engine, block);
            }

            groups.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count() / blocksPerGroup);
        }

        std::nth_element (groups.begin(), groups.begin() + 4, groups.end());
        return groups[4];
    };

    SilenceCost cost;
    cost.activeMicroseconds = medianCost (false);   // about four seconds of noise

    for (int silentBlocks = 0; silentBlocks * blockSize < longestWait * sampleRate; ++silentBlocks)
    {
        block.clear();
        process (engine, block);

        if (block.getMagnitude (0, blockSize) == 0.0f)
        {
            cost.secondsUntilRest = silentBlocks * blockSize / sampleRate;
            break;
        }
    }

    cost.restingMicroseconds = medianCost (true);
    return cost;
}

/** The engine and the reference model must agree to the bit on the benchmarked material. */
bool outputsIdentical (int blockSize)
{
    Engine engine (allAt (0.5f));
    lumenfold::test::ReferenceEngine model (allAt (0.5f));
    engine.prepare (sampleRate, blockSize, 2);
    model.prepareToPlay (sampleRate, blockSize, 2);

    for (int block = 0; block < (int) (2 * sampleRate) / blockSize; ++block)
    {
        auto a = noiseBlock (blockSize, block);
        auto b = a;
        process (engine, a);
        model.processBlock (b);

        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) blockSize) != 0)
                return false;
    }

    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Interleaving is on unless the command line says otherwise.
    std::vector<char*> arguments (argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert (arguments.begin() + 1, interleave.data());
    auto numArguments = (int) arguments.size();

    benchmark::Initialize (&numArguments, arguments.data());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    std::cout << "\nSummary: medians of 7 interleaved runs (stereo, all parameters at 0.5)\n";

    for (int rate : { 44100, 48000, 96000 })
    {
        for (int blockSize : { 512, 64 })
        {
            const auto suffix = "/" + std::to_string (blockSize) + "/" + std::to_string (rate);
            const auto engineFactor = reporter.realTimeFactors["engine" + suffix];
            const auto referenceFactor = reporter.realTimeFactors["reference" + suffix];

            if (engineFactor > 0.0 && referenceFactor > 0.0)
                std::printf ("  %5.1f kHz, blocks of %3d: engine %6.2f us per block (%7.1fx real time), reference %6.1fx, "
                             "engine/reference %.2fx%s\n",
                             rate / 1000.0, blockSize, reporter.cpuMicroseconds["engine" + suffix], engineFactor,
                             referenceFactor, engineFactor / referenceFactor,
                             rate == 48000 ? (outputsIdentical (blockSize) ? ", bit-identical: yes" : ", bit-identical: NO") : "");
        }
    }

    const auto reaction = reporter.cpuMicroseconds["parameterReaction"];
    if (reaction > 0.0)
        std::printf ("  parameter reaction: %.2f us, %.2f %% of a 64-sample block at 48 kHz\n",
                     reaction, 100.0 * reaction / (64.0 / sampleRate * 1.0e6));

    {
        // An instance on a track that has been silent since it was prepared rests entirely.
        Engine engine (allAt (0.5f));
        engine.prepare (sampleRate, 512, 2);
        juce::AudioBuffer<float> silence (2, 512);
        constexpr int blocks = 20000;
        const auto start = std::chrono::steady_clock::now();

        for (int block = 0; block < blocks; ++block)
        {
            silence.clear();
            process (engine, silence);
        }

        std::printf ("  silence that has never heard sound: %.2f us per 512-sample block\n",
                     std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count() / blocks);
    }

    for (auto decay : { 0.0f, 0.25f, 1.0f })
    {
        const auto cost = measureSilence (decay);

        if (cost.secondsUntilRest < 0.0)
            std::printf ("  silence at decay %.2f: NOT at rest within 600 s of silence\n", (double) decay);
        else
            std::printf ("  silence at decay %.2f: at rest %.1f s after the input stops; then a 512-sample block costs"
                         " %.2f us, %.1f %% of a block of noise (%.1f us)\n",
                         (double) decay, cost.secondsUntilRest, cost.restingMicroseconds,
                         100.0 * cost.restingMicroseconds / cost.activeMicroseconds, cost.activeMicroseconds);
    }

    benchmark::Shutdown();
    return 0;
}
