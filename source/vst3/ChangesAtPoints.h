#pragma once

#include "ReadOnlyParameterChanges.h"

#include <array>

namespace lumenfold::vst3
{
/** A block's parameter changes, met where they fall. The framework applies only the last
    point of each parameter, at the start of the block; so the host's block is cut at every
    offset where a point falls, and each piece is handed the points at its start (for each
    parameter the last of them) as if they stood at the start of a block. Used on the audio
    thread only; allocates nothing. */
class ChangesAtPoints final : public ReadOnlyParameterChanges
{
public:
    /** Takes on a block's changes; false when there is nothing to cut: no point inside the
        block, or more parameters than it follows (the framework then gets the block whole). */
    bool start (Steinberg::Vst::IParameterChanges* changes) noexcept;

    /** Where the piece from offset on ends: at the next point after offset, or at end. */
    Steinberg::int32 pieceEnd (Steinberg::int32 offset, Steinberg::int32 end) noexcept;

    /** The changes of the next piece, which ends at end, or null when it has none; the last
        piece of a block also takes any point a host put beyond the block. */
    Steinberg::Vst::IParameterChanges* piece (Steinberg::int32 end, bool lastPiece) noexcept;

    Steinberg::int32 PLUGIN_API getParameterCount() override { return numShown; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;

private:
    /** One parameter's point at the start of a piece. */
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

    /** The offset of a queue's point, or end when it has no such point. */
    static Steinberg::int32 offsetOf (Steinberg::Vst::IParamValueQueue& queue, Steinberg::int32 point, Steinberg::int32 end);

    static constexpr int maxQueues = 64;   // far more than this plug-in's parameters

    Steinberg::Vst::IParameterChanges* host = nullptr;
    int numQueues = 0, numShown = 0;
    std::array<Steinberg::int32, maxQueues> cursors {};   // each queue's first point not yet handed on
    std::array<PointQueue, maxQueues> shown;
};
} // namespace lumenfold::vst3
