#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

/*  The compatibility interface through which a VST3 host asks which older plug-in classes this
    one replaces. The SDK bundled with the framework predates it, so it is declared here with
    the interface ID that hosts query.
*/
namespace lumenfold::vst3
{
inline constexpr const char* pluginCompatibilityClassCategory = "Plugin Compatibility Class";

class IPluginCompatibility : public Steinberg::FUnknown
{
public:
    /** Writes the UTF-8 JSON array of replaced classes into the stream. */
    virtual Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) = 0;

    static inline const Steinberg::FUID iid { 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6 };
};
} // namespace lumenfold::vst3
