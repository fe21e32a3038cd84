#pragma once

#include "ComQuery.h"
#include "plugin/HostBoundary.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

namespace lumenfold::vst3
{
/** Stands in front of the framework's editor view and passes every call through, answering
    whatever the framework throws as that call's error: the host calls the view on its UI
    thread, and an exception there would end its process.

    The framework's view names itself when it asks the host's frame for a new size, and hosts
    take such a request only from the view they were given: the view hands the framework a
    frame of its own, which asks the host's frame in the guarded view's name (and answers the
    framework's other queries, the Linux run loop among them, with the host frame's). */
class GuardedPlugView final : public Steinberg::IPlugView,
                              public Steinberg::IPlugViewContentScaleSupport,
                              public ReferenceCounted<GuardedPlugView>
{
public:
    /** Takes over the reference to the framework's view; nullptr for nullptr. */
    static Steinberg::IPlugView* wrap (Steinberg::IPlugView* frameworkView);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requestedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override
    {
        return guarded ([&] { return view->isPlatformTypeSupported (type); });
    }
    Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override
    {
        return guarded ([&] { return view->attached (parent, type); });
    }
    Steinberg::tresult PLUGIN_API removed() override { return guarded ([&] { return view->removed(); }); }
    Steinberg::tresult PLUGIN_API onWheel (float distance) override { return guarded ([&] { return view->onWheel (distance); }); }
    Steinberg::tresult PLUGIN_API onKeyDown (Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override
    {
        return guarded ([&] { return view->onKeyDown (key, keyCode, modifiers); });
    }
    Steinberg::tresult PLUGIN_API onKeyUp (Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override
    {
        return guarded ([&] { return view->onKeyUp (key, keyCode, modifiers); });
    }
    Steinberg::tresult PLUGIN_API getSize (Steinberg::ViewRect* size) override { return guarded ([&] { return view->getSize (size); }); }
    Steinberg::tresult PLUGIN_API onSize (Steinberg::ViewRect* size) override { return guarded ([&] { return view->onSize (size); }); }
    Steinberg::tresult PLUGIN_API onFocus (Steinberg::TBool state) override { return guarded ([&] { return view->onFocus (state); }); }
    Steinberg::tresult PLUGIN_API setFrame (Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override { return guarded ([&] { return view->canResize(); }); }
    Steinberg::tresult PLUGIN_API checkSizeConstraint (Steinberg::ViewRect* rect) override
    {
        return guarded ([&] { return view->checkSizeConstraint (rect); });
    }

    // IPlugViewContentScaleSupport
    Steinberg::tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override
    {
        return scaling != nullptr ? guarded ([&] { return scaling->setContentScaleFactor (factor); }) : Steinberg::kNotImplemented;
    }

private:
    friend class ReferenceCounted<GuardedPlugView>;
    class FrameInOurName;

    GuardedPlugView() = default;
    ~GuardedPlugView();

    template <typename Call>
    static Steinberg::tresult guarded (Call&& call) noexcept
    {
        return answerWithoutThrowing (Steinberg::kInternalError, std::forward<Call> (call));
    }

    Steinberg::IPlugView* view = nullptr;
    Steinberg::IPlugViewContentScaleSupport* scaling = nullptr;
    FrameInOurName* frame = nullptr;
};
} // namespace lumenfold::vst3
