#pragma once

#include "ComQuery.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

namespace lumenfold::vst3
{
/** Parameter changes that the plug-in's own layer hands the framework in place of the host's:
    read only (nothing can be added to them), and owned by the component that uses them, never by
    a reference count. */
class ReadOnlyParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32& index) override
    {
        index = 0;
        return nullptr;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requestedIid, void** obj) override
    {
        return answerAsOwnedObject<Steinberg::Vst::IParameterChanges> (this, requestedIid, obj);
    }

    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

/** One parameter's points among such changes: read only, and owned likewise. */
class ReadOnlyParamValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32& index) override
    {
        index = 0;
        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requestedIid, void** obj) override
    {
        return answerAsOwnedObject<Steinberg::Vst::IParamValueQueue> (this, requestedIid, obj);
    }

    Steinberg::uint32 PLUGIN_API addRef() override  { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};
} // namespace lumenfold::vst3
