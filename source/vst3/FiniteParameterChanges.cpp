/*
 * Screens a block's parameter changes for points outside 0..1 and puts mended views in front of
 * the queues that hold them. filter() has to run first for each block: it stores the host's object
 * and notes which queues need a view, and getParameterCount() and getParameterData() then answer
 * from that. The views keep pointers to the host's queues and read them again on each call, so
 * they hold only while the host's queues do.
 */
#include "FiniteParameterChanges.h"

#include <algorithm>
#include <cmath>

using namespace Steinberg;

namespace lumenfold::vst3
{

Vst::IParameterChanges* FiniteParameterChanges::filter (Vst::IParameterChanges* hostChanges) noexcept
{
    // Stored before the null check, so after a block without changes the count is 0 and the
    // previous block's object is out of reach.
    host = hostChanges;
    numFiltered = 0;

    if (hostChanges == nullptr)
        return nullptr;

    const auto count = hostChanges->getParameterCount();

    for (int32 i = 0; i < count; ++i)
    {
        auto* queue = hostChanges->getParameterData (i);

        if (queue == nullptr || ! hasPointOutsideTheRange (*queue))
            continue;

        // A 65th queue in need of mending ends the scan with numFiltered at 64, which
        // getParameterData() takes as the sign that later queues must be checked when asked for.
        if (numFiltered == maxFilteredQueues)
            break;

        auto& view = filtered[(size_t) numFiltered++];
        view.hostIndex = i;
        view.show (queue);
    }

    return numFiltered == 0 ? hostChanges : this;
}

bool FiniteParameterChanges::hasPointOutsideTheRange (Vst::IParamValueQueue& queue)
{
    const auto numPoints = queue.getPointCount();

    for (int32 p = 0; p < numPoints; ++p)
    {
        int32 offset = 0;
        Vst::ParamValue value = 0.0;

        // The negated form catches NaN too, since comparisons with NaN are false; testing value <
        // 0.0 || value > 1.0 would let it through.
        if (queue.getPoint (p, offset, value) == kResultTrue && ! (value >= 0.0 && value <= 1.0))
            return true;
    }

    return false;
}

int32 PLUGIN_API FiniteParameterChanges::getParameterCount()
{
    return host != nullptr ? host->getParameterCount() : 0;
}

Vst::IParamValueQueue* PLUGIN_API FiniteParameterChanges::getParameterData (int32 index)
{
    if (host == nullptr)
        return nullptr;

    // Views answer under the host's own index, so the count and the order of queues stay as the
    // host gave them.
    for (int i = 0; i < numFiltered; ++i)
        if (filtered[(size_t) i].hostIndex == index)
            return &filtered[(size_t) i];

    auto* queue = host->getParameterData (index);

    // Only queues past the filtered ones can still need mending here.
    if (queue != nullptr && numFiltered == maxFilteredQueues && hasPointOutsideTheRange (*queue))
    {
        emptyQueue.show (nullptr);
        return &emptyQueue;
    }

    return queue;
}

void FiniteParameterChanges::FiniteQueue::show (Vst::IParamValueQueue* queueToShow) noexcept
{
    queue = queueToShow;
    numFinitePoints = 0;

    if (queue == nullptr)
        return;

    const auto numPoints = queue->getPointCount();

    for (int32 p = 0; p < numPoints; ++p)
    {
        int32 offset = 0;
        Vst::ParamValue value = 0.0;

        // An infinity counts, as getPoint() can clamp it to 0 or 1. This test has to match the one
        // in getPoint(), or the count would promise points that cannot be fetched.
        if (queue->getPoint (p, offset, value) == kResultTrue && ! std::isnan (value))
            ++numFinitePoints;
    }
}

Vst::ParamID PLUGIN_API FiniteParameterChanges::FiniteQueue::getParameterId()
{
    return queue != nullptr ? queue->getParameterId() : Vst::kNoParamId;
}

tresult PLUGIN_API FiniteParameterChanges::FiniteQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (queue == nullptr || index < 0 || index >= numFinitePoints)
        return kResultFalse;

    // The index-th point among the finite ones.
    const auto numPoints = queue->getPointCount();

    for (int32 p = 0, finiteSeen = 0; p < numPoints; ++p)
    {
        int32 offset = 0;
        Vst::ParamValue pointValue = 0.0;

        if (queue->getPoint (p, offset, pointValue) != kResultTrue || std::isnan (pointValue))
            continue;

        // With points 0.2, NaN and 1.5, index 1 passes over 0.2, skips the NaN without counting it
        // and lands on 1.5, handed out as 1.0.
        if (finiteSeen++ == index)
        {
            sampleOffset = offset;
            value = std::clamp (pointValue, 0.0, 1.0);
            return kResultTrue;
        }
    }

    return kResultFalse;
}
} // namespace lumenfold::vst3
