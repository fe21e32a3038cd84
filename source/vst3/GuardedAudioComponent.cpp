/*
 * Passes the host's calls on to the framework's component, checking or reshaping what could upset
 * it. wrap() gathers the interfaces that the other methods rely on being present.
 * setupProcessing() records the announced block size, and process() later uses it to choose
 * between one direct call and processInSections(), which walks the block in pieces and merges the
 * output silence flags. changesAtPoints carries the block's parameter changes through that path,
 * from start() through schedule() to finish(). State takes a separate path, through a checked copy
 * in memory.
 */
#include "GuardedAudioComponent.h"

#include "ComQuery.h"
#include "HostState.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace Steinberg;

namespace lumenfold::vst3
{

// Ownership of frameworkComponent moves to the wrapper before the interfaces are checked. When one
// is missing, letting go of the wrapper also gives up the references gathered so far, so the
// caller must not release the component again after a nullptr.
GuardedAudioComponent* GuardedAudioComponent::wrap (Vst::IComponent* frameworkComponent)
{
    if (frameworkComponent == nullptr)
        return nullptr;

    auto* guarded = new GuardedAudioComponent();
    guarded->component = frameworkComponent;
    guarded->processor = query<Vst::IAudioProcessor> (frameworkComponent);
    guarded->units = query<Vst::IUnitInfo> (frameworkComponent);
    guarded->connection = query<Vst::IConnectionPoint> (frameworkComponent);
    guarded->contextRequirements = query<Vst::IProcessContextRequirements> (frameworkComponent);
    // COM requires an object to answer a query for FUnknown with the same pointer each time, so
    // this pointer identifies the component when queryInterface() compares objects.
    guarded->frameworkIdentity = query<FUnknown> (frameworkComponent);

    // The processor's own receiver of the changes met inside a block: not a COM object, so
    // asked for directly and never counted.
    void* receiver = nullptr;
    if (frameworkComponent->queryInterface (ScheduledChanges::interfaceId, &receiver) == kResultOk)
        guarded->scheduled = static_cast<ScheduledChanges*> (receiver);

    if (guarded->processor == nullptr || guarded->units == nullptr || guarded->connection == nullptr
        || guarded->contextRequirements == nullptr || guarded->frameworkIdentity == nullptr || guarded->scheduled == nullptr)
    {
        guarded->release();
        return nullptr;
    }

    return guarded;
}

GuardedAudioComponent::~GuardedAudioComponent()
{
    // The list reverses the order in which wrap() gathered the references, and scheduled is absent
    // because it holds none.
    releaseAll ({ frameworkIdentity, contextRequirements, connection, units, processor, component });
}

tresult PLUGIN_API GuardedAudioComponent::queryInterface (const TUID requestedIid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // The processor's receiver is this layer's alone.
    if (std::memcmp (requestedIid, ScheduledChanges::interfaceId, sizeof (TUID)) == 0)
    {
        *obj = nullptr;
        // Passed on to the component, this query would succeed with a pointer that is no FUnknown,
        // and the code below would cast it to one and call through it.
        return kNoInterface;
    }

    if (answerAsOneOf<Vst::IComponent, Vst::IAudioProcessor, Vst::IUnitInfo, Vst::IConnectionPoint,
                      Vst::IProcessContextRequirements> (*this, requestedIid, obj))
        return kResultOk;

    // Other objects the framework's component hands out (its processor for the edit
    // controller, for one) are passed on; another face of the component itself is not.
    *obj = nullptr;
    void* found = nullptr;

    if (component->queryInterface (requestedIid, &found) != kResultOk || found == nullptr)
        return kNoInterface;

    auto* object = static_cast<FUnknown*> (found);
    auto* identity = query<FUnknown> (object);
    const auto isFrameworkComponent = identity == frameworkIdentity;

    // Only the pointer's value was needed for the comparison, so the reference that came with it
    // goes back at once.
    if (identity != nullptr)
        identity->release();

    if (isFrameworkComponent)
    {
        // The query added a reference that the caller will not receive. On the path below, that
        // same reference passes to the caller.
        object->release();
        return kNoInterface;
    }

    *obj = found;
    return kResultOk;
}

tresult PLUGIN_API GuardedAudioComponent::setupProcessing (Vst::ProcessSetup& setup)
{
    return answerWithoutThrowing (kInternalError, [&]
    {
        const auto result = processor->setupProcessing (setup);

        // A refused setup leaves the earlier size in force. Relaxed order is enough because the
        // number stands alone and no other data is published with it.
        if (result == kResultOk)
            announcedBlockSize.store (setup.maxSamplesPerBlock, std::memory_order_relaxed);

        return result;
    });
}

tresult PLUGIN_API GuardedAudioComponent::process (Vst::ProcessData& data)
{
    // The changes pointer in the host's own structure is replaced during processing. It is put
    // back after answerWithoutThrowing(), so the host finds it unchanged even when the processing
    // threw.
    const auto hostChanges = data.inputParameterChanges;
    const auto result = answerWithoutThrowing (kInternalError, [&] { return processChecked (data); });
    data.inputParameterChanges = hostChanges;
    return result;
}

tresult GuardedAudioComponent::processChecked (Vst::ProcessData& data)
{
    // Without samples there is no position at which to meet a point, so the changes are taken in
    // one go and the block is never cut.
    if (data.numSamples <= 0)
    {
        data.inputParameterChanges = changesAtPoints.takeAtOnce (data.inputParameterChanges);
        return processor->process (data);
    }

    const auto announced = announcedBlockSize.load (std::memory_order_relaxed);
    const auto hasPoints = changesAtPoints.start (data.inputParameterChanges, data.numSamples);
    data.inputParameterChanges = nullptr;   // what the framework gets is worked out here

    // Until a setup has succeeded, announced is 0 and sets no limit. With 512 announced, a block
    // of 512 without points goes straight through, while one of 1200, or any block with points, is
    // cut into sections.
    const auto result = ! hasPoints && (announced <= 0 || data.numSamples <= announced)
                            ? processor->process (data)
                            : processInSections (data, announced > 0 ? announced : data.numSamples, hasPoints);
    changesAtPoints.finish (data.numSamples);
    return result;
}

namespace
{
/** The buses of a block, seen from a sample position on: the same channels, pointers moved on. */
template <size_t maxChannels>
Vst::AudioBusBuffers* busesFrom (const Vst::AudioBusBuffers* buses, int32 count, int32 offset, bool doubles,
                                 Vst::AudioBusBuffers* into, std::array<void*, maxChannels>* channelsInto)
{
    if (buses == nullptr || count == 0)
        return nullptr;

    for (int32 b = 0; b < count; ++b)
    {
        into[b] = buses[b];
        // Outputs start with no channel marked silent, so a flag seen afterwards comes from this
        // section. The caller sets the input flags again.
        into[b].silenceFlags = 0;

        // A bus without buffers (an inactive one) stays without.
        if (doubles ? buses[b].channelBuffers64 == nullptr : buses[b].channelBuffers32 == nullptr)
            continue;

        auto* channels = channelsInto[b].data();

        for (int32 c = 0; c < buses[b].numChannels; ++c)
        {
            // A null channel has to stay null, since adding the offset would turn it into a
            // pointer that looks usable. Storing void* lets one array serve both sample sizes.
            if (doubles)
                channels[c] = buses[b].channelBuffers64[c] != nullptr ? (void*) (buses[b].channelBuffers64[c] + offset) : nullptr;
            else
                channels[c] = buses[b].channelBuffers32[c] != nullptr ? (void*) (buses[b].channelBuffers32[c] + offset) : nullptr;
        }

        if (doubles)
            into[b].channelBuffers64 = reinterpret_cast<Vst::Sample64**> (channels);
        else
            into[b].channelBuffers32 = reinterpret_cast<Vst::Sample32**> (channels);
    }

    return into;
}

// busesFrom() writes into fixed arrays without checking, so counts beyond their room must be
// turned away first. A null bus list is accepted only with a count of 0.
bool fits (const Vst::AudioBusBuffers* buses, int32 count, int maxBuses, int maxChannels)
{
    if (count < 0 || count > maxBuses || (count > 0 && buses == nullptr))
        return false;

    for (int32 b = 0; b < count; ++b)
        if (buses[b].numChannels < 0 || buses[b].numChannels > maxChannels)
            return false;

    return true;
}
} // namespace

tresult GuardedAudioComponent::processInSections (Vst::ProcessData& data, int32 sectionLength, bool hasPoints)
{
    // Checked before the first section, so a refused block has not been processed in part.
    if (! fits (data.inputs, data.numInputs, maxBuses, maxChannels) || ! fits (data.outputs, data.numOutputs, maxBuses, maxChannels))
        return kInvalidArgument;

    const auto doubles = data.symbolicSampleSize == Vst::kSample64;
    // Fields not set below stay the host's. The changes pointer was already cleared by
    // processChecked(), so a section carries none unless hasPoints supplies them.
    auto section = data;
    Vst::ProcessContext context {};

    if (data.processContext != nullptr)
    {
        // The positions are moved on for each section in a copy, which leaves the host's context
        // as it was.
        context = *data.processContext;
        section.processContext = &context;
    }

    std::array<uint64, maxBuses> silentEverywhere {};
    // All bits set is the neutral start for the AND below: sections reporting 3 and then 1 leave
    // 1, the one channel silent throughout.
    silentEverywhere.fill (~(uint64) 0);

    // Each section starts where the last one ended. With 1200 samples and a length of 512 the
    // sections are 0 to 512, 512 to 1024 and 1024 to 1200. schedule() may bring an end forward,
    // but it must stay past offset or the loop would not advance.
    for (int32 offset = 0, end = 0; offset < data.numSamples; offset = end)
    {
        end = std::min (data.numSamples, offset + sectionLength);
        int numScheduled = 0;

        // The processor meets the section's points where they are due; the framework, which
        // applies each parameter's last value at the start of a block, is shown those last
        // values. Any events go with the first section.
        if (hasPoints)
        {
            end = changesAtPoints.schedule (offset, end, scheduleStorage.data(), (int) scheduleStorage.size(), numScheduled);
            section.inputParameterChanges = changesAtPoints.showsValues() ? &changesAtPoints : nullptr;
        }

        section.numSamples = end - offset;
        section.inputs = busesFrom (data.inputs, data.numInputs, offset, doubles,
                                    sectionInputs.buses.data(), sectionInputs.channels.data());
        section.outputs = busesFrom (data.outputs, data.numOutputs, offset, doubles,
                                     sectionOutputs.buses.data(), sectionOutputs.channels.data());

        // A channel silent for the whole block is silent in any part of it, so the host's input
        // flags hold for the section too.
        for (int32 b = 0; b < data.numInputs; ++b)
            sectionInputs.buses[(size_t) b].silenceFlags = data.inputs[b].silenceFlags;

        // Given to later sections as well, the same events would be delivered again.
        if (offset > 0)
            section.inputEvents = nullptr;

        if (data.processContext != nullptr)
        {
            // Counted from the block's start rather than added up: a block at 48000 has its
            // section at offset 512 start at 48512.
            context.projectTimeSamples = data.processContext->projectTimeSamples + offset;
            context.continousTimeSamples = data.processContext->continousTimeSamples + offset;
        }

        // The lambda ends the life of handed with this one call, even on a throw, so it is gone
        // before scheduleStorage is filled for the next section.
        const auto result = [&]
        {
            const ScheduledChanges::Handed handed (*scheduled, scheduleStorage.data(), numScheduled);
            return processor->process (section);
        }();

        if (result != kResultOk)
            return result;

        for (int32 b = 0; b < data.numOutputs; ++b)
            silentEverywhere[(size_t) b] &= sectionOutputs.buses[(size_t) b].silenceFlags;
    }

    // The processor wrote its flags into the section's bus copies, so the merged result has to be
    // carried over to the host's buses.
    for (int32 b = 0; b < data.numOutputs; ++b)
        data.outputs[b].silenceFlags = silentEverywhere[(size_t) b];

    return kResultOk;
}

tresult PLUGIN_API GuardedAudioComponent::setState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    return answerWithoutThrowing (kInternalError, [&] { return setCheckedState (*state); });
}

tresult GuardedAudioComponent::setCheckedState (IBStream& state)
{
    const auto bytes = readStateFromHost (state);

    if (! bytes.has_value())
        return kResultFalse;

    // The stream reads straight from bytes without copying or owning them, so bytes must outlive
    // it. The const_cast is there because the constructor takes writable memory.
    const auto checked = owned (new MemoryStream (const_cast<std::uint8_t*> (bytes->data()), (TSize) bytes->size()));
    return component->setState (checked);
}
} // namespace lumenfold::vst3
