/*
 * Shows a plug-in's editor in a desktop window and blocks until that window is closed.
 * editInWindow() runs the message loop, and the close button only stops that loop; the window is
 * then destroyed at the end of its block.
 */
#include "EditorWindow.h"

#include "WindowGrab.h"

namespace lumenfold::render
{
namespace
{
class EditorWindow final : public juce::DocumentWindow
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("lumenfold", juce::Colour (0xff1c1c1c), closeButton)
    {
        // The framework's own title bar looks and sits the same on every platform, window
        // manager or none.
        setUsingNativeTitleBar (false);
        // The window takes ownership of the editor and, with true, sizes itself to fit it.
        setContentOwned (editor, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }
};
} // namespace

bool editInWindow (juce::AudioPluginInstance& plugin, juce::String& error)
{
    if (! juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return (error = "no display to show the editor on", false);

    auto* editor = plugin.createEditorIfNeeded();

    if (editor == nullptr)
        return (error = "the plug-in has no editor", false);

    tolerateWindowErrors();

    {
        // The inner block destroys the window, and the editor with it, before the function
        // returns.
        EditorWindow window (editor);
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    return true;
}
} // namespace lumenfold::render
