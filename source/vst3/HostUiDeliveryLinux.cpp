#include "DeferringComponentHandler.h"

#include <pluginterfaces/gui/iplugview.h>

using namespace Steinberg;

namespace Steinberg::Linux
{
// The framework defines the run loop's interface IDs, but not the timer handler's.
DEF_CLASS_IID (ITimerHandler)
}

namespace lumenfold::vst3
{
namespace
{
/** A timer on the host's run loop that fires once and hands the held-back requests over. The
    run loop it is registered with is borrowed: hosts differ on whether answering the query
    takes a reference (Ardour's does not), so, as the framework does with the same loop, none is
    released. */
class RunLoopDelivery final : public HostUiDelivery,
                              public Linux::ITimerHandler,
                              public ReferenceCounted<RunLoopDelivery>
{
public:
    RunLoopDelivery (DeferringComponentHandler& handlerToUse, Linux::IRunLoop& loopToUse)
        : handler (&handlerToUse), loop (loopToUse)
    {
    }

    bool start() override { return loop.registerTimer (this, 1) == kResultOk; }
    void cancel() override { loop.unregisterTimer (this); }

    void PLUGIN_API onTimer() override
    {
        const IPtr<RunLoopDelivery> keptWhileDelivering (this);   // the handler lets go of this timer
        handler->deliverHeldBackRestarts();
    }

    tresult PLUGIN_API queryInterface (const TUID requestedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (FUnknownPrivate::iidEqual (requestedIid, Linux::ITimerHandler::iid) || FUnknownPrivate::iidEqual (requestedIid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override  { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    friend class ReferenceCounted<RunLoopDelivery>;
    ~RunLoopDelivery() = default;

    const IPtr<DeferringComponentHandler> handler;
    Linux::IRunLoop& loop;
};

Linux::IRunLoop* borrowRunLoop (FUnknown* from)
{
    void* loop = nullptr;

    if (from == nullptr || from->queryInterface (Linux::IRunLoop::iid, &loop) != kResultOk)
        return nullptr;

    return static_cast<Linux::IRunLoop*> (loop);
}
} // namespace

IPtr<HostUiDelivery> HostUiDelivery::makeFor (DeferringComponentHandler& handler, FUnknown* hostHandler, FUnknown* hostContext)
{
    // Ardour answers for its run loop through its component handler, once it has one (it makes
    // it with the first plug-in window); other hosts may answer through their context.
    auto* loop = borrowRunLoop (hostHandler);

    if (loop == nullptr)
        loop = borrowRunLoop (hostContext);

    if (loop == nullptr)
        return nullptr;

    return owned (static_cast<HostUiDelivery*> (new RunLoopDelivery (handler, *loop)));
}
} // namespace lumenfold::vst3
