#include "ChangesAtPoints.h"

#include <algorithm>
#include <limits>

using namespace Steinberg;

namespace lumenfold::vst3
{
bool ChangesAtPoints::start (Vst::IParameterChanges* changes) noexcept
{
    host = changes;
    numShown = 0;
    numQueues = changes != nullptr ? changes->getParameterCount() : 0;

    if (numQueues <= 0 || numQueues > maxQueues)
        return false;

    cursors.fill (0);
    constexpr auto never = std::numeric_limits<int32>::max();

    for (int32 q = 0; q < numQueues; ++q)
    {
        auto* queue = host->getParameterData (q);

        if (queue == nullptr)
            continue;

        // Points come in the order of their offsets; one after the start is enough to cut.
        for (int32 p = 0, count = queue->getPointCount(); p < count; ++p)
            if (const auto offset = offsetOf (*queue, p, never); offset > 0 && offset != never)
                return true;
    }

    return false;
}

int32 ChangesAtPoints::offsetOf (Vst::IParamValueQueue& queue, int32 point, int32 end)
{
    int32 offset = 0;
    Vst::ParamValue value = 0.0;
    return queue.getPoint (point, offset, value) == kResultOk ? std::max (offset, 0) : end;
}

int32 ChangesAtPoints::pieceEnd (int32 offset, int32 end) noexcept
{
    for (int32 q = 0; q < numQueues; ++q)
    {
        auto* queue = host->getParameterData (q);

        if (queue == nullptr)
            continue;

        for (int32 p = cursors[(size_t) q], count = queue->getPointCount(); p < count; ++p)
        {
            if (const auto pointOffset = offsetOf (*queue, p, end); pointOffset > offset)
            {
                end = std::min (end, pointOffset);
                break;
            }
        }
    }

    return end;
}

Vst::IParameterChanges* ChangesAtPoints::piece (int32 end, bool lastPiece) noexcept
{
    numShown = 0;

    for (int32 q = 0; q < numQueues; ++q)
    {
        auto* queue = host->getParameterData (q);

        if (queue == nullptr)
            continue;

        auto& cursor = cursors[(size_t) q];
        bool found = false;
        auto& into = shown[(size_t) numShown];

        for (const auto count = queue->getPointCount(); cursor < count; ++cursor)
        {
            int32 pointOffset = 0;
            Vst::ParamValue value = 0.0;

            if (queue->getPoint (cursor, pointOffset, value) != kResultOk)
                continue;

            if (pointOffset >= end && ! lastPiece)
                break;

            into.value = value;
            found = true;
        }

        if (found)
        {
            into.id = queue->getParameterId();
            ++numShown;
        }
    }

    return numShown > 0 ? this : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ChangesAtPoints::getParameterData (int32 index)
{
    return index >= 0 && index < numShown ? &shown[(size_t) index] : nullptr;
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
