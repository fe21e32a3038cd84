#include "PrivateDisplay.h"

#include <cerrno>
#include <iterator>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace lumenfold::render
{
namespace
{
constexpr int startupTimeoutMs = 15000;

/** Atoms a window manager would normally have created, which the framework only looks up and
    would otherwise hand to the server as "None" when it sets up a window. */
constexpr const char* windowManagerAtoms[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
    "_NET_WM_ALLOWED_ACTIONS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
};
} // namespace

bool PrivateDisplay::start (std::string& error)
{
    int pipeEnds[2];

    if (pipe (pipeEnds) != 0)
        return (error = "cannot start Xvfb", false);

    // Xvfb picks a free display number itself and writes it to the descriptor it is given.
    // It is told to die with this process, so a crash cannot leave it running.
    const auto fd = std::to_string (pipeEnds[1]);
    const char* const argv[] = { "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                                 "-nolisten", "tcp", "-noreset", nullptr };
    const auto parent = getpid();
    server = fork();

    if (server == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);

        if (getppid() != parent)
            _exit (1);

        const auto quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, STDOUT_FILENO);
        dup2 (quiet, STDERR_FILENO);
        close (pipeEnds[0]);
        execvp ("Xvfb", const_cast<char* const*> (argv));
        _exit (127);
    }

    close (pipeEnds[1]);

    if (server < 0)
    {
        close (pipeEnds[0]);
        return (error = "cannot start Xvfb", false);
    }

    std::string number;
    pollfd wait { pipeEnds[0], POLLIN, 0 };

    while (number.find ('\n') == std::string::npos && poll (&wait, 1, startupTimeoutMs) > 0)
    {
        char chunk[16];
        const auto got = read (pipeEnds[0], chunk, sizeof (chunk));

        if (got <= 0)
            break;

        number.append (chunk, (size_t) got);
    }

    close (pipeEnds[0]);

    if (number.empty() || number.find_first_not_of ("0123456789\n") != std::string::npos)
    {
        int status = 0;
        const auto exited = waitpid (server, &status, WNOHANG) == server;
        const auto notInstalled = exited && WIFEXITED (status) && WEXITSTATUS (status) == 127;
        return (error = notInstalled ? "Xvfb is not installed (needed to draw the editor without a screen)"
                                     : "Xvfb did not start", false);
    }

    const auto name = ":" + number.substr (0, number.find ('\n'));
    connection = XOpenDisplay (name.c_str());

    if (connection == nullptr)
        return (error = "cannot connect to Xvfb", false);

    Atom created[std::size (windowManagerAtoms)];
    XInternAtoms (connection, const_cast<char**> (windowManagerAtoms), (int) std::size (windowManagerAtoms), False, created);
    XSync (connection, False);

    setenv ("DISPLAY", name.c_str(), 1);
    return true;
}

PrivateDisplay::~PrivateDisplay()
{
    if (connection != nullptr)
        XCloseDisplay (connection);

    if (server > 0)
    {
        kill (server, SIGTERM);
        waitpid (server, nullptr, 0);
    }
}
} // namespace lumenfold::render
