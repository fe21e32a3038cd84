/*
 * Forwards the unit and program-list half of a VST3 object to another IUnitInfo, passing arguments
 * and results through unaltered. It is a base class to be mixed into a guard such as
 * GuardedEditController. It leaves queryInterface, addRef and release unimplemented, so the
 * deriving class must supply them and one reference count serves all its interfaces. The calls
 * share a single pointer, which the deriving class has to set before a host can reach any of them.
 */
#pragma once

#include <pluginterfaces/vst/ivstunits.h>

namespace lumenfold::vst3
{
/** Answers every unit and program-list query with the framework object's own answer: the
    layers that stand in front of the framework's component and controller change nothing here. */
class UnitInfoRelay : public Steinberg::Vst::IUnitInfo
{
public:
    Steinberg::int32 PLUGIN_API getUnitCount() override { return units->getUnitCount(); }
    Steinberg::tresult PLUGIN_API getUnitInfo (Steinberg::int32 index, Steinberg::Vst::UnitInfo& info) override
    {
        return units->getUnitInfo (index, info);
    }
    // Program lists are looked up here by index, but the program queries below take the list's ID,
    // which a host finds in the ProgramListInfo filled in by getProgramListInfo().
    Steinberg::int32 PLUGIN_API getProgramListCount() override { return units->getProgramListCount(); }
    Steinberg::tresult PLUGIN_API getProgramListInfo (Steinberg::int32 index, Steinberg::Vst::ProgramListInfo& info) override
    {
        return units->getProgramListInfo (index, info);
    }
    Steinberg::tresult PLUGIN_API getProgramName (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                  Steinberg::Vst::String128 name) override
    {
        return units->getProgramName (list, program, name);
    }
    Steinberg::tresult PLUGIN_API getProgramInfo (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                  Steinberg::Vst::CString attribute, Steinberg::Vst::String128 value) override
    {
        return units->getProgramInfo (list, program, attribute, value);
    }
    Steinberg::tresult PLUGIN_API hasProgramPitchNames (Steinberg::Vst::ProgramListID list, Steinberg::int32 program) override
    {
        return units->hasProgramPitchNames (list, program);
    }
    Steinberg::tresult PLUGIN_API getProgramPitchName (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                       Steinberg::int16 pitch, Steinberg::Vst::String128 name) override
    {
        return units->getProgramPitchName (list, program, pitch, name);
    }
    // No selection is cached here: reading and changing it go to the same object, so the two
    // cannot drift apart.
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return units->getSelectedUnit(); }
    Steinberg::tresult PLUGIN_API selectUnit (Steinberg::Vst::UnitID unit) override { return units->selectUnit (unit); }
    Steinberg::tresult PLUGIN_API getUnitByBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                                Steinberg::int32 busIndex, Steinberg::int32 channel,
                                                Steinberg::Vst::UnitID& unit) override
    {
        return units->getUnitByBus (type, dir, busIndex, channel, unit);
    }
    // The stream is handed on at its current position, with nothing read from it first.
    Steinberg::tresult PLUGIN_API setUnitProgramData (Steinberg::int32 listOrUnit, Steinberg::int32 program,
                                                      Steinberg::IBStream* data) override
    {
        return units->setUnitProgramData (listOrUnit, program, data);
    }


protected:
    // Starts null and is dereferenced without a check by each method above. This class neither
    // adds nor releases a reference, so the deriving class must keep the object alive for as long
    // as calls can arrive.
    Steinberg::Vst::IUnitInfo* units = nullptr;
};
} // namespace lumenfold::vst3
