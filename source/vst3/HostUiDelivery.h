#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/smartpointer.h>

namespace lumenfold::vst3
{
class DeferringComponentHandler;

/** Calls its handler's deliverHeldBackRestarts() once, on the host's UI thread, holding the
    handler until then. Each platform has its own, in a unit of its own: a timer on the run loop
    the host offers (HostUiDeliveryLinux.cpp), a timer of the UI thread (HostUiDeliveryWindows.cpp),
    or none (HostUiDeliveryNone.cpp). */
class HostUiDelivery : public Steinberg::FUnknown
{
public:
    /** Arranges the call; false if it cannot be made. Returns at once. */
    virtual bool start() = 0;

    /** The call will not come, if it has not begun. */
    virtual void cancel() = 0;

    /** The platform's delivery for the handler, asked of the host's component handler and then
        of its context; nullptr where the host offers no way back to its UI thread. */
    static Steinberg::IPtr<HostUiDelivery> makeFor (DeferringComponentHandler& handler,
                                                    Steinberg::FUnknown* hostHandler,
                                                    Steinberg::FUnknown* hostContext);
};
} // namespace lumenfold::vst3
