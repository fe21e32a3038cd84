/*  Fuzzes the processor's state restore with arbitrary bytes. Besides "no crash" (the
    sanitizers watch for that) it checks after every input:
    - every parameter holds a value from 0 to 1 on the 0.01 grid;
    - a state that is refused (not the framework's binary XML, or another root) changes nothing,
      and a parameter the accepted state does not name keeps its value;
    - what the processor saves afterwards restores to exactly the same values elsewhere.
    Each input is restored on a thread with a small stack, as some hosts load states on; the
    mutator nests, repeats and cuts elements (see StructureMutator.h). */

#include "plugin/PluginProcessor.h"
#include "plugin/Parameters.h"
#include "HostileStates.h"
#include "state/SavedStateReader.h"
#include "StructureMutator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
using Values = std::array<float, lumenfold::parameterTable.size()>;

struct Harness
{
    juce::ScopedJuceInitialiser_GUI framework;
    OrvanelAudioProcessor processor, second;
};

Harness* harness = nullptr;

Values valuesOf (OrvanelAudioProcessor& processor)
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = processor.valueTreeState.getParameter (lumenfold::parameterTable[i].id)->getValue();
    return values;
}

void setValues (OrvanelAudioProcessor& processor, const Values& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        processor.valueTreeState.getParameter (lumenfold::parameterTable[i].id)->setValueNotifyingHost (values[i]);
}

/** A starting point that differs from the defaults and from input to input. */
Values startingValues (const uint8_t* data, size_t size)
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float) ((size > i ? data[size - 1 - i] : 37u * i) % 101u) / 100.0f;
    return values;
}

[[noreturn]] void fail (const char* what, size_t index, float value)
{
    std::fprintf (stderr, "state fuzzer: %s (parameter %s, value %.9g)\n", what,
                  index < lumenfold::parameterTable.size() ? lumenfold::parameterTable[index].id : "-", (double) value);
    std::abort();
}

bool isOnGrid (float value)
{
    return std::isfinite (value) && value >= 0.0f && value <= 1.0f
        && std::abs (value * 100.0f - std::round (value * 100.0f)) < 1.0e-3f;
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return -1;

    auto& processor = harness->processor;
    setValues (processor, startingValues (data, size));
    const auto before = valuesOf (processor);

    juce::String refusal;

    if (! lumenfold::test::onSmallStack ([&] { refusal = processor.restoreState (data, size); }))
        fail ("no thread with a small stack", 0, 0);

    const auto after = valuesOf (processor);

    for (size_t i = 0; i < after.size(); ++i)
        if (! isOnGrid (after[i]))
            fail ("value off the grid or out of range", i, after[i]);

    // What the processor takes is what the reader takes, and a refusal says why.
    const auto reading = lumenfold::readSavedState (data, size);
    const auto accepted = reading.xml != nullptr;

    if (accepted == refusal.isNotEmpty())
        fail (accepted ? "an accepted state was reported as refused" : "a refused state was reported as restored", 0, 0);

    const auto restored = accepted ? juce::ValueTree::fromXml (*reading.xml) : juce::ValueTree();

    for (size_t i = 0; i < after.size(); ++i)
    {
        const auto named = restored.isValid() && restored.getChildWithProperty ("id", lumenfold::parameterTable[i].id).isValid();

        if (! named && after[i] != before[i])
            fail (accepted ? "a parameter the state does not name changed" : "a refused state changed a parameter", i, after[i]);
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    setValues (harness->second, startingValues (data, size / 2));
    harness->second.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto reread = valuesOf (harness->second);

    for (size_t i = 0; i < after.size(); ++i)
        if (reread[i] != after[i])
            fail ("the state saved after a restore does not restore the same values", i, reread[i]);

    return 0;
}
