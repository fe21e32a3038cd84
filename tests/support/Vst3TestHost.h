#pragma once

/*  A minimal VST3 host for tests: it loads a module from disk, as a DAW does, and drives the
    plug-in only through the VST3 interfaces.
*/

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumenfold::test
{
using Steinberg::IPtr;

/** The built plug-in's module file, as the build reports it. */
std::string builtVst3Binary();

/** Formats a 16-byte class ID the way hosts print it: word by word, upper-case hex. */
std::string classIdToString (const Steinberg::TUID id);

/** Builds a class ID from its four 32-bit words, in the platform's in-memory layout. */
std::vector<char> classIdFromWords (uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4);

std::string toUtf8 (const Steinberg::Vst::String128 text);

/** The VST3 parameter ID of a parameter identifier: a 31-multiplier string hash with the top bit cleared. */
Steinberg::Vst::ParamID hashedParameterId (const std::string& identifier);

/** A loaded module: the shared library plus its entry and exit calls. */
class Vst3Module
{
public:
    explicit Vst3Module (const std::string& binaryPath);
    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    bool isLoaded() const { return handle != nullptr && entered; }
    void* symbol (const char* name) const;

    /** Calls the module's GetPluginFactory and takes over the reference it returns. */
    IPtr<Steinberg::IPluginFactory> createFactory() const;

private:
    void* handle = nullptr;
    bool entered = false;
};

/** One point of a parameter's automation: its value from a sample of the block on. */
struct ParameterPoint
{
    Steinberg::Vst::ParamID id;
    Steinberg::int32 offset;
    double value;
};

/** A block's parameter changes as a host hands them over: one point each at sample 0, or the
    points given, in a queue per parameter in the order of their offsets. Made before the block,
    so that processing it allocates nothing on the host's side. */
class ParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    explicit ParameterChanges (const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& changes)
    {
        for (const auto& [id, value] : changes)
            queues.push_back ({ id, { { 0, value } } });
    }

    explicit ParameterChanges (const std::vector<ParameterPoint>& points)
    {
        for (const auto& point : points)
        {
            auto queue = std::find_if (queues.begin(), queues.end(), [&] (const Queue& q) { return q.id == point.id; });

            if (queue == queues.end())
                queues.push_back ({ point.id, {} }), queue = queues.end() - 1;

            queue->points.push_back ({ point.offset, point.value });
        }
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < (Steinberg::int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID&, Steinberg::int32&) override
    {
        return nullptr;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    /** One parameter's changes within the block. */
    struct Queue final : public Steinberg::Vst::IParamValueQueue
    {
        Queue (Steinberg::Vst::ParamID idToUse, std::vector<std::pair<Steinberg::int32, double>> pointsToUse)
            : id (idToUse), points (std::move (pointsToUse)) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                Steinberg::Vst::ParamValue& valueOut) override
        {
            if (index < 0 || index >= (Steinberg::int32) points.size())
                return Steinberg::kInvalidArgument;

            sampleOffset = points[(size_t) index].first;
            valueOut = points[(size_t) index].second;
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
        {
            *obj = nullptr;
            return Steinberg::kNoInterface;
        }

        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::Vst::ParamID id;
        std::vector<std::pair<Steinberg::int32, double>> points;
    };

    std::vector<Queue> queues;
};

/** One plug-in instance: audio component, its processor interface and a connected controller. */
class Vst3Instance
{
public:
    Vst3Instance (Steinberg::IPluginFactory& factory, Steinberg::FUnknown* hostContext);
    ~Vst3Instance();

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    bool isValid() const { return component != nullptr && processor != nullptr && controller != nullptr; }

    /** Sets up, activates and starts processing at the given rate and maximum block size, as a
        host plays (or renders offline: Steinberg::Vst::kOffline). */
    bool startProcessing (double sampleRate, int maxBlockSize, int numChannels = 2,
                          Steinberg::int32 mode = Steinberg::Vst::kRealtime);
    void stopProcessing();

    /** Runs one block; a parameter change, if given, arrives at sample 0. */
    bool process (std::vector<std::vector<float>>& input,
                  std::vector<std::vector<float>>& output,
                  int numSamples,
                  const std::vector<std::pair<Steinberg::Vst::ParamID, double>>& changes = {});

    /** Runs one block whose buffers and changes the caller has made: nothing is allocated here. */
    bool process (float* const* input, float* const* output, int numChannels, int numSamples, ParameterChanges* changes);

    std::vector<char> saveState();
    bool restoreState (const std::vector<char>& bytes);

    IPtr<Steinberg::Vst::IComponent> component;
    IPtr<Steinberg::Vst::IAudioProcessor> processor;
    IPtr<Steinberg::Vst::IEditController> controller;

private:
    IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    bool processing = false;
    Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
};
} // namespace lumenfold::test
