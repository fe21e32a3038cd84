/*  The LV2 module's editor tells the host of changes made on its side by writing the parameters'
    ports, which is how LV2 hosts learn of them, and asks the host to follow a new size of its
    own. This test is a small LV2 host of its own: it loads the built bundle's module, runs the
    plug-in, opens its editor in an X window (on a virtual display) with the plug-in's instance
    handed over, restores a factory preset's state on the editor's thread, as a host's preset
    menu does, and catches what the editor writes; with ui:resize offered, it resizes its window
    as the editor asks, and the editor's menu is worked with the pointer and keys (xdotool). */

#include "Lv2TestHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>   // after the test framework, whose names its macros would clash with
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using lumenfold::test::Lv2TestHost;

std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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

/** The plug-in run in the test's host, with its editor open in an X window of the test's (on the
    virtual display), reaching the plug-in through instance-access; what the editor writes to
    the ports is caught in `written`. */
struct OpenEditor
{
    enum class Resizing { notOffered, offered };

    explicit OpenEditor (Resizing resizing = Resizing::notOffered)
    {
        if (! host.isValid())
            return;

        const auto uiDescriptor = reinterpret_cast<LV2UI_DescriptorFunction> (host.symbol ("lv2ui_descriptor"));
        ui = uiDescriptor != nullptr ? uiDescriptor (0) : nullptr;
        display = XOpenDisplay (nullptr);

        if (ui == nullptr || display == nullptr)
            return;

        // As hosts' toolkits do, X errors are noted rather than ending the program: on a display
        // without a window manager, the editor's window asks for properties no manager defines.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 900, 900, 0, 0, 0);
        XMapWindow (display, window);
        XFlush (display);

        const auto write = [] (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            if (protocol == 0 && size == sizeof (float))
                static_cast<std::vector<Written>*> (controller)->push_back ({ port, *static_cast<const float*> (buffer) });
        };

        parentFeature = { LV2_UI__parent, reinterpret_cast<void*> (window) };
        instanceFeature = { LV2_INSTANCE_ACCESS_URI, host.instance };
        // As a host that offers ui:resize: its window takes the size the editor asks for.
        hostResize = { this, [] (LV2UI_Feature_Handle handle, int width, int height)
        {
            auto& self = *static_cast<OpenEditor*> (handle);
            self.sizesAskedFor.emplace_back (width, height);
            XResizeWindow (self.display, self.window, (unsigned) width, (unsigned) height);
            XFlush (self.display);
            return 0;
        } };
        resizeFeature = { LV2_UI__resize, &hostResize };
        const LV2_Feature* uiFeatures[] { &host.mapFeature, &parentFeature, &instanceFeature, &host.optionsFeature,
                                          resizing == Resizing::offered ? &resizeFeature : nullptr, nullptr };
        LV2UI_Widget widget = nullptr;
        editor = ui->instantiate (ui, Lv2TestHost::pluginUri, bundle.c_str(), write, &written, &widget, uiFeatures);
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data != nullptr ? ui->extension_data (LV2_UI__idleInterface) : nullptr);
        idle();
        written.clear();
    }

    ~OpenEditor()
    {
        if (editor != nullptr)
            ui->cleanup (editor);

        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    bool isOpen() const { return editor != nullptr; }

    /** Lets the editor's thread do what it has been asked (the host's idle calls). */
    void idle()
    {
        for (int i = 0; i < 10; ++i)
            if (idleInterface != nullptr)
                idleInterface->idle (editor);
    }

    using Size = std::pair<int, int>;

    /** The size of a window on the display. */
    Size sizeOf (Window which) const
    {
        Window root;
        int x, y;
        unsigned width = 0, height = 0, border, depth;
        XGetGeometry (display, which, &root, &x, &y, &width, &height, &border, &depth);
        return { (int) width, (int) height };
    }

    Size hostWindowSize() const { return sizeOf (window); }

    /** The editor's own window, inside the host's. */
    Size editorWindowSize() const
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree (display, window, &root, &parent, &children, &count);
        const auto size = count > 0 ? sizeOf (children[0]) : Size {};
        XFree (children);
        return size;
    }

    /** Right-clicks the editor's ground and picks the menu's item that many down, keeping the
        editor's thread going (the host's idle calls) while the pointer and the keys work. */
    void pickFromMenu (int itemsDown)
    {
        std::vector<std::string> arguments { "xdotool", "mousemove", "20", "20", "click", "3", "sleep", "0.5",
                                             "key", "--delay", "60" };
        arguments.insert (arguments.end(), (size_t) itemsDown, "Down");
        arguments.emplace_back ("Return");

        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        pid_t child = 0;
        ASSERT_EQ (posix_spawnp (&child, "xdotool", nullptr, nullptr, argv.data(), environ), 0) << "xdotool (Debian: xdotool)";
        int status = 0;

        for (int waited = 0; waitpid (child, &status, WNOHANG) == 0; ++waited)
        {
            ASSERT_LT (waited, 6000) << "xdotool did not finish";
            idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

        for (int i = 0; i < 100; ++i)
        {
            idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        XSync (display, False);
    }

    const std::string bundle = LUMENFOLD_LV2_BUNDLE "/";
    Lv2TestHost host { LUMENFOLD_LV2_BUNDLE };
    const LV2UI_Descriptor* ui = nullptr;
    Display* display = nullptr;
    Window window {};
    LV2_Feature parentFeature {}, instanceFeature {}, resizeFeature {};
    LV2UI_Resize hostResize {};
    std::vector<Size> sizesAskedFor;
    LV2UI_Handle editor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    std::vector<Written> written;
};

TEST (Lv2Editor, ChangesOnItsThreadAreWrittenToTheParameterPorts)
{
    OpenEditor session;
    auto& host = session.host;
    auto& written = session.written;
    const Preset preset (readFile (session.bundle + "presets/" + LUMENFOLD_LV2_PRESET + ".ttl"));
    ASSERT_FALSE (preset.state.empty());
    ASSERT_EQ (preset.values.size(), (size_t) Lv2TestHost::numParameters);
    ASSERT_TRUE (session.isOpen()) << "no editor (needs an X display)";
    host.run (256);
    written.clear();

    // The preset's state, restored on this thread (the editor's), as a host's preset menu does.
    ASSERT_TRUE (host.restoreState (preset.state));

    // Every parameter the preset changes is written to its port with the preset's value.
    const auto& ids = Lv2TestHost::parameterIds;
    const auto numParameters = Lv2TestHost::numParameters, firstParameterPort = Lv2TestHost::firstParameterPort;
    int changed = 0;

    for (int i = 0; i < numParameters; ++i)
    {
        const auto expected = preset.values.at (ids[(size_t) i]);
        const auto port = (uint32_t) (firstParameterPort + i);
        const Written* last = nullptr;

        for (const auto& w : written)
            if (w.port == port)
                last = &w;

        if (expected == Lv2TestHost::defaults[(size_t) i])
            continue;

        ++changed;
        ASSERT_NE (last, nullptr) << ids[(size_t) i] << " was not written";
        EXPECT_NEAR (last->value, expected, 1.0e-6f) << ids[(size_t) i];
    }

    EXPECT_GT (changed, 2);

    for (const auto& w : written)
        EXPECT_TRUE (w.port >= (uint32_t) firstParameterPort && w.port < (uint32_t) Lv2TestHost::numPorts) << "wrote port " << w.port;

    // The host takes the values into its ports; the next block follows them, and the plug-in
    // does not fight back.
    for (const auto& w : written)
        host.parameter ((int) w.port - firstParameterPort) = w.value;

    written.clear();
    host.run (256);
    EXPECT_TRUE (written.empty());
}

TEST (Lv2Editor, ShowsWhatTheHostSetsWhileAudioIsStopped)
{
    // The host sets the shine in its own view while the plug-in is not being run: the port
    // changes and the host tells the editor (port_event). The editor must follow it, without
    // writing it back.
    OpenEditor session;
    ASSERT_TRUE (session.isOpen()) << "no editor (needs an X display)";
    const auto port = (uint32_t) (Lv2TestHost::firstParameterPort + Lv2TestHost::indexOf ("glitter"));

    for (const float value : { 0.75f, 0.2f })
    {
        session.host.parameter (Lv2TestHost::indexOf ("glitter")) = value;
        session.ui->port_event (session.editor, port, sizeof (float), 0, &value);
        session.idle();

        const auto state = session.host.saveState();
        ASSERT_TRUE (state.has_value());
        EXPECT_NEAR (Lv2TestHost::valueInState (*state, "glitter").value_or (-1.0f), value, 1.0e-6f);
        EXPECT_TRUE (session.written.empty()) << "the editor echoed the host's own value";
    }

    // Values that are not for a parameter, or not a value, change nothing.
    const float notANumber = std::nanf ("");
    session.ui->port_event (session.editor, port, sizeof (float), 0, &notANumber);
    session.ui->port_event (session.editor, 0, sizeof (float), 0, &notANumber);
    session.ui->port_event (session.editor, port, 2, 0, &notANumber);
    session.idle();
    EXPECT_NEAR (Lv2TestHost::valueInState (session.host.saveState().value_or (""), "glitter").value_or (-1.0f), 0.2f, 1.0e-6f);
}
// The menu's items, keyed down from the top with no preset of the user's: twelve factory
// presets, "Save preset...", "Load preset file...", then the sizes.
constexpr int itemsDownTo50 = 15, itemsDownTo75 = 16, itemsDownTo100 = 17, itemsDownTo150 = 18;

TEST (Lv2Editor, EverySizeFromTheMenuGivesTheHostWindowThatSize)
{
    OpenEditor session (OpenEditor::Resizing::offered);
    ASSERT_TRUE (session.isOpen()) << "no editor (needs an X display)";
    session.idle();
    EXPECT_EQ (session.hostWindowSize(), OpenEditor::Size (800, 800)) << "the editor's size, asked for as it opens";

    for (const auto& [itemsDown, side] : { std::pair { itemsDownTo50, 400 }, { itemsDownTo75, 600 },
                                           { itemsDownTo150, 1200 }, { itemsDownTo100, 800 } })
    {
        SCOPED_TRACE (side);
        session.pickFromMenu (itemsDown);
        ASSERT_FALSE (session.sizesAskedFor.empty());
        EXPECT_EQ (session.sizesAskedFor.back(), OpenEditor::Size (side, side));
        EXPECT_EQ (session.hostWindowSize(), OpenEditor::Size (side, side));
        EXPECT_EQ (session.editorWindowSize(), OpenEditor::Size (side, side));
    }
}

TEST (Lv2Editor, InAHostThatCannotResizeANewSizeWaitsForTheNextOpening)
{
    {
        OpenEditor session;
        ASSERT_TRUE (session.isOpen()) << "no editor (needs an X display)";
        session.idle();
        session.pickFromMenu (itemsDownTo50);
        EXPECT_EQ (session.editorWindowSize(), OpenEditor::Size (800, 800)) << "neither cut nor in a corner";
    }

    OpenEditor again;
    ASSERT_TRUE (again.isOpen());
    again.idle();
    EXPECT_EQ (again.editorWindowSize(), OpenEditor::Size (400, 400));
}
} // namespace
