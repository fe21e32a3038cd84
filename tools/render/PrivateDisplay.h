#pragma once

#include <string>
#include <sys/types.h>

struct _XDisplay;

namespace lumenfold::render
{
/** A private virtual X server (Xvfb) for the life of this object, so drawing the editor needs
    no screen and shows nothing on the user's one. Start it before the framework opens a display. */
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();

    /** Starts Xvfb and points DISPLAY at it; false (and a reason) if it cannot. */
    bool start (std::string& error);

private:
    enum class Launch { started, failed, notInstalled };
    Launch launch (int displayNumber);

    pid_t server = -1;
    _XDisplay* connection = nullptr;   // held open: it owns the atoms created for the framework
};
} // namespace lumenfold::render
