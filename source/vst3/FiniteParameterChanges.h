#pragma once

#include "ReadOnlyParameterChanges.h"

#include <array>

namespace lumenfold::vst3
{
/** A block's parameter changes as the host sent them, less the points whose value is not a
    number and with the others held to 0..1. The framework passes a point's value on to the
    edit controller and back to the host as it came, so a NaN or an infinity would be reported
    as the parameter's value; without the point, the change simply does not happen. Queues whose
    points are all in range are handed on as the host made them, and a block without any others
    costs one look at every point and nothing else. Lives as long as its owner, is used on the
    audio thread only and allocates nothing. */
class FiniteParameterChanges final : public ReadOnlyParameterChanges
{
public:
    /** What to hand the framework for this block: the host's own changes, or this object
        standing in front of them. */
    Steinberg::Vst::IParameterChanges* filter (Steinberg::Vst::IParameterChanges* hostChanges) noexcept;

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;

private:
    /** One host queue, showing only its points that are numbers, held to the range. */
    class FiniteQueue final : public ReadOnlyParamValueQueue
    {
    public:
        void show (Steinberg::Vst::IParamValueQueue* queue) noexcept;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
        Steinberg::int32 PLUGIN_API getPointCount() override { return numFinitePoints; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& value) override;
        Steinberg::int32 hostIndex = -1;

    private:
        Steinberg::Vst::IParamValueQueue* queue = nullptr;
        Steinberg::int32 numFinitePoints = 0;
    };

    static bool hasPointOutsideTheRange (Steinberg::Vst::IParamValueQueue& queue);

    // Far more queues than a block of this plug-in's eleven parameters can hold; a queue beyond
    // them that needs mending is shown without any points.
    static constexpr int maxFilteredQueues = 64;

    Steinberg::Vst::IParameterChanges* host = nullptr;
    std::array<FiniteQueue, maxFilteredQueues> filtered;
    int numFiltered = 0;
    FiniteQueue emptyQueue;
};
} // namespace lumenfold::vst3
