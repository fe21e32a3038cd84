#pragma once

#include "ComQuery.h"
#include "plugin/HostBoundary.h"
#include "DeferringComponentHandler.h"
#include "UnitInfoRelay.h"

#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <utility>
#include <vector>

namespace lumenfold::vst3
{
/** Stands in front of the framework's edit controller and passes every call through, except:
    - a parameter value that is not a number, handed to setParamNormalized(), is refused: the
      framework would keep it and report it back to the host as the parameter's value;
    - in a host known to hold a lock around setComponentState() that its own restartComponent()
      takes again (Ardour: 7.3, the version Debian 12 ships, freezes for good when a VST3 preset
      is loaded), the framework's request to read the parameters again, which it makes from
      inside setComponentState(), reaches the host on its UI thread after the call has returned
      (see DeferringComponentHandler), and the values the state changed are told as edits
      (beginEdit, performEdit, endEdit) inside the call instead. Every other host
      gets the request as the framework makes it: some apply it only when it arrives inside the
      call (the framework's own hosting does).
    - whatever the framework throws in the calls that set it up, restore or save a state or
      open the editor is answered as that call's error, and the editor's view is guarded the
      same way (GuardedPlugView): an exception would end the host's process.
    Interfaces it does not stand in for (the framework's own, between its component and its
    controller) are answered by the framework's controller. */
class GuardedEditController final : public Steinberg::Vst::IEditController,
                                    public Steinberg::Vst::IEditController2,
                                    public Steinberg::Vst::IConnectionPoint,
                                    public Steinberg::Vst::IMidiMapping,
                                    public UnitInfoRelay,
                                    public Steinberg::Vst::ChannelContext::IInfoListener,
                                    public ReferenceCounted<GuardedEditController>
{
public:
    /** Takes over the reference to the framework's controller; nullptr if it lacks an interface. */
    static GuardedEditController* wrap (Steinberg::Vst::IEditController* frameworkController);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requestedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&] { return initializeFramework (context); });
    }
    Steinberg::tresult PLUGIN_API terminate() override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&] { return terminateFramework(); });
    }

    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&] { return controller->setState (state); });
    }
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&] { return controller->getState (state); });
    }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return controller->getParameterCount(); }
    Steinberg::tresult PLUGIN_API getParameterInfo (Steinberg::int32 index, Steinberg::Vst::ParameterInfo& info) override
    {
        return controller->getParameterInfo (index, info);
    }
    Steinberg::tresult PLUGIN_API getParamStringByValue (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                                                         Steinberg::Vst::String128 text) override
    {
        return controller->getParamStringByValue (id, value, text);
    }
    Steinberg::tresult PLUGIN_API getParamValueByString (Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* text,
                                                         Steinberg::Vst::ParamValue& value) override
    {
        return controller->getParamValueByString (id, text, value);
    }
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        return controller->normalizedParamToPlain (id, value);
    }
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        return controller->plainParamToNormalized (id, value);
    }
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized (Steinberg::Vst::ParamID id) override
    {
        return controller->getParamNormalized (id);
    }
    Steinberg::tresult PLUGIN_API setParamNormalized (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API setComponentHandler (Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) override;

    // IEditController2
    Steinberg::tresult PLUGIN_API setKnobMode (Steinberg::Vst::KnobMode mode) override { return controller2->setKnobMode (mode); }
    Steinberg::tresult PLUGIN_API openHelp (Steinberg::TBool onlyCheck) override { return controller2->openHelp (onlyCheck); }
    Steinberg::tresult PLUGIN_API openAboutBox (Steinberg::TBool onlyCheck) override { return controller2->openAboutBox (onlyCheck); }

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override { return connection->connect (other); }
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override { return connection->disconnect (other); }
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override { return connection->notify (message); }

    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment (Steinberg::int32 bus, Steinberg::int16 channel,
                                                               Steinberg::Vst::CtrlNumber number,
                                                               Steinberg::Vst::ParamID& id) override
    {
        return midiMapping->getMidiControllerAssignment (bus, channel, number, id);
    }

    // IInfoListener
    Steinberg::tresult PLUGIN_API setChannelContextInfos (Steinberg::Vst::IAttributeList* list) override
    {
        return channelContext->setChannelContextInfos (list);
    }

private:
    friend class ReferenceCounted<GuardedEditController>;
    GuardedEditController() = default;
    ~GuardedEditController();

    /** Whether the host holds its own lock around setComponentState() and takes it again in
        restartComponent(), by the name it gives itself. */
    static bool hostLocksAroundComponentState (Steinberg::FUnknown* context);
    Steinberg::tresult initializeFramework (Steinberg::FUnknown* context);
    Steinberg::tresult terminateFramework();
    Steinberg::tresult setCheckedComponentState (Steinberg::IBStream* state);
    void dropDeferringHandler();
    std::vector<std::pair<Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue>> parameterValues();

    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IEditController2* controller2 = nullptr;
    Steinberg::Vst::IConnectionPoint* connection = nullptr;
    Steinberg::Vst::IMidiMapping* midiMapping = nullptr;
    Steinberg::Vst::ChannelContext::IInfoListener* channelContext = nullptr;
    bool deferRestartsAfterStates = false;
    Steinberg::IPtr<Steinberg::FUnknown> hostContext;   // only where restarts are deferred
    Steinberg::IPtr<DeferringComponentHandler> deferringHandler;
};
} // namespace lumenfold::vst3
