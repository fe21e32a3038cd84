#pragma once

#include <cstdio>

namespace lumenfold::render
{
/** A one-line bar on stderr, redrawn in place; silent unless stderr is a terminal. */
class ProgressBar
{
public:
    explicit ProgressBar (bool wanted);
    ~ProgressBar();

    void update (double fraction);
    void finish();

private:
    bool enabled;
    int shownPercent = -1;
};
} // namespace lumenfold::render
