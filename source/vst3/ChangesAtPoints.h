#pragma once

#include "ReadOnlyParameterChanges.h"
#include "plugin/ScheduledChanges.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace lumenfold::vst3
{
/** A block's parameter changes, met close to where they fall, on the audio thread; allocates
    nothing.

    A point that only repeats the value its parameter was last given (hosts repeat the current
    value at the start of every block) changes nothing: the framework is shown it, and it is
    not met. The changes are met on cells of 128 samples of the stream (eight steps of the
    engine's control grid), counted from activation: the first change in a cell is met where
    it falls; changes that fall after it in the same cell wait for the start of the next cell,
    where they are met together with any that fall there, each parameter's last value counting.
    So a block of n samples holds at most n / 128 + 1 meetings however many points the host
    sends (the engine, which runs from one meeting to the next, then costs about what it costs
    while every knob glides), a lone change, or one per block, is met exactly where it falls,
    and none is met more than 127 samples late; the blocks the host cuts the stream into change
    nothing. Values that are not numbers are left out, the others held to 0..1.

    The meetings go to the processor as scheduled changes; the framework, which applies each
    parameter's last value at the start of a block, is shown this object: for each section of
    the block, each parameter's last value met or repeated in it, at offset 0. */
class ChangesAtPoints final : public ReadOnlyParameterChanges
{
public:
    static constexpr int cellLength = 128;

    /** The stream starts again (the host activated the processor), from the next block on;
        safe on any thread. */
    void restart() noexcept { restartRequested.store (true); }

    /** A block without samples, in which a host only sets values: what the framework is to be
        shown, every parameter's last value at once. Changes still waiting for a parameter it
        sets are dropped, as older. */
    Steinberg::Vst::IParameterChanges* takeAtOnce (Steinberg::Vst::IParameterChanges* changes) noexcept;

    /** Takes on a block of numSamples (> 0) and its changes: false when it holds no point and
        none is waiting, so the block has nothing to meet or show. */
    bool start (Steinberg::Vst::IParameterChanges* changes, Steinberg::int32 numSamples) noexcept;

    /** The section of the block from offset `from` to `end`: its meetings, as changes at
        offsets counted from `from`, as many as fit into `into`; this object then shows the
        framework the section's values. Returns where the section ends: at `end`, or before the
        first meeting that did not fit. */
    Steinberg::int32 schedule (Steinberg::int32 from, Steinberg::int32 end, ScheduledChange* into, int capacity, int& count) noexcept;

    /** Whether the last section scheduled has values to show the framework. */
    bool showsValues() const noexcept { return shown.size > 0; }

    /** The block is over: the stream moves on by its length. */
    void finish (Steinberg::int32 numSamples) noexcept { streamPosition += numSamples; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return shown.size; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;

private:
    /** One parameter's value at the start of a piece. */
    class PointQueue final : public ReadOnlyParamValueQueue
    {
    public:
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& pointValue) override;
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0.0;
    };

    /** Each parameter's last value among a set of points. */
    struct PointSet
    {
        void add (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) noexcept;
        void remove (Steinberg::Vst::ParamID id) noexcept;
        const PointQueue* find (Steinberg::Vst::ParamID id) const noexcept;
        std::array<PointQueue, 64> points;
        int size = 0;
    };

    /** A host's queue, read from its cursor on: its points' offsets held inside the block and
        in order, whatever the host wrote. */
    struct HostQueue
    {
        Steinberg::Vst::IParamValueQueue* queue = nullptr;
        Steinberg::Vst::ParamID id = 0;
        Steinberg::int32 cursor = 0, count = 0;
        Steinberg::int32 nextOffset = 0;   // of the point at the cursor; the block's length past the last
        Steinberg::Vst::ParamValue nextValue = 0.0;
    };

    /** Takes on the host's queues for a block of numSamples. */
    void takeQueues (Steinberg::Vst::IParameterChanges* changes, Steinberg::int32 numSamples) noexcept;
    void moveOn (HostQueue& queue) noexcept;
    /** The index of the queue's last point before the offset end (its point at the cursor lies before it). */
    Steinberg::int32 lastPointBefore (const HostQueue& queue, Steinberg::int32 end) const noexcept;
    /** Moves the cursor on to the point at index, or to the last finite one before it. */
    void skipTo (HostQueue& queue, Steinberg::int32 index) noexcept;
    /** Whether a value changes what its parameter was last given. */
    bool changes (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) const noexcept;
    /** The points of every queue at this offset: changes into `into`, repeats shown. */
    void takePointsAt (Steinberg::int32 offset, PointSet& into) noexcept;
    /** Every point up to the end of the cell of a point at `offset`, the last of each parameter, waits for the next cell. */
    void waitForTheNextCell (Steinberg::int32 offset) noexcept;
    /** Appends a meeting to the schedule and to what the framework is shown. */
    void addMeeting (Steinberg::int32 at, ScheduledChange* into, int& count) noexcept;
    std::int64_t cellOf (Steinberg::int32 offset) const noexcept { return (streamPosition + offset) / cellLength; }

    static constexpr int maxQueues = 64;   // far more than this plug-in's parameters

    std::array<HostQueue, maxQueues> queues {};
    int numQueues = 0;
    Steinberg::int32 blockLength = 0;

    PointSet met, waiting, shown;
    PointSet given;   // each parameter's value as last met, or shown at once
    std::int64_t streamPosition = 0, waitingUntil = 0, cellOfLastMeeting = -1;
    std::atomic<bool> restartRequested { false };
};
} // namespace lumenfold::vst3
