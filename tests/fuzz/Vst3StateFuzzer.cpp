/*  Fuzzes the audio component's setState through the VST3 interfaces, on the built module,
    as a host restoring a project does: the framework's trailer handling and the plug-in's own
    restore both see the bytes. After every input each parameter the controller reports must be
    from 0 to 1 (the ten on the 0.01 grid), the component must process a block holding a NaN,
    an infinity and the largest float to finite output, and its saved state must restore to the
    same values. Each state is handed over on a thread with a small stack, as some hosts load
    states on; the mutator nests, repeats and cuts elements (see StructureMutator.h). */

#include "HostileStates.h"
#include "StructureMutator.h"
#include "Vst3TestHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{
using namespace Steinberg;

struct Harness
{
    Vst::HostApplication host;
    lumenfold::test::Vst3Module module { lumenfold::test::builtVst3Binary() };
    IPtr<IPluginFactory> factory = module.createFactory();
    std::unique_ptr<lumenfold::test::Vst3Instance> instance, second;
};

Harness* harness = nullptr;

[[noreturn]] void fail (const char* what, int index, double value)
{
    std::fprintf (stderr, "VST3 state fuzzer: %s (parameter %d, value %.9g)\n", what, index, value);
    std::abort();
}

std::vector<double> parameterValues (lumenfold::test::Vst3Instance& instance)
{
    std::vector<double> values;
    const auto count = instance.controller->getParameterCount();

    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info {};
        instance.controller->getParameterInfo (i, info);
        values.push_back (instance.controller->getParamNormalized (info.id));
    }

    return values;
}
} // namespace

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed);

extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return lumenfold::fuzz::mutateStructure (data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = new Harness();

    if (harness->factory == nullptr)
        fail ("the module did not load", -1, 0);

    harness->instance = std::make_unique<lumenfold::test::Vst3Instance> (*harness->factory, &harness->host);
    harness->second = std::make_unique<lumenfold::test::Vst3Instance> (*harness->factory, &harness->host);

    if (! harness->instance->isValid() || ! harness->second->isValid()
        || ! harness->instance->startProcessing (48000.0, 64))
        fail ("no instance", -1, 0);

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return -1;

    auto& instance = *harness->instance;
    const std::vector<char> state (data, data + size);

    if (! lumenfold::test::onSmallStack ([&] { instance.restoreState (state); }))
        fail ("no thread with a small stack", -1, 0);
    const auto values = parameterValues (instance);

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto value = values[i];
        const auto isBypass = i + 1 == values.size();
        const auto onGrid = std::abs (value * 100.0 - std::round (value * 100.0)) < 1.0e-3;

        if (! std::isfinite (value) || value < 0.0 || value > 1.0 || (! isBypass && ! onGrid))
            fail ("parameter out of range or off the grid", (int) i, value);
    }

    // A block with what a misbehaving plug-in before this one may hand over among good samples.
    std::vector<std::vector<float>> in (2, std::vector<float> (64, 0.5f)), out (2, std::vector<float> (64));
    in[0][5] = std::numeric_limits<float>::quiet_NaN();
    in[1][9] = std::numeric_limits<float>::infinity();
    in[1][17] = std::numeric_limits<float>::max();

    if (! instance.process (in, out, 64))
        fail ("processing failed", -1, 0);

    // With the host bypass restored on, the input passes through untouched, whatever it holds.
    const auto bypassed = ! values.empty() && values.back() >= 0.5;

    for (size_t c = 0; c < out.size(); ++c)
        for (size_t i = 0; i < out[c].size(); ++i)
            if (! std::isfinite (out[c][i]) && ! (bypassed && ! std::isfinite (in[c][i])))
                fail ("non-finite output", (int) i, out[c][i]);

    harness->second->restoreState (instance.saveState());
    const auto reread = parameterValues (*harness->second);

    for (size_t i = 0; i < values.size(); ++i)
        if (i >= reread.size() || reread[i] != values[i])
            fail ("the saved state does not restore the same value", (int) i, i < reread.size() ? reread[i] : -1.0);

    return 0;
}
