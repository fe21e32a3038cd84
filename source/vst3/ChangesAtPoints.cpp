#include "ChangesAtPoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Steinberg;

namespace lumenfold::vst3
{
void ChangesAtPoints::PointSet::add (Vst::ParamID id, Vst::ParamValue value) noexcept
{
    auto* point = const_cast<PointQueue*> (find (id));   // one of this set's own

    if (point == nullptr)
    {
        if (size == (int) points.size())
            return;

        point = &points[(size_t) size++];
        point->id = id;
    }

    point->value = value;
}

void ChangesAtPoints::PointSet::remove (Vst::ParamID id) noexcept
{
    const auto end = std::remove_if (points.begin(), points.begin() + size, [id] (const PointQueue& point) { return point.id == id; });
    size = (int) (end - points.begin());
}

const ChangesAtPoints::PointQueue* ChangesAtPoints::PointSet::find (Vst::ParamID id) const noexcept
{
    const auto found = std::find_if (points.begin(), points.begin() + size, [id] (const PointQueue& point) { return point.id == id; });
    return found != points.begin() + size ? &*found : nullptr;
}

Vst::IParameterChanges* ChangesAtPoints::takeAtOnce (Vst::IParameterChanges* changes) noexcept
{
    shown.size = 0;
    takeQueues (changes, std::numeric_limits<int32>::max());

    // Every point counts as the block's start; each parameter's last is what the framework sets.
    for (int q = 0; q < numQueues; ++q)
    {
        auto& queue = queues[(size_t) q];

        for (; queue.nextOffset < blockLength; ++queue.cursor, moveOn (queue))
        {
            shown.add (queue.id, queue.nextValue);
            given.add (queue.id, queue.nextValue);
        }

        waiting.remove (queue.id);
    }

    return shown.size > 0 ? this : nullptr;
}

bool ChangesAtPoints::start (Vst::IParameterChanges* changes, int32 numSamples) noexcept
{
    // Changes still waiting are met at a new stream's first sample.
    if (restartRequested.exchange (false))
    {
        streamPosition = 0;
        waitingUntil = 0;
        cellOfLastMeeting = -1;
    }

    takeQueues (changes, numSamples);
    return waiting.size > 0 || std::any_of (queues.begin(), queues.begin() + numQueues,
                                            [this] (const HostQueue& queue) { return queue.nextOffset < blockLength; });
}

void ChangesAtPoints::takeQueues (Vst::IParameterChanges* changes, int32 numSamples) noexcept
{
    blockLength = numSamples;
    // A host's queues beyond the most any block of this plug-in's eleven parameters can have
    // are left out.
    numQueues = changes != nullptr ? std::clamp (changes->getParameterCount(), 0, maxQueues) : 0;

    for (int32 q = 0; q < numQueues; ++q)
    {
        auto& queue = queues[(size_t) q];
        queue.queue = changes->getParameterData (q);
        queue.id = queue.queue != nullptr ? queue.queue->getParameterId() : 0;
        queue.count = queue.queue != nullptr ? queue.queue->getPointCount() : 0;
        queue.cursor = 0;
        queue.nextOffset = 0;
        moveOn (queue);
    }
}

void ChangesAtPoints::moveOn (HostQueue& queue) noexcept
{
    // A point before the one already passed, or outside the block, is taken where it can be;
    // a value that is not a number is no change at all.
    const auto earliest = queue.nextOffset;

    for (; queue.cursor < queue.count; ++queue.cursor)
    {
        int32 offset = 0;
        Vst::ParamValue value = 0.0;

        if (queue.queue->getPoint (queue.cursor, offset, value) == kResultOk && ! std::isnan (value))
        {
            queue.nextOffset = std::clamp (offset, earliest, blockLength - 1);
            queue.nextValue = std::clamp (value, 0.0, 1.0);
            return;
        }
    }

    queue.nextOffset = blockLength;
}

bool ChangesAtPoints::changes (Vst::ParamID id, Vst::ParamValue value) const noexcept
{
    const auto* last = given.find (id);
    return last == nullptr || last->value != value;
}

void ChangesAtPoints::takePointsAt (int32 offset, PointSet& into) noexcept
{
    for (int q = 0; q < numQueues; ++q)
    {
        for (auto& queue = queues[(size_t) q]; queue.nextOffset == offset; ++queue.cursor, moveOn (queue))
        {
            if (changes (queue.id, queue.nextValue) || into.find (queue.id) != nullptr)
                into.add (queue.id, queue.nextValue);
            else
                shown.add (queue.id, queue.nextValue);   // the framework takes it again; nothing moves
        }
    }
}

void ChangesAtPoints::waitForTheNextCell (int32 offset) noexcept
{
    // Only each parameter's last point in the cell can count, so the others are passed over;
    // one that comes back to the value last given leaves nothing to wait for.
    waitingUntil = (cellOf (offset) + 1) * cellLength;
    const auto cellEnd = (int32) std::min ((std::int64_t) blockLength, waitingUntil - streamPosition);

    for (int q = 0; q < numQueues; ++q)
    {
        auto& queue = queues[(size_t) q];

        if (queue.nextOffset >= cellEnd)
            continue;

        skipTo (queue, lastPointBefore (queue, cellEnd));

        for (; queue.nextOffset < cellEnd; ++queue.cursor, moveOn (queue))
        {
            if (changes (queue.id, queue.nextValue))
                waiting.add (queue.id, queue.nextValue);
            else
                waiting.remove (queue.id);
        }
    }
}

void ChangesAtPoints::addMeeting (int32 at, ScheduledChange* into, int& count) noexcept
{
    for (int i = 0; i < met.size; ++i)
    {
        const auto& point = met.points[(size_t) i];
        into[count++] = { at, point.id, (float) point.value };
        shown.add (point.id, point.value);
        given.add (point.id, point.value);
    }
}

int32 ChangesAtPoints::schedule (int32 from, int32 end, ScheduledChange* into, int capacity, int& count) noexcept
{
    shown.size = 0;
    count = 0;

    for (;;)
    {
        auto nextPoint = blockLength;

        for (int q = 0; q < numQueues; ++q)
            nextPoint = std::min (nextPoint, queues[(size_t) q].nextOffset);

        const auto waitingAt = waiting.size > 0 ? std::max ((std::int64_t) from, waitingUntil - streamPosition)
                                                : (std::int64_t) blockLength;
        const auto at = (int32) std::min ((std::int64_t) nextPoint, waitingAt);

        if (at >= end)
            return end;

        // No meeting holds more than every queue's point and every waiting one.
        if (count + numQueues + waiting.size > capacity)
            return at;

        met.size = 0;

        if (waitingAt <= nextPoint)
        {
            // The waiting changes, with whatever falls there too (against the values given
            // before them, as what falls there would be).
            for (int i = 0; i < waiting.size; ++i)
                met.add (waiting.points[(size_t) i].id, waiting.points[(size_t) i].value);

            waiting.size = 0;
            takePointsAt (at, met);

            for (int i = 0; i < met.size;)   // back to the value given: nothing to meet
                if (changes (met.points[(size_t) i].id, met.points[(size_t) i].value))
                    ++i;
                else
                    met.remove (met.points[(size_t) i].id);
        }
        else if (cellOf (at) == cellOfLastMeeting)
        {
            waitForTheNextCell (at);
            continue;
        }
        else
        {
            takePointsAt (at, met);
        }

        if (met.size > 0)
        {
            cellOfLastMeeting = cellOf (at);
            addMeeting (at - from, into, count);
        }
    }
}

int32 ChangesAtPoints::lastPointBefore (const HostQueue& queue, int32 end) const noexcept
{
    // Galloping from the cursor, the first probe where a point at every sample puts it: dense
    // automation costs a few reads a cell, not one a point. Offsets are taken in the order the
    // host should keep; a host that does not still gets some point of the cell.
    const auto offsetAt = [&] (int32 index)
    {
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        return queue.queue->getPoint (index, offset, value) == kResultOk ? offset : end;
    };

    auto low = queue.cursor;   // its point lies before end
    auto step = std::max (1, end - 1 - queue.nextOffset);

    for (;;)
    {
        const auto probe = low + step;

        if (probe < queue.count && offsetAt (probe) < end && (probe + 1 >= queue.count || offsetAt (probe + 1) >= end))
            return probe;

        if (probe >= queue.count || offsetAt (probe) >= end)
        {
            auto high = std::min (probe, queue.count);   // the first index known to lie past it

            while (high - low > 1)
            {
                const auto middle = low + (high - low) / 2;
                (offsetAt (middle) < end ? low : high) = middle;
            }

            return low;
        }

        low = probe;
        step *= 2;
    }
}

void ChangesAtPoints::skipTo (HostQueue& queue, int32 index) noexcept
{
    // Only the point at index, or the last number before it, can still count; the points
    // between the cursor and it are passed over, their offsets unread.
    for (auto candidate = index; candidate > queue.cursor; --candidate)
    {
        int32 offset = 0;
        Vst::ParamValue value = 0.0;

        if (queue.queue->getPoint (candidate, offset, value) == kResultOk && ! std::isnan (value))
        {
            queue.cursor = candidate;
            queue.nextOffset = std::clamp (offset, queue.nextOffset, blockLength - 1);
            queue.nextValue = std::clamp (value, 0.0, 1.0);
            return;
        }
    }
}

Vst::IParamValueQueue* PLUGIN_API ChangesAtPoints::getParameterData (int32 index)
{
    return index >= 0 && index < shown.size ? &shown.points[(size_t) index] : nullptr;
}

tresult PLUGIN_API ChangesAtPoints::PointQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue)
{
    if (index != 0)
        return kInvalidArgument;

    sampleOffset = 0;
    pointValue = value;
    return kResultOk;
}
} // namespace lumenfold::vst3
