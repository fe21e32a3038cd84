/*
 * Declares an editor that keeps ten knobs in step with the processor's parameters. Each knob is
 * bound by parameter id to the processor's value tree state through an attachment, so values
 * travel both ways. An array of pointers to these members gives access by row. The editor holds
 * the processor by reference, so the processor has to outlive it.
 */
#pragma once

#include "CustomLookAndFeel.h"
#include "PluginProcessor.h"

class OrvanelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::ChangeListener
{
public:
    explicit OrvanelAudioProcessorEditor (OrvanelAudioProcessor& p);
    ~OrvanelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** One knob with its caption, bound to one parameter. */
    struct Control
    {
        Control (juce::AudioProcessorValueTreeState& state, const char* parameterId)
            : attachment (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, knob))
        {
        }

        juce::Label caption;
        juce::Slider knob;
        /* Declared after the knob it refers to, so the knob exists when the attachment is made and
           is still there when the attachment is destroyed. */
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    /** Where a row of the control table goes and how it looks. */
    struct ControlLayout
    {
        const char* parameterId;
        const char* caption;
        juce::Rectangle<int> knobBounds, captionBounds;
        bool centre;
    };

    static const std::array<ControlLayout, 10> controlLayouts;

    /* There is no bounds check, so row has to be below 10; row 4 gives timeControl. */
    Control& getControl (size_t row) noexcept { return *controls[row]; }
    juce::Label& getTitleLabel() noexcept     { return titleLabel; }
    juce::Label& getCreditLabel() noexcept    { return creditLabel; }

private:
    /* Has to come before the controls, whose initialisers read it. */
    OrvanelAudioProcessor& processorRef;

    /* The looks precede the labels and knobs, so they are destroyed after any of these that use
       them. */
    CustomLookAndFeel knobLookAndFeel;
    CustomLookAndFeel centreLookAndFeel;
    CustomLookAndFeel2 titleLookAndFeel;

    juce::Label titleLabel;
    juce::Label creditLabel;

    juce::Image backgroundImage;

    Control amountControl { processorRef.valueTreeState, "amount" };
    Control toneControl { processorRef.valueTreeState, "tone" };
    Control glitterControl { processorRef.valueTreeState, "glitter" };
    Control glitterToneControl { processorRef.valueTreeState, "glitterTone" };
    Control timeControl { processorRef.valueTreeState, "time" };
    Control delayAmountControl { processorRef.valueTreeState, "delayAmount" };
    Control delayToneControl { processorRef.valueTreeState, "delayTone" };
    Control reverbAmountControl { processorRef.valueTreeState, "reverbAmount" };
    Control reverbToneControl { processorRef.valueTreeState, "reverbTone" };
    Control decayControl { processorRef.valueTreeState, "decay" };

    /* Same order as the parameter table, so a row number means the same parameter in both. */
    const std::array<Control*, 10> controls { &amountControl, &toneControl, &glitterControl, &glitterToneControl,
                                              &timeControl, &delayAmountControl, &delayToneControl,
                                              &reverbAmountControl, &reverbToneControl, &decayControl };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelAudioProcessorEditor)
};
