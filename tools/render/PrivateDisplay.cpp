#include "PrivateDisplay.h"

#include "X11Support.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>


namespace lumenfold::render
{
namespace
{
constexpr int startupTimeoutMs = 15000;

} // namespace

PrivateDisplay::Launch PrivateDisplay::launch (int displayNumber)
{
    int pipeEnds[2];

    if (pipe (pipeEnds) != 0)
        return Launch::failed;

    // Xvfb writes the display number to the descriptor it is given once it accepts clients,
    // and exits at once if the number is taken. It is told to die with this process, so a
    // crash cannot leave it running.
    const auto display = ":" + std::to_string (displayNumber);
    const auto fd = std::to_string (pipeEnds[1]);
    const char* const argv[] = { "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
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
        return Launch::failed;
    }

    std::string reported;
    pollfd wait { pipeEnds[0], POLLIN, 0 };

    while (reported.find ('\n') == std::string::npos && poll (&wait, 1, startupTimeoutMs) > 0)
    {
        char chunk[16];
        const auto got = read (pipeEnds[0], chunk, sizeof (chunk));

        if (got <= 0)
            break;

        reported.append (chunk, (size_t) got);
    }

    close (pipeEnds[0]);

    if (reported == std::to_string (displayNumber) + "\n")
        return Launch::started;

    kill (server, SIGKILL);
    int status = 0;
    waitpid (server, &status, 0);
    server = -1;
    return WIFEXITED (status) && WEXITSTATUS (status) == 127 ? Launch::notInstalled : Launch::failed;
}

bool PrivateDisplay::start (std::string& error)
{
    // Numbers well above the ones desktops and test runners use, and that programs with no
    // DISPLAY fall back to (:0).
    constexpr int firstDisplay = 64, lastDisplay = 160;
    auto outcome = Launch::failed;
    int number = firstDisplay;

    while ((outcome = launch (number)) == Launch::failed && number < lastDisplay)
        ++number;

    if (outcome == Launch::notInstalled)
        return (error = "Xvfb is not installed (needed to draw the editor without a screen)", false);

    if (outcome != Launch::started)
        return (error = "Xvfb did not start", false);

    const auto name = ":" + std::to_string (number);
    connection = XOpenDisplay (name.c_str());

    if (connection == nullptr)
        return (error = "cannot connect to Xvfb", false);

    x11::createWindowManagerAtoms (connection);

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
