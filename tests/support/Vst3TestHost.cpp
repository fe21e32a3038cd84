/*
 * A VST3 module is loaded with dlopen, its first audio effect class is created together with its
 * controller, and the pair is driven through setup, audio blocks and state transfer. The module
 * must outlive the factory and the instances made from it, because their code lives in the loaded
 * library. An instance whose construction stopped early shows it through isValid(), and
 * startProcessing has to succeed before blocks are run. Teardown undoes the setup in reverse:
 * processing, connections, termination, then the last references.
 */
#include "Vst3TestHost.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Steinberg;

namespace lumenfold::test
{
std::string builtVst3Binary()
{
    // Another build's module may be measured in its place (figures before and after a change).
    if (const auto* other = std::getenv ("LUMENFOLD_VST3_BINARY_TO_MEASURE"); other != nullptr && *other != 0)
        return other;

    return LUMENFOLD_VST3_BINARY;
}

std::string classIdToString (const TUID id)
{
    FUID fuid = FUID::fromTUID (id);
    char text[64] {};
    // The text is 32 hex digits and a terminator, so the buffer has room to spare.
    fuid.toString (text);
    return text;
}

std::vector<char> classIdFromWords (uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4)
{
    const TUID id = INLINE_UID (w1, w2, w3, w4);
    return { id, id + sizeof (TUID) };
}

std::string toUtf8 (const Vst::String128 text)
{
    std::string result;

    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result += (char) text[i]; // the plug-in's texts are ASCII

    return result;
}

Vst::ParamID hashedParameterId (const std::string& identifier)
{
    uint32_t hash = 0;

    // Unsigned arithmetic wraps at 32 bits, and the cast keeps characters above 127 from being
    // sign-extended. For "ab" the hash is 97, then 97 * 31 + 98 = 3105.
    for (auto c : identifier)
        hash = hash * 31u + (uint32_t) (unsigned char) c;

    // VST3 keeps parameter IDs with the top bit set for the host, so that bit is cleared.
    return hash & 0x7fffffffu;
}

//==============================================================================
Vst3Module::Vst3Module (const std::string& binaryPath)
{
    // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a test; RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded later.
    handle = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", binaryPath.c_str(), dlerror());
        return;
    }

    using EntryFunction = bool (*) (void*);

    // Without this function, or if it answers false, `entered` stays false and isLoaded() reports
    // failure, though the library remains mapped until the destructor.
    if (auto* entry = reinterpret_cast<EntryFunction> (symbol ("ModuleEntry")))
        entered = entry (handle);
}

Vst3Module::~Vst3Module()
{
    using ExitFunction = bool (*)();

    // The exit call is made only to match a successful entry, and before dlclose, which may unmap
    // its code.
    if (entered)
        if (auto* exitModule = reinterpret_cast<ExitFunction> (symbol ("ModuleExit")))
            exitModule();

    if (handle != nullptr)
        dlclose (handle);
}

void* Vst3Module::symbol (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

IPtr<IPluginFactory> Vst3Module::createFactory() const
{
    auto* getFactory = reinterpret_cast<GetFactoryProc> (symbol ("GetPluginFactory"));
    // owned() adopts the reference the call returned without adding another, which would never be
    // released.
    return getFactory != nullptr ? owned (getFactory()) : IPtr<IPluginFactory>();
}

//==============================================================================
namespace
{
template <typename Interface>
IPtr<Interface> queryInterface (FUnknown* object)
{
    Interface* result = nullptr;

    // A successful query has already added a reference for the caller, so it is adopted here as
    // well. A null object or an unsupported interface gives an empty pointer.
    if (object != nullptr && object->queryInterface (Interface::iid, (void**) &result) == kResultOk)
        return owned (result);

    return {};
}

} // namespace

Vst3Instance::Vst3Instance (IPluginFactory& factory, FUnknown* hostContext)
{
    PClassInfo info {};

    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        if (factory.getClassInfo (i, &info) == kResultOk
            && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            Vst::IComponent* created = nullptr;

            if (factory.createInstance (info.cid, Vst::IComponent::iid, (void**) &created) == kResultOk)
                component = owned (created);

            // Only the first audio effect class is tried, even if creating it failed.
            break;
        }
    }

    if (component == nullptr || component->initialize (hostContext) != kResultOk)
        return;

    processor = queryInterface<Vst::IAudioProcessor> (component);

    TUID controllerId {};
    if (component->getControllerClassId (controllerId) != kResultOk)
        return;

    Vst::IEditController* createdController = nullptr;
    if (factory.createInstance (controllerId, Vst::IEditController::iid, (void**) &createdController) != kResultOk)
        return;

    controller = owned (createdController);

    if (controller->initialize (hostContext) != kResultOk)
    {
        // Dropped so that isValid() is false and the destructor does not terminate a controller
        // that never initialized.
        controller = nullptr;
        return;
    }

    componentConnection = queryInterface<Vst::IConnectionPoint> (component);
    controllerConnection = queryInterface<Vst::IConnectionPoint> (controller);

    // Messages need both directions, so the two are joined only if each side offers a connection
    // point; the destructor tests the same condition.
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }
}

Vst3Instance::~Vst3Instance()
{
    // Runs for half-built instances too: stopProcessing returns at once unless processing was
    // started, so null interfaces are not touched.
    stopProcessing();

    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    if (controller != nullptr)
        controller->terminate();

    if (component != nullptr)
        component->terminate();

    processor = nullptr;
    controller = nullptr;
    component = nullptr;
}

bool Vst3Instance::startProcessing (double sampleRate, int maxBlockSize, int numChannels, int32 mode)
{
    if (! isValid())
        return false;

    // Any count other than 1 asks for stereo. The arrangement and the setup both come before
    // setActive, since VST3 allows them to change only while the component is inactive.
    auto arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    if (processor->setBusArrangements (&arrangement, 1, &arrangement, 1) != kResultTrue)
        return false;

    Vst::ProcessSetup setup { mode, Vst::kSample32, maxBlockSize, sampleRate };
    processMode = mode;

    if (processor->setupProcessing (setup) != kResultOk)
        return false;

    component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    if (component->setActive (true) != kResultOk)
        return false;

    processor->setProcessing (true);
    // Set only after every step that can fail, so that stopProcessing undoes a completed start and
    // nothing else.
    processing = true;
    return true;
}

void Vst3Instance::stopProcessing()
{
    if (! processing)
        return;

    processor->setProcessing (false);
    component->setActive (false);
    processing = false;
}

bool Vst3Instance::process (std::vector<std::vector<float>>& input,
                            std::vector<std::vector<float>>& output,
                            int numSamples,
                            const std::vector<std::pair<Vst::ParamID, double>>& changes)
{
    // These point into the caller's vectors. The channel count is taken from the input, so the
    // output needs at least as many channels, each holding numSamples.
    std::vector<float*> inputPointers, outputPointers;

    for (auto& channel : input)
        inputPointers.push_back (channel.data());

    for (auto& channel : output)
        outputPointers.push_back (channel.data());

    // Building the pointer lists and this change list allocates memory; a test that measures
    // allocation during a block should prepare them itself and call the other overload.
    ParameterChanges inputChanges (changes);
    return process (inputPointers.data(), outputPointers.data(), (int) inputPointers.size(), numSamples, &inputChanges);
}

bool Vst3Instance::process (float* const* input, float* const* output, int numChannels, int numSamples, ParameterChanges* changes)
{
    Vst::AudioBusBuffers inputBus {};
    inputBus.numChannels = (int32) numChannels;
    inputBus.channelBuffers32 = const_cast<float**> (input);

    Vst::AudioBusBuffers outputBus {};
    outputBus.numChannels = (int32) numChannels;
    outputBus.channelBuffers32 = const_cast<float**> (output);

    Vst::ProcessData data {};
    // The same mode as given to setupProcessing, so that an offline render is not announced as
    // realtime. Fields not set here, such as events and the process context, stay null.
    data.processMode = processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;

    return processor->process (data) == kResultOk;
}

std::vector<char> Vst3Instance::saveState()
{
    MemoryStream stream;

    if (component->getState (&stream) != kResultOk)
        return {};

    // The bytes are copied out because the stream's buffer goes with it. A failed save gives an
    // empty vector.
    return { stream.getData(), stream.getData() + stream.getSize() };
}

bool Vst3Instance::restoreState (const std::vector<char>& bytes)
{
    // The stream works directly on the caller's bytes; the cast is there because its constructor
    // takes a non-const pointer. The bytes must stay alive until both calls are done.
    MemoryStream componentStream (const_cast<char*> (bytes.data()), (TSize) bytes.size());

    if (component->setState (&componentStream) != kResultOk)
        return false;

    // A host hands the same bytes to the controller afterwards; what it answers is not used.
    MemoryStream controllerStream (const_cast<char*> (bytes.data()), (TSize) bytes.size());
    // It gets a stream of its own, as reading has moved the first one's position.
    controller->setComponentState (&controllerStream);
    return true;
}
} // namespace lumenfold::test
