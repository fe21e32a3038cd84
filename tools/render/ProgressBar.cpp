/*
 * Draws a progress line on stderr, rewriting it with a carriage return when the whole percentage
 * changes and closing it with a newline.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace lumenfold::render
{
namespace
{
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar (bool wanted) : enabled (wanted && isatty (STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;

    const auto percent = std::clamp ((int) (fraction * 100.0), 0, 100);

    // Skips repeats, so many small blocks cost little terminal output: 0.503 and 0.509 both show
    // as 50%.
    if (percent == shownPercent)
        return;

    shownPercent = percent;
    const auto filled = percent * barWidth / 100;
    const auto bar = std::string ((size_t) filled, '#') + std::string ((size_t) (barWidth - filled), '.');
    std::fprintf (stderr, "\rrendering [%s] %3d%%", bar.c_str(), percent);
    std::fflush (stderr);
}

void ProgressBar::finish()
{
    if (! enabled || shownPercent < 0)
        return;

    update (1.0);
    std::fputc ('\n', stderr);
    std::fflush (stderr);
    shownPercent = -1;
    // Makes the destructor's own call to finish() do nothing.
    enabled = false;
}
} // namespace lumenfold::render
