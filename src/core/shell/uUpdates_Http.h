#pragma once

#include "core/shell/uUpdates.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// The update check's HTTPS client over libcurl: certificates always verified, no redirects, a
// non-2xx status counts as no answer, a transfer that delivers nothing for the stall time is
// abandoned, and the stop flag aborts a transfer at once.
struct RHttpsOptions
{
    std::string CAFile;
    int ConnectTimeout = 15;
    int StallTimeout = 30;
    const std::atomic<bool>* Stop = nullptr;
};

// True for an https address with a host; every other scheme is refused before connecting.
bool IsUpdateUrl(const std::string& url);

// GETs the url into body; an answer above limit bytes is refused.
bool HttpsGet(const std::string& url,
              const RHttpsOptions& options,
              size_t limit,
              std::string& body,
              RUpdateError& error);

// GETs the url, handing the body's bytes to sink as they arrive (only of a 2xx answer); sink
// returns false to abandon the transfer (its own reason is then the caller's to give).
bool HttpsGetStream(const std::string& url,
                    const RHttpsOptions& options,
                    const std::function<bool(const char* data, size_t size)>& sink,
                    RUpdateError& error);
