/*  A hostile host, through the VST3 interfaces (the framework's VST3 host, the road a DAW
    takes), on a virtual display:
    - instances created and destroyed over and over, some never prepared;
    - every common sample rate from 22.05 to 192 kHz; block sizes changing on every call from
      0 to the prepared maximum, and now and then a block longer than announced;
    - automation arriving on the audio thread between blocks, the host bypass switched, while
      the message thread turns knobs, saves and restores state and opens and closes the editor.
    Afterwards no output sample may be NaN or infinite, and the state last restored must be
    what the plug-in reports. LUMENFOLD_TORTURE_SECONDS sets the time per sample rate. */

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

namespace
{
constexpr int preparedBlockSize = 512;
constexpr double sampleRates[] = { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (LUMENFOLD_VST3_BUNDLE).getFullPathName());

    if (found.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found[0], rate, preparedBlockSize, error);
}

std::vector<float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            values.push_back (parameter->getValue());
    return values;
}

/** What a careless host or a misbehaving plug-in earlier in the chain hands over now and then. */
constexpr float hostileValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 1.0e30f, std::numeric_limits<float>::max() };

template <typename Random>
float hostileValue (Random& random)
{
    return hostileValues[random() % std::size (hostileValues)];
}

/** The audio thread: blocks of changing sizes, automation and bypass between them. */
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& p, unsigned seed) : plugin (p), random (seed)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        keepGoing = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<bool> automate { true };
    std::atomic<long> blocks { 0 }, longBlocks { 0 }, emptyBlocks { 0 }, automationChanges { 0 }, nonFinite { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, preparedBlockSize * 3);
        juce::MidiBuffer midi;
        std::uniform_int_distribution<int> size (0, preparedBlockSize), coin (0, 99);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f), sample (-1.0f, 1.0f);
        const auto parameters = plugin.getParameters();

        while (keepGoing)
        {
            const auto isLong = coin (random) == 0;
            const auto numSamples = isLong ? preparedBlockSize * 3 : size (random);
            buffer.setSize (2, numSamples, false, false, true);

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < numSamples; ++n)
                    buffer.setSample (c, n, sample (random) * 0.5f);

            // Now and then one sample that is not finite or absurdly loud.
            const auto hostileChannel = numSamples > 0 && coin (random) < 2 ? coin (random) % 2 : -1;
            const auto hostileSample = hostileChannel >= 0 ? coin (random) % numSamples : -1;

            if (hostileChannel >= 0)
                buffer.setSample (hostileChannel, hostileSample, hostileValue (random));

            if (automate && coin (random) < 20 && ! parameters.isEmpty())
            {
                auto* parameter = parameters[coin (random) % parameters.size()];
                const auto value = coin (random) < 5 ? hostileValue (random) : unit (random);
                parameter->setValue (parameter == plugin.getBypassParameter() ? (float) (coin (random) % 2) : value);
                ++automationChanges;
            }

            plugin.processBlock (buffer, midi);
            midi.clear();

            // Every output sample must be finite, except the hostile one itself: with the host
            // bypass on (which a restored state may switch without this thread knowing), the
            // input passes through untouched, whatever it holds.
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < numSamples; ++n)
                    if (! std::isfinite (buffer.getSample (c, n)) && ! (c == hostileChannel && n == hostileSample))
                        ++nonFinite;

            ++blocks;
            longBlocks += isLong ? 1 : 0;
            emptyBlocks += numSamples == 0 ? 1 : 0;
        }
    }

    juce::AudioPluginInstance& plugin;
    std::mt19937 random;
    std::atomic<bool> keepGoing { true };
    std::thread thread;
};

/** The message thread's part, one step per timer tick, sample rate after sample rate. */
class Torture final : private juce::Timer
{
public:
    explicit Torture (int millisecondsPerRate) : perRate (millisecondsPerRate) { startTimer (2); }

    ~Torture() override { stopTimer(); }

    bool finished = false;
    std::vector<std::string> failures;
    long knobTurns = 0, stateRestores = 0, editorsOpened = 0, totalBlocks = 0, totalLongBlocks = 0,
         totalEmptyBlocks = 0, totalAutomation = 0;

private:
    void timerCallback() override
    {
        if (plugin == nullptr && ! startNextRate())
            return finish();

        if (juce::Time::getMillisecondCounter() - rateStarted >= (juce::uint32) perRate)
            return endRate();

        std::uniform_int_distribution<int> action (0, 99);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const auto choice = action (random);
        const auto parameters = plugin->getParameters();

        if (choice < 50)
        {
            auto* parameter = parameters[action (random) % (parameters.size() - 1)];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (action (random) < 5 ? hostileValue (random) : unit (random));
            parameter->endChangeGesture();
            ++knobTurns;
        }
        else if (choice < 80)
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            savedStates.push_back (state);
            const auto& restore = savedStates[(size_t) action (random) % savedStates.size()];
            plugin->setStateInformation (restore.getData(), (int) restore.getSize());
            ++stateRestores;
        }
        else if (editor == nullptr)
        {
            editor.reset (plugin->createEditorIfNeeded());

            if (editor != nullptr)
            {
                editor->addToDesktop (0);
                editor->setVisible (true);
                ++editorsOpened;
            }
        }
        else
        {
            editor.reset();
        }
    }

    bool startNextRate()
    {
        if (rateIndex >= std::size (sampleRates))
            return false;

        const auto rate = sampleRates[rateIndex++];
        plugin = createInstance (rate);

        if (plugin == nullptr)
        {
            failures.push_back ("no instance at " + std::to_string (rate));
            return false;
        }

        plugin->prepareToPlay (rate, preparedBlockSize);
        audio = std::make_unique<AudioThread> (*plugin, (unsigned) rateIndex);
        rateStarted = juce::Time::getMillisecondCounter();
        savedStates.clear();
        return true;
    }

    void endRate()
    {
        // Automation stops, a last state is restored: it must be what the plug-in reports.
        audio->automate = false;
        juce::Thread::sleep (20);
        editor.reset();

        auto* reference = createInstance (48000.0).release();
        std::mt19937 pick (rateIndex);
        for (auto* parameter : reference->getParameters())
            if (parameter != reference->getBypassParameter())
                parameter->setValueNotifyingHost ((float) (pick() % 101) / 100.0f);

        juce::MemoryBlock last;
        reference->getStateInformation (last);
        const auto expected = parameterValues (*reference);
        delete reference;

        plugin->setStateInformation (last.getData(), (int) last.getSize());
        juce::Thread::sleep (20);
        audio->stop();

        const auto reported = parameterValues (*plugin);
        std::string difference;

        for (size_t i = 0; i < expected.size(); ++i)
            if (i >= reported.size() || std::abs (reported[i] - expected[i]) > 1.0e-6f)
                difference += " #" + std::to_string (i) + " " + (i < reported.size() ? std::to_string (reported[i]) : "-")
                            + " not " + std::to_string (expected[i]);

        if (! difference.empty())
            failures.push_back ("the last state restored is not what the plug-in reports at rate index "
                                + std::to_string (rateIndex) + ":" + difference);

        if (audio->nonFinite > 0)
            failures.push_back (std::to_string (audio->nonFinite.load()) + " non-finite samples at rate index " + std::to_string (rateIndex));

        totalBlocks += audio->blocks;
        totalLongBlocks += audio->longBlocks;
        totalEmptyBlocks += audio->emptyBlocks;
        totalAutomation += audio->automationChanges;

        audio.reset();
        plugin->releaseResources();
        plugin.reset();
    }

    void finish()
    {
        stopTimer();
        finished = true;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    const int perRate;

    // The framework's VST3 host shares one run loop between its instances and deletes it with
    // the last one, even when that happens inside the loop's own dispatch of a callback it
    // still has queued (a use after free in the host, not the plug-in). One instance kept for
    // the whole run keeps the run loop alive until the dispatch loop has ended.
    std::unique_ptr<juce::AudioPluginInstance> runLoopKeeper = createInstance (44100.0);

    size_t rateIndex = 0;
    juce::uint32 rateStarted = 0;
    std::mt19937 random { 2024 };
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<AudioThread> audio;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<juce::MemoryBlock> savedStates;
};

TEST (HostTorture, InstancesComeAndGoWithAndWithoutPreparation)
{
    constexpr int rounds = 24;
    juce::AudioBuffer<float> buffer (2, preparedBlockSize);

    for (int round = 0; round < rounds; ++round)
    {
        auto plugin = createInstance (44100.0);
        ASSERT_NE (plugin, nullptr) << "round " << round;

        if (round % 3 == 0)
            continue;   // created and destroyed, never prepared

        if (round % 3 == 1)
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            continue;   // state traffic, still never prepared
        }

        plugin->prepareToPlay (sampleRates[(size_t) round % std::size (sampleRates)], preparedBlockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        plugin->processBlock (buffer, midi);
        plugin->releaseResources();
    }
}

TEST (HostTorture, AudioAutomationStateAndEditorAtOnceAtEverySampleRate)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "needs a display";

    const auto seconds = juce::SystemStats::getEnvironmentVariable ("LUMENFOLD_TORTURE_SECONDS", "1.5").getDoubleValue();
    const auto started = juce::Time::getMillisecondCounterHiRes();

    Torture torture (juce::roundToInt (seconds * 1000.0));
    juce::MessageManager::getInstance()->runDispatchLoop();

    ASSERT_TRUE (torture.finished);
    for (const auto& failure : torture.failures)
        ADD_FAILURE() << failure;

    EXPECT_GT (torture.totalBlocks, 0);
    EXPECT_GT (torture.totalLongBlocks, 0);
    EXPECT_GT (torture.totalEmptyBlocks, 0);
    EXPECT_GT (torture.knobTurns, 0);
    EXPECT_GT (torture.stateRestores, 0);
    EXPECT_GT (torture.editorsOpened, 0);

    std::printf ("torture: %.1f s, %zu sample rates, %ld blocks (%ld empty, %ld longer than announced), "
                 "%ld automation changes on the audio thread, %ld knob turns, %ld state restores, %ld editors opened\n",
                 (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, std::size (sampleRates),
                 torture.totalBlocks, torture.totalEmptyBlocks, torture.totalLongBlocks, torture.totalAutomation,
                 torture.knobTurns, torture.stateRestores, torture.editorsOpened);
}
} // namespace
