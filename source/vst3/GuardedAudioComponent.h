#pragma once

#include "ComQuery.h"
#include "plugin/HostBoundary.h"
#include "ChangesAtPoints.h"
#include "UnitInfoRelay.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <array>
#include <atomic>
#include <vector>

namespace lumenfold::vst3
{
/** Stands in front of the framework's audio component and passes every call through, except
    for what a careless host can do that the framework's component does not survive:
    - a state handed to setState() is read in full and checked first (readStateFromHost()): a
      refused state answers kResultFalse and reaches nothing, so values and bypass stay; a
      state whose framework trailer is damaged is handed on in a form the framework reads as
      having no trailer;
    - a block longer than the maximum the host announced in setupProcessing() (the framework
      copies it into buffers of that size) is processed in consecutive sections of at most the
      announced size, parameter changes and events going with the first;
    - automation points inside a block are met close to where they fall, by the processor
      (ChangesAtPoints), values that are not numbers left out and the others held to 0..1.
    Whatever the framework throws in the calls that set it up, restore or save a state, or
    process, is answered as that call's error (an exception would end the host's process).
    Interfaces it does not stand in for are answered by the framework's component, unless that
    would hand out the framework component itself (which would bypass the check). */
class GuardedAudioComponent final : public Steinberg::Vst::IComponent,
                                    public Steinberg::Vst::IAudioProcessor,
                                    public UnitInfoRelay,
                                    public Steinberg::Vst::IConnectionPoint,
                                    public Steinberg::Vst::IProcessContextRequirements,
                                    public ReferenceCounted<GuardedAudioComponent>
{
public:
    /** Takes over the reference to the framework's component; nullptr if it lacks an interface. */
    static GuardedAudioComponent* wrap (Steinberg::Vst::IComponent* frameworkComponent);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requestedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&] { return component->initialize (context); });
    }
    Steinberg::tresult PLUGIN_API terminate() override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&] { return component->terminate(); });
    }

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override { return component->getControllerClassId (classId); }
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override { return component->setIoMode (mode); }
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override
    {
        return component->getBusCount (type, dir);
    }
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override
    {
        return component->getBusInfo (type, dir, index, bus);
    }
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& in, Steinberg::Vst::RoutingInfo& out) override
    {
        return component->getRoutingInfo (in, out);
    }
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 index, Steinberg::TBool state) override
    {
        return component->activateBus (type, dir, index, state);
    }
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&]
        {
            // Activation prepares the engine, whose stream starts again.
            if (state)
                changesAtPoints.restart();

            return component->setActive (state);
        });
    }
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&] { return component->getState (state); });
    }

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override
    {
        return processor->setBusArrangements (inputs, numIns, outputs, numOuts);
    }
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arrangement) override
    {
        return processor->getBusArrangement (dir, index, arrangement);
    }
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 size) override { return processor->canProcessSampleSize (size); }
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return processor->getLatencySamples(); }
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override
    {
        return answerWithoutThrowing (Steinberg::kInternalError, [&] { return processor->setProcessing (state); });
    }
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return processor->getTailSamples(); }

    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override { return connection->connect (other); }
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override { return connection->disconnect (other); }
    Steinberg::tresult PLUGIN_API notify (Steinberg::Vst::IMessage* message) override { return connection->notify (message); }

    // IProcessContextRequirements
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override { return contextRequirements->getProcessContextRequirements(); }

private:
    friend class ReferenceCounted<GuardedAudioComponent>;
    GuardedAudioComponent() = default;
    ~GuardedAudioComponent();

    Steinberg::tresult processChecked (Steinberg::Vst::ProcessData& data);
    Steinberg::tresult setCheckedState (Steinberg::IBStream& state);
    /** The block in sections no longer than sectionLength, with the points met in each handed to
        the processor when hasPoints (changesAtPoints has taken on the block's changes). */
    Steinberg::tresult processInSections (Steinberg::Vst::ProcessData& data, Steinberg::int32 sectionLength, bool hasPoints);

    // Room for the bus descriptions of one section: far more buses and channels than this
    // plug-in has, so sections need no allocation on the audio thread.
    static constexpr int maxBuses = 8, maxChannels = 32;

    struct SectionBuses
    {
        std::array<Steinberg::Vst::AudioBusBuffers, maxBuses> buses {};
        std::array<std::array<void*, maxChannels>, maxBuses> channels {};
    };

    std::atomic<Steinberg::int32> announcedBlockSize { 0 };
    SectionBuses sectionInputs, sectionOutputs;
    ChangesAtPoints changesAtPoints;
    // Room for the changes met in a section: more than a 4096-sample section with a point at
    // every sample for every parameter needs; a section that would need more ends sooner.
    std::vector<ScheduledChange> scheduleStorage = std::vector<ScheduledChange> (8192);
    ScheduledChanges* scheduled = nullptr;   // the processor's

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IConnectionPoint* connection = nullptr;
    Steinberg::Vst::IProcessContextRequirements* contextRequirements = nullptr;
    Steinberg::FUnknown* frameworkIdentity = nullptr;
};
} // namespace lumenfold::vst3
