#include "Vst3TestHost.h"
#include "StateBytes.h"

#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;

/** The VST3 parameter ID rule: a 31-multiplier string hash with the top bit cleared. */
Vst::ParamID hashedParameterId (const std::string& identifier)
{
    uint32_t hash = 0;

    for (auto c : identifier)
        hash = hash * 31u + (uint32_t) (unsigned char) c;

    return hash & 0x7fffffffu;
}

class Vst3Component : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded());
        factory = module.createFactory();
        ASSERT_NE (factory, nullptr);
        instance = std::make_unique<Vst3Instance> (*factory, &host);
        ASSERT_TRUE (instance->isValid());
    }

    Vst::HostApplication host;
    Vst3Module module { builtVst3Binary() };
    IPtr<IPluginFactory> factory;
    std::unique_ptr<Vst3Instance> instance;
};

TEST_F (Vst3Component, ElevenParametersWithHashedIdsTitlesAndDefaults)
{
    struct Expected { const char* id; const char* title; double defaultValue; };
    const Expected expected[] {
        { "amount", "impression", 0.5 },          { "tone", "impression tone", 0.25 },
        { "glitter", "shine", 0.0 },              { "glitterTone", "shine tone", 0.0 },
        { "time", "scatter", 0.0 },               { "delayAmount", "shimmer", 0.0 },
        { "delayTone", "shimmer tone", 0.0 },     { "reverbAmount", "shadow", 0.0 },
        { "reverbTone", "shadow tone", 0.0 },     { "decay", "decay", 0.25 },
    };

    auto& controller = *instance->controller;
    ASSERT_EQ (controller.getParameterCount(), 11);

    for (int32 i = 0; i < 10; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (i, info), kResultOk);

        EXPECT_EQ (info.id, hashedParameterId (expected[i].id));
        EXPECT_EQ (toUtf8 (info.title), expected[i].title);
        EXPECT_EQ (toUtf8 (info.shortTitle), std::string (expected[i].title).substr (0, 8));
        EXPECT_NEAR (info.defaultNormalizedValue, expected[i].defaultValue, 1e-7);
        EXPECT_EQ (info.stepCount, 0);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
        EXPECT_TRUE (info.flags & Vst::ParameterInfo::kCanAutomate);
        EXPECT_FALSE (info.flags & Vst::ParameterInfo::kIsBypass);
        EXPECT_NEAR (controller.getParamNormalized (info.id), expected[i].defaultValue, 1e-7);
    }

    Vst::ParameterInfo bypass {};
    ASSERT_EQ (controller.getParameterInfo (10, bypass), kResultOk);
    EXPECT_EQ (bypass.id, 0x62797073u);
    EXPECT_EQ (toUtf8 (bypass.title), "Bypass");
    EXPECT_EQ (bypass.stepCount, 1);
    EXPECT_EQ (bypass.defaultNormalizedValue, 0.0);
    EXPECT_TRUE (bypass.flags & Vst::ParameterInfo::kIsBypass);

    Vst::String128 text {};
    ASSERT_EQ (controller.getParamStringByValue (hashedParameterId ("amount"), 0.5, text), kResultOk);
    EXPECT_EQ (toUtf8 (text), "0.50");
}

TEST_F (Vst3Component, BusesAndFixedAnswersAsTheHostSeesThem)
{
    auto& component = *instance->component;
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    Vst::BusInfo input {}, output {};
    ASSERT_EQ (component.getBusInfo (Vst::kAudio, Vst::kInput, 0, input), kResultOk);
    ASSERT_EQ (component.getBusInfo (Vst::kAudio, Vst::kOutput, 0, output), kResultOk);
    EXPECT_EQ (toUtf8 (input.name), "Input");
    EXPECT_EQ (toUtf8 (output.name), "Output");
    EXPECT_EQ (input.channelCount, 2);
    EXPECT_EQ (output.channelCount, 2);

    auto& processor = *instance->processor;
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_NE (processor.canProcessSampleSize (Vst::kSample64), kResultTrue);
    EXPECT_EQ (processor.getLatencySamples(), 0u);

    // A mono-to-stereo arrangement is refused; mono-to-mono is accepted.
    auto mono = Vst::SpeakerArr::kMono, stereo = Vst::SpeakerArr::kStereo;
    EXPECT_NE (processor.setBusArrangements (&mono, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ (processor.setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
}

TEST_F (Vst3Component, StateTravelsToAFreshInstanceWithTheTrailer)
{
    const auto crafted = wrapXml (stateXml (paramElement ("amount", "0.8") + paramElement ("time", "0.37")
                                            + paramElement ("decay", "0.61")));
    ASSERT_TRUE (instance->restoreState ({ crafted.begin(), crafted.end() }));

    const auto saved = instance->saveState();
    ASSERT_GT (saved.size(), 15u + 8u);

    // Plug-in bytes first, then the framework's trailer ending in its tag.
    const auto* bytes = reinterpret_cast<const uint8_t*> (saved.data());
    EXPECT_EQ (readLittleEndian32 (bytes), 0x21324356u);
    const auto pluginBytes = readLittleEndian32 (bytes + 4) + 9;
    ASSERT_LT (pluginBytes, saved.size());
    EXPECT_EQ (std::string (saved.end() - 15, saved.end()), "JUCEPrivateData");

    Vst3Instance fresh (*factory, &host);
    ASSERT_TRUE (fresh.isValid());
    ASSERT_TRUE (fresh.restoreState (saved));

    EXPECT_NEAR (fresh.controller->getParamNormalized (hashedParameterId ("amount")), 0.8, 1e-6);
    EXPECT_NEAR (fresh.controller->getParamNormalized (hashedParameterId ("time")), 0.37, 1e-6);
    EXPECT_NEAR (fresh.controller->getParamNormalized (hashedParameterId ("decay")), 0.61, 1e-6);
    EXPECT_EQ (fresh.saveState(), saved);
}

TEST_F (Vst3Component, StereoAudioPassesThroughUnchanged)
{
    constexpr int blockSize = 256;
    ASSERT_TRUE (instance->startProcessing (48000.0, blockSize));

    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int block = 0; block < 8; ++block)
    {
        std::vector<std::vector<float>> input (2, std::vector<float> (blockSize));
        std::vector<std::vector<float>> output (2, std::vector<float> (blockSize, 99.0f));

        for (auto& channel : input)
            for (auto& sample : channel)
                sample = noise (random);

        ASSERT_TRUE (instance->process (input, output, blockSize));
        EXPECT_EQ (output, input) << "block " << block;
    }
}
} // namespace
