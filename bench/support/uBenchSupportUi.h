#pragma once

#include "uBenchSupport.h"

// RunBenchmarks for the desktop benchmarks: drawn offscreen unless a platform is named, with the
// application created around the run and the desktop's platform services installed.
int RunUiBenchmarks(int argc,
                    char** argv,
                    const std::function<void(const std::string& home)>& setUp = {},
                    const std::function<void()>& tearDown = {});
