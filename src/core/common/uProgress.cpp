/*
 * Implements the silent progress, which can echo to stderr, and the replaceable process-wide
 * progress pointer.
 */
#include "core/common/uProgress.h"

#include <cstdio>

void TSilentProgress::Show(const std::string& caption)
{
    m_shown = true;
    if (m_verbose)
        std::fprintf(stderr, "%s\n", caption.c_str());
}

void TSilentProgress::SetPercent(int percent)
{
    // The carriage return overwrites the same stderr line each time, with the percentage padded to
    // three characters.
    if (m_verbose)
        std::fprintf(stderr, "\r%3d%%", percent);
}

namespace {

TProgress*& CurrentProgress()
{
    static TSilentProgress silent;
    static TProgress* current = &silent;
    return current;
}

} // namespace

TProgress& GlobalProgress()
{
    return *CurrentProgress();
}

void SetGlobalProgress(TProgress* progress)
{
    static TSilentProgress silent;
    CurrentProgress() = progress ? progress : &silent;
}
