/*  What a careless host or a misbehaving plug-in earlier in the chain may hand over: parameter
    values that are not numbers, infinities and absurd values, through automation in process()
    and through the edit controller, and input samples that are not finite or absurdly loud.
    Each is followed by good values and good input: the plug-in must survive, its output must be
    finite in every block, it must be audible again, and the host must read back finite values. */

#include "LoadedVst3Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;
using Signal = std::vector<std::vector<float>>;
using Changes = std::vector<std::pair<Vst::ParamID, double>>;

constexpr int blockSize = 256;

const char* const parameterIds[] { "amount", "tone", "glitter", "glitterTone", "time",
                                   "delayAmount", "delayTone", "reverbAmount", "reverbTone", "decay" };

struct HostileValue
{
    const char* name;
    double value;
};

const HostileValue hostileParameterValues[] {
    { "NaN", std::numeric_limits<double>::quiet_NaN() },
    { "+infinity", std::numeric_limits<double>::infinity() },
    { "-infinity", -std::numeric_limits<double>::infinity() },
    { "huge", 1.0e300 },
    { "-huge", -1.0e300 },
    { "subnormal", 1.0e-310 },
};

/** Every stage audible: bands, shine, echoes with feedback and the reverb. */
Changes everyStageOn()
{
    return { { hashedParameterId ("amount"), 0.8 },      { hashedParameterId ("glitter"), 0.5 },
             { hashedParameterId ("time"), 0.3 },        { hashedParameterId ("delayAmount"), 0.5 },
             { hashedParameterId ("reverbAmount"), 0.5 }, { hashedParameterId ("decay"), 0.9 } };
}

class Vst3HostileValues : public LoadedVst3Module
{
protected:
    std::unique_ptr<Vst3Instance> startedInstance()
    {
        auto instance = std::make_unique<Vst3Instance> (*factory, &host);

        if (! instance->isValid() || ! instance->startProcessing (48000.0, blockSize))
            return {};

        return instance;
    }

    /** One block of noise (or of the given input), the changes at its start; false if the
        plug-in refused the block or put out anything that is not finite. */
    bool block (Vst3Instance& instance, const Changes& changes = {}, Signal input = {})
    {
        if (input.empty())
            input = noise();

        Signal output (2, std::vector<float> ((size_t) blockSize, 0.0f));

        if (! instance.process (input, output, blockSize, changes))
            return false;

        lastBlockLevel = 0.0;

        for (const auto& channel : output)
        {
            for (auto sample : channel)
            {
                if (! std::isfinite (sample))
                    return false;

                lastBlockLevel = std::max (lastBlockLevel, (double) std::abs (sample));
            }
        }

        return true;
    }

    Signal noise()
    {
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        Signal signal (2, std::vector<float> ((size_t) blockSize));

        for (auto& channel : signal)
            for (auto& sample : channel)
                sample = distribution (random);

        return signal;
    }

    /** After good values and good input the plug-in sounds again, every block finite. */
    void expectRecoversWithGoodValuesAndInput (Vst3Instance& instance, const std::string& what)
    {
        ASSERT_TRUE (block (instance, everyStageOn())) << what;

        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE (block (instance)) << what << ", block " << i << " after good values";

        EXPECT_GT (lastBlockLevel, 0.05) << what << ": silent after good values and input";
    }

    /** Each hostile value, offered to each parameter of a fresh instance that has every stage
        on: afterwards the host reads back a value within 0 to 1 (the one before, for a NaN),
        and with good values and input the instance sounds again, every block finite. */
    template <typename Offer>
    void offerHostileValuesToEveryParameter (Offer&& offer)
    {
        for (const auto* id : parameterIds)
        {
            for (const auto& hostile : hostileParameterValues)
            {
                const auto what = std::string (id) + " = " + hostile.name;
                auto instance = startedInstance();
                ASSERT_NE (instance, nullptr);

                const auto paramId = hashedParameterId (id);
                ASSERT_TRUE (block (*instance, everyStageOn())) << what;
                const auto before = instance->controller->getParamNormalized (paramId);

                offer (*instance, paramId, hostile.value, what);

                const auto readBack = instance->controller->getParamNormalized (paramId);
                EXPECT_TRUE (readBack >= 0.0 && readBack <= 1.0) << what << " reads back as " << readBack;

                if (std::isnan (hostile.value))
                {
                    EXPECT_EQ (readBack, before) << what << ": a value that is not a number changes nothing";
                }

                expectRecoversWithGoodValuesAndInput (*instance, what);
            }
        }
    }

    std::mt19937 random { 7 };
    double lastBlockLevel = 0.0;
};

TEST_F (Vst3HostileValues, AutomationOfEveryParameterInProcess)
{
    offerHostileValuesToEveryParameter ([this] (Vst3Instance& instance, Vst::ParamID id, double value, const std::string& what)
    {
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE (block (instance, i == 0 ? Changes { { id, value } } : Changes {})) << what << ", block " << i << " after the value";
    });
}

TEST_F (Vst3HostileValues, EveryParameterSetThroughTheEditController)
{
    offerHostileValuesToEveryParameter ([this] (Vst3Instance& instance, Vst::ParamID id, double value, const std::string& what)
    {
        instance.controller->setParamNormalized (id, value);

        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE (block (instance)) << what << ", block " << i << " after the value";
    });
}

TEST_F (Vst3HostileValues, InputSamplesThatAreNotFiniteOrAbsurdlyLoud)
{
    const struct
    {
        const char* name;
        float value;
    } hostileSamples[] {
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
        { "+infinity", std::numeric_limits<float>::infinity() },
        { "-infinity", -std::numeric_limits<float>::infinity() },
        { "largest float", std::numeric_limits<float>::max() },
        { "-largest float", -std::numeric_limits<float>::max() },
        { "1e30", 1.0e30f },
        { "subnormal", 1.0e-40f },
    };

    for (const auto& hostile : hostileSamples)
    {
        for (const auto everySample : { false, true })
        {
            const auto what = std::string (hostile.name) + (everySample ? " in every sample" : " in one sample");
            auto instance = startedInstance();
            ASSERT_NE (instance, nullptr);
            ASSERT_TRUE (block (*instance, everyStageOn())) << what;

            auto input = noise();

            for (auto& channel : input)
                for (size_t i = 0; i < channel.size(); ++i)
                    if (everySample || i == 17)
                        channel[i] = hostile.value;

            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE (block (*instance, {}, input)) << what << ", hostile block " << i;

            expectRecoversWithGoodValuesAndInput (*instance, what);
        }
    }
}
} // namespace
