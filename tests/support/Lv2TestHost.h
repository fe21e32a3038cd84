#pragma once

/*  A small LV2 host for tests: it loads the built bundle's module as a host does, gives the
    plug-in the features it requires, connects every port (stereo audio, the event ports, the
    fixed control ports and one control port per parameter) and runs it. States are saved and
    restored through the plug-in's state interface, as the text the plug-in stores. */

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumenfold::test
{
/** URIs to numbers, as a host's urid:map feature. */
struct Lv2UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<Lv2UridMap*> (handle)->ids;
        // Numbers start at 1 because LV2 reserves 0 for "no URID". emplace() leaves an existing
        // entry alone, so a URI asked for again keeps its number: two URIs get 1 and 2, and the
        // first still gives 1 afterwards.
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }

    LV2_URID operator() (const std::string& uri) { return map (this, uri.c_str()); }
};

/** How a host tells the plug-in its longest block: as a 4-byte atom:Int (what most hosts do),
    an 8-byte atom:Int (Audacity 3.2: a size_t), an atom:Long or an atom:Double; or not at all,
    without the option, or without the bounded-block-length feature. */
enum class BlockLengthOffer { int32, int64, long64, float64, noOption, notBounded };

class Lv2TestHost
{
public:
    static constexpr const char* pluginUri = "https://quillmar.example/plugins/lumenfold";
    // Ports 0 to 3 are audio, 4 and 5 events, 6 to 8 the fixed controls and 9 to 18 the
    // parameters: 9 + 10 = 19 ports. parameterIds and defaults follow this port order, so they
    // must change together.
    static constexpr int numParameters = 10, firstParameterPort = 9, numPorts = firstParameterPort + numParameters;
    static constexpr std::array<const char*, numParameters> parameterIds { "amount", "tone", "glitter", "glitterTone", "time",
                                                                          "delayAmount", "delayTone", "reverbAmount", "reverbTone", "decay" };
    static constexpr std::array<float, numParameters> defaults { 0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0.25f };

    explicit Lv2TestHost (const std::string& bundleFolder, int maxBlockToUse = 256, double sampleRate = 48000.0,
                          BlockLengthOffer offer = BlockLengthOffer::int32)
        : bundle (bundleFolder + "/"), maxBlock (maxBlockToUse), maxBlock64 (maxBlockToUse), maxBlockDouble (maxBlockToUse)
    {
        module = dlopen ((bundle + "liblumenfold.so").c_str(), RTLD_NOW | RTLD_LOCAL);

        if (module == nullptr)
            return;

        const auto descriptorFunction = reinterpret_cast<LV2_Descriptor_Function> (dlsym (module, "lv2_descriptor"));
        plugin = descriptorFunction != nullptr ? descriptorFunction (0) : nullptr;

        if (plugin == nullptr || std::string (plugin->URI) != pluginUri)
            return;

        const auto intType = uridMap (LV2_ATOM__Int);
        const auto blockLength = [&]() -> LV2_Options_Option
        {
            const auto key = uridMap (LV2_BUF_SIZE__maxBlockLength);

            switch (offer)
            {
                case BlockLengthOffer::int64:    return { LV2_OPTIONS_INSTANCE, 0, key, sizeof (int64_t), intType, &maxBlock64 };
                case BlockLengthOffer::long64:   return { LV2_OPTIONS_INSTANCE, 0, key, sizeof (int64_t), uridMap (LV2_ATOM__Long), &maxBlock64 };
                case BlockLengthOffer::float64:  return { LV2_OPTIONS_INSTANCE, 0, key, sizeof (double), uridMap (LV2_ATOM__Double), &maxBlockDouble };
                case BlockLengthOffer::noOption: return { LV2_OPTIONS_INSTANCE, 0, uridMap (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock };
                case BlockLengthOffer::int32:
                case BlockLengthOffer::notBounded: break;
            }

            return { LV2_OPTIONS_INSTANCE, 0, key, sizeof (int32_t), intType, &maxBlock };
        }();
        options = { { blockLength,
                      { LV2_OPTIONS_INSTANCE, 0, uridMap (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
                      { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } } };
        optionsFeature = { LV2_OPTIONS__options, options.data() };

        if (offer == BlockLengthOffer::notBounded)
            features[2] = nullptr;

        instance = plugin->instantiate (plugin, sampleRate, bundle.c_str(), features.data());

        if (instance == nullptr)
            return;

        for (auto& channel : audio)
            channel.assign ((size_t) maxBlock, 0.0f);

        inputEvents.assign (sizeof (LV2_Atom_Sequence), 0);
        outputEvents.assign ((size_t) sequenceSize, 0);
        auto* input = reinterpret_cast<LV2_Atom_Sequence*> (inputEvents.data());
        input->atom = { sizeof (LV2_Atom_Sequence_Body), uridMap (LV2_ATOM__Sequence) };
        input->body = { 0, 0 };

        controls[8] = 1.0f; // enabled

        for (int i = 0; i < numParameters; ++i)
            parameter (i) = defaults[(size_t) i];

        for (uint32_t port = 0; port < 4; ++port)
            plugin->connect_port (instance, port, audio[port].data());

        plugin->connect_port (instance, 4, inputEvents.data());
        plugin->connect_port (instance, 5, outputEvents.data());

        for (uint32_t port = 6; port < (uint32_t) numPorts; ++port)
            plugin->connect_port (instance, port, &controls[port]);

        state = static_cast<const LV2_State_Interface*> (plugin->extension_data (LV2_STATE__interface));
        plugin->activate (instance);
    }

    ~Lv2TestHost()
    {
        if (instance != nullptr)
        {
            // The order matters: the instance's code lives in the module, so it is deactivated and
            // freed before dlclose() may unmap it.
            plugin->deactivate (instance);
            plugin->cleanup (instance);
        }

        if (module != nullptr)
            dlclose (module);
    }

    // A copy would carry pointers into the first object's members, and both destructors would
    // clean up the same instance.
    Lv2TestHost (const Lv2TestHost&) = delete;
    Lv2TestHost& operator= (const Lv2TestHost&) = delete;

    bool isValid() const { return instance != nullptr && state != nullptr; }

    void* symbol (const char* name) const { return module != nullptr ? dlsym (module, name) : nullptr; }

    float* input (int channel)  { return audio[(size_t) channel].data(); }
    // The outputs follow the two inputs, so output channel 0 is audio[2], port 2.
    float* output (int channel) { return audio[(size_t) channel + 2].data(); }

    /** The control port of the parameter with this index (in the host's parameter order). */
    float& parameter (int index) { return controls[(size_t) (firstParameterPort + index)]; }

    static int indexOf (const std::string& id)
    {
        for (int i = 0; i < numParameters; ++i)
            if (id == parameterIds[(size_t) i])
                return i;

        // An unknown id ends the test program at once, since a made-up index would reach a wrong
        // control port.
        std::abort();
    }

    /** One block; allocates nothing on the host's side. */
    void run (int numSamples)
    {
        auto* output = reinterpret_cast<LV2_Atom_Sequence*> (outputEvents.data());
        // An output port's size field tells the plug-in how much room it has, and the plug-in
        // replaces it with what it wrote. It is therefore set again before each block: 65536 - 8 =
        // 65528 bytes.
        output->atom = { (uint32_t) outputEvents.size() - (uint32_t) sizeof (LV2_Atom), 0 };
        // numSamples must not exceed maxBlock, the length of the connected audio buffers.
        plugin->run (instance, (uint32_t) numSamples);
    }

    /** The state text the plug-in stores (its saved state, base64), or nothing. */
    std::optional<std::string> saveState()
    {
        struct Store
        {
            LV2_URID key;
            std::optional<std::string> text;
        } store { stateKey, {} };

        const auto storeFunction = [] (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
        {
            auto& s = *static_cast<Store*> (handle);

            if (key == s.key)
                s.text = std::string (static_cast<const char*> (value), strnlen (static_cast<const char*> (value), size));

            return LV2_STATE_SUCCESS;
        };

        if (state->save (instance, storeFunction, &store, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data()) != LV2_STATE_SUCCESS)
            return std::nullopt;

        return store.text;
    }

    bool restoreState (const std::string& text)
    {
        struct Retrieve
        {
            const std::string* text;
            LV2_URID key, stringType;
        } retrieval { &text, stateKey, stringType };

        const auto retrieve = [] (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
        {
            const auto& r = *static_cast<const Retrieve*> (handle);

            if (key != r.key)
                return nullptr;

            *size = r.text->size() + 1;
            *type = r.stringType;
            *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
            return r.text->c_str();
        };

        return state->restore (instance, retrieve, &retrieval, 0, features.data()) == LV2_STATE_SUCCESS;
    }

    /** A parameter's value in a stored state text, or nothing if the state does not name it. */
    static std::optional<float> valueInState (const std::string& stateText, const std::string& id)
    {
        const auto xml = decodeBase64 (stateText);
        // The quotes around the id make the match exact, so "tone" does not find "delayTone". The
        // value attribute must directly follow the id.
        const auto key = "id=\"" + id + "\" value=\"";
        const auto at = xml.find (key);

        if (at == std::string::npos)
            return std::nullopt;

        // strtof() stops at the closing quote, so value="0.85" gives 0.85.
        return std::strtof (xml.c_str() + at + key.size(), nullptr);
    }

    const LV2_Descriptor* plugin = nullptr;
    LV2_Handle instance = nullptr;
    Lv2UridMap uridMap;
    // Mapped once, so that saving and restoring allocate nothing on the host's side.
    const LV2_URID stateKey = uridMap (std::string (pluginUri) + ":StateString"), stringType = uridMap (LV2_ATOM__String);
    LV2_URID_Map map { &uridMap, &Lv2UridMap::map };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature optionsFeature {};
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::array<const LV2_Feature*, 4> features { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
    std::string bundle;

    /** The latency the plug-in reports on its port, in samples (after a block). */
    float latency() const { return controls[6]; }

    /** The host's free-wheeling port: rendering faster than real time, an export. */
    void setFreeWheeling (bool freeWheeling) { controls[7] = freeWheeling ? 1.0f : 0.0f; }

    /** Bytes in the state text's form (the framework's own base 64, see decodeBase64()), so that
        tests can hand the plug-in any state. */
    static std::string encodeBase64 (const std::vector<uint8_t>& bytes)
    {
        auto text = std::to_string (bytes.size()) + ".";

        // Walks the data six bits at a time, and bits past the last byte count as zero. The single
        // byte 0xFF gives "1.+C": its low six bits are 63, the last character of the alphabet, and
        // the two left over make 3, which is C.
        for (size_t position = 0; position < bytes.size() * 8; position += 6)
        {
            size_t digit = 0;

            for (size_t bit = 0; bit < 6; ++bit)
                if ((position + bit) / 8 < bytes.size() && ((bytes[(position + bit) / 8] >> ((position + bit) % 8)) & 1) != 0)
                    digit |= (size_t) 1 << bit;

            text += base64Alphabet[digit];
        }

        return text;
    }

    /** The framework's own base64 form: the byte count, a dot, then six bits a character from
        its alphabet, lowest bits first. */
    static std::string decodeBase64 (const std::string& text)
    {
        // The first dot is the separator; later ones are digits, since the dot also stands for
        // zero in the alphabet.
        const auto dot = text.find ('.');

        if (dot == std::string::npos)
            return {};

        const auto size = (size_t) std::strtoul (text.c_str(), nullptr, 10);
        const std::string alphabet = base64Alphabet;
        // The declared count fixes the result's length: missing digits leave zero bytes, and bits
        // beyond it are dropped below.
        std::string bytes (size, '\0');

        for (size_t i = dot + 1, position = 0; i < text.size(); ++i, position += 6)
        {
            const auto digit = alphabet.find (text[i]);

            if (digit == std::string::npos)
                break;

            for (size_t bit = 0; bit < 6; ++bit)
                if (((digit >> bit) & 1) != 0 && (position + bit) / 8 < size)
                    bytes[(position + bit) / 8] = (char) (bytes[(position + bit) / 8] | (1 << ((position + bit) % 8)));
        }

        return bytes;
    }

private:
    static constexpr const char* base64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    void* module = nullptr;
    int32_t maxBlock, minBlock = 1, sequenceSize = 65536;
    int64_t maxBlock64;
    double maxBlockDouble;
    std::array<LV2_Options_Option, 3> options {};
    const LV2_State_Interface* state = nullptr;
    std::array<std::vector<float>, 4> audio;
    std::vector<uint8_t> inputEvents, outputEvents;
    std::array<float, numPorts> controls {};
};
} // namespace lumenfold::test
