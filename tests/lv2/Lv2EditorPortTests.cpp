/*  The LV2 module's editor tells the host of changes made on its side by writing the parameters'
    ports, which is how LV2 hosts learn of them. This test is a small LV2 host of its own: it
    loads the built bundle's module, runs the plug-in, opens its editor in an X window (on a
    virtual display) with the plug-in's instance handed over, restores a factory preset's state
    on the editor's thread, as a host's preset menu does, and catches what the editor writes. */

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>   // after the test framework, whose names its macros would clash with
#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string pluginUri = "https://quillmar.example/plugins/lumenfold";
constexpr int numParameters = 10, firstParameterPort = 9, numPorts = firstParameterPort + numParameters;

std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** URIs to numbers, as a host's urid:map feature. */
struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }
};

/** The preset's state text and the values its ports hold, read from its description. */
struct Preset
{
    std::string state;
    std::map<std::string, float> values;

    explicit Preset (const std::string& description)
    {
        const auto key = description.find (":StateString>");
        const auto open = description.find ('"', key);
        state = description.substr (open + 1, description.find ('"', open + 1) - open - 1);

        for (auto at = description.find ("lv2:symbol \""); at != std::string::npos; at = description.find ("lv2:symbol \"", at + 1))
        {
            const auto nameStart = at + 12;
            const auto name = description.substr (nameStart, description.find ('"', nameStart) - nameStart);
            const auto valueAt = description.find ("pset:value", at) + 10;
            values[name] = std::stof (description.substr (valueAt, description.find ('\n', valueAt) - valueAt));
        }
    }
};

struct Written
{
    uint32_t port;
    float value;
};

TEST (Lv2Editor, ChangesOnItsThreadAreWrittenToTheParameterPorts)
{
    const std::string bundle = LUMENFOLD_LV2_BUNDLE "/";
    const Preset preset (readFile (bundle + "presets/" + LUMENFOLD_LV2_PRESET + ".ttl"));
    ASSERT_FALSE (preset.state.empty());
    ASSERT_EQ (preset.values.size(), (size_t) numParameters);

    auto* module = dlopen ((bundle + "liblumenfold.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    const auto pluginDescriptor = reinterpret_cast<LV2_Descriptor_Function> (dlsym (module, "lv2_descriptor"));
    const auto uiDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (module, "lv2ui_descriptor"));
    ASSERT_TRUE (pluginDescriptor != nullptr && uiDescriptor != nullptr);
    const auto* plugin = pluginDescriptor (0);
    const auto* ui = uiDescriptor (0);
    ASSERT_EQ (std::string (plugin->URI), pluginUri);

    // The plug-in, with the features it requires.
    UridMap uridMap;
    LV2_URID_Map map { &uridMap, &UridMap::map };
    const int32_t maxBlock = 256, sequenceSize = 65536;
    const auto intType = UridMap::map (&uridMap, LV2_ATOM__Int);
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, UridMap::map (&uridMap, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* pluginFeatures[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    auto* instance = plugin->instantiate (plugin, 48000.0, bundle.c_str(), pluginFeatures);
    ASSERT_NE (instance, nullptr);

    // Ports: silence in, room for the output sequence, the parameters at their defaults.
    std::array<std::vector<float>, 4> audio;
    for (auto& channel : audio)
        channel.assign ((size_t) maxBlock, 0.0f);

    std::vector<uint8_t> inputEvents (sizeof (LV2_Atom_Sequence)), outputEvents ((size_t) sequenceSize);
    auto* input = reinterpret_cast<LV2_Atom_Sequence*> (inputEvents.data());
    input->atom = { sizeof (LV2_Atom_Sequence_Body), UridMap::map (&uridMap, LV2_ATOM__Sequence) };
    input->body = { 0, 0 };
    std::array<float, numPorts> controls {};
    controls[8] = 1.0f; // enabled
    const float defaults[numParameters] { 0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0.25f };

    for (int i = 0; i < numParameters; ++i)
        controls[(size_t) (firstParameterPort + i)] = defaults[i];

    for (uint32_t port = 0; port < 4; ++port)
        plugin->connect_port (instance, port, audio[port].data());

    plugin->connect_port (instance, 4, input);
    plugin->connect_port (instance, 5, outputEvents.data());

    for (uint32_t port = 6; port < (uint32_t) numPorts; ++port)
        plugin->connect_port (instance, port, &controls[port]);

    auto run = [&]
    {
        auto* output = reinterpret_cast<LV2_Atom_Sequence*> (outputEvents.data());
        output->atom = { (uint32_t) outputEvents.size() - (uint32_t) sizeof (LV2_Atom), 0 };
        plugin->run (instance, (uint32_t) maxBlock);
    };

    plugin->activate (instance);
    run();

    // The editor, in a window of ours, reaching the plug-in through instance-access.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs an X display";

    // As hosts' toolkits do, X errors are noted rather than ending the program: on a display
    // without a window manager, the editor's window asks for properties no manager defines.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 900, 0, 0, 0);
    XMapWindow (display, window);
    XFlush (display);

    std::vector<Written> written;
    const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof (float))
            static_cast<std::vector<Written>*> (controller)->push_back ({ port, *static_cast<const float*> (buffer) });
    };

    LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (window) };
    LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, plugin->extension_data != nullptr ? instance : nullptr };
    const LV2_Feature* uiFeatures[] { &mapFeature, &parentFeature, &instanceFeature, &optionsFeature, nullptr };
    LV2UI_Widget widget = nullptr;
    auto* editor = ui->instantiate (ui, pluginUri.c_str(), bundle.c_str(), write, &written, &widget, uiFeatures);
    ASSERT_NE (editor, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data != nullptr ? ui->extension_data (LV2_UI__idleInterface) : nullptr);

    for (int i = 0; i < 10; ++i)
        if (idle != nullptr)
            idle->idle (editor);

    written.clear();

    // The preset's state, restored on this thread (the editor's), as a host's preset menu does.
    const auto* state = static_cast<const LV2_State_Interface*> (plugin->extension_data (LV2_STATE__interface));
    ASSERT_NE (state, nullptr);
    struct Retrieve { const Preset* preset; LV2_URID key, stringType; } retrieval {
        &preset, UridMap::map (&uridMap, (pluginUri + ":StateString").c_str()), UridMap::map (&uridMap, LV2_ATOM__String)
    };
    const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        const auto& r = *static_cast<const Retrieve*> (handle);
        if (key != r.key)
            return nullptr;

        *size = r.preset->state.size() + 1;
        *type = r.stringType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return r.preset->state.c_str();
    };
    ASSERT_EQ (state->restore (instance, retrieve, &retrieval, 0, pluginFeatures), LV2_STATE_SUCCESS);

    // Every parameter the preset changes is written to its port with the preset's value.
    const char* ids[numParameters] { "amount", "tone", "glitter", "glitterTone", "time",
                                     "delayAmount", "delayTone", "reverbAmount", "reverbTone", "decay" };
    int changed = 0;

    for (int i = 0; i < numParameters; ++i)
    {
        const auto expected = preset.values.at (ids[i]);
        const auto port = (uint32_t) (firstParameterPort + i);
        const Written* last = nullptr;

        for (const auto& w : written)
            if (w.port == port)
                last = &w;

        if (expected == defaults[i])
            continue;

        ++changed;
        ASSERT_NE (last, nullptr) << ids[i] << " was not written";
        EXPECT_NEAR (last->value, expected, 1.0e-6f) << ids[i];
    }

    EXPECT_GT (changed, 2);

    for (const auto& w : written)
        EXPECT_TRUE (w.port >= (uint32_t) firstParameterPort && w.port < (uint32_t) numPorts) << "wrote port " << w.port;

    // The host takes the values into its ports; the next block follows them, and the plug-in
    // does not fight back.
    for (const auto& w : written)
        controls[w.port] = w.value;

    written.clear();
    run();
    EXPECT_TRUE (written.empty());

    ui->cleanup (editor);
    plugin->deactivate (instance);
    plugin->cleanup (instance);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}
} // namespace
