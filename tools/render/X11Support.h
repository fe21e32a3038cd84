#pragma once

#include <X11/Xlib.h>

#include <iterator>

namespace lumenfold::x11
{
/** Creates the atoms a window manager would normally have created. On a bare virtual display
    they do not exist, and the framework, which only looks them up, would hand the server
    "None" when it sets up a window. Atoms live as long as the server. */
inline void createWindowManagerAtoms (::Display* display)
{
    static constexpr const char* names[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
    };

    Atom created[std::size (names)];
    XInternAtoms (display, const_cast<char**> (names), (int) std::size (names), False, created);
    XSync (display, False);
}

/** X errors go to whichever handler was installed last, and a plug-in's copy of the framework
    installs and removes its own. An error about a window that is going away (a plug-in view
    as its editor closes) must not end the host with Xlib's default handler, which exits. */
inline void ignoreXErrors()
{
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}
} // namespace lumenfold::x11
