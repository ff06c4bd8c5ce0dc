/*
 * Fetches update-server answers over HTTPS with libcurl. HttpsGetStream accepts only an https
 * address with a host, sets up one easy handle that verifies the peer and host, allows only https
 * and follows no redirects, then runs the transfer with two callbacks sharing a TTransfer.
 * WriteBody hands only the bytes of a 2xx answer to the caller's sink; Progress ends the transfer
 * on the stop flag or a stall. The flags left in TTransfer are then read in a fixed order to pick
 * one RUpdateError, and HttpsGet collects a whole body up to a byte limit.
 */
#include "core/shell/uUpdates_Http.h"

#include <chrono>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace {

void InitCurl()
{
    // curl_global_init must run before any other libcurl call and is not thread-safe, so call_once
    // lets exactly the first caller, on whatever thread, do it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlUrlDeleter
{
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct TCurlDeleter
{
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Falls back to the whole url when libcurl cannot parse it or yields no host, so an error message
// always names something.
std::string HostOf(const std::string& url)
{
    InitCurl();
    std::unique_ptr<CURLU, TCurlUrlDeleter> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return url;
    char* host = nullptr;
    if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host)
        return url;
    std::string result = host;
    curl_free(host);
    return result;
}

// Shared by WriteBody and Progress through libcurl's user pointer; it lives on HttpsGetStream's
// stack for the length of curl_easy_perform. LastBytes starts at -1 so the first progress call
// always counts as progress.
struct TTransfer
{
    CURL* Curl = nullptr;
    const RHttpsOptions* Options = nullptr;
    const std::function<bool(const char*, size_t)>* Sink = nullptr;
    bool SinkRefused = false;
    long RefusedStatus = 0;
    bool Stalled = false;
    curl_off_t LastBytes = -1;
    std::chrono::steady_clock::time_point LastProgress = std::chrono::steady_clock::now();
};

bool IsSuccess(long status)
{
    return status >= 200 && status < 300;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    const size_t n = size * count;
    long status = 0;
    // The status is read per chunk; on a non-2xx status, returning CURL_WRITEFUNC_ERROR makes
    // curl_easy_perform fail, and HttpsGetStream then reports the status instead of the write
    // error.
    curl_easy_getinfo(t->Curl, CURLINFO_RESPONSE_CODE, &status);
    // The body of an error page never reaches the sink (nor a part file).
    if (!IsSuccess(status)) {
        t->RefusedStatus = status;
        return CURL_WRITEFUNC_ERROR;
    }
    // An empty chunk is acknowledged as taken (0 equals n) without calling the sink.
    if (n == 0)
        return 0;
    if (!(*t->Sink)(data, n)) {
        t->SinkRefused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return n;
}

// Called by libcurl during the transfer, also while nothing arrives: the stop flag and the
// stall time end the transfer here.
int Progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto* t = static_cast<TTransfer*>(user);
    // A nonzero return aborts with CURLE_ABORTED_BY_CALLBACK, which ErrorOf reports as
    // "Error_UpdateStopped".
    if (t->Options->Stop && t->Options->Stop->load())
        return 1;
    const auto now = std::chrono::steady_clock::now();
    // Until the TLS handshake is done the connect timeout rules; the stall time starts after.
    curl_off_t connected = 0;
    curl_easy_getinfo(t->Curl, CURLINFO_APPCONNECT_TIME_T, &connected);
    // Example: with StallTimeout 30, while the handshake time is still 0 the clock restarts on
    // every call; once connected, a byte count stuck at 1000 for 30 seconds sets Stalled and
    // aborts.
    if (connected == 0 || received + sent != t->LastBytes) {
        t->LastBytes = received + sent;
        t->LastProgress = now;
    } else if (now - t->LastProgress >= std::chrono::seconds(t->Options->StallTimeout)) {
        t->Stalled = true;
        return 1;
    }
    return 0;
}

// The error buffer's text is preferred to libcurl's generic text for the code.
RUpdateError ErrorOf(CURLcode code, const std::string& url, const char* detail)
{
    const std::string host = HostOf(url);
    const std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return {"Error_UpdateAddress", {url}};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
        return {"Error_UpdateCertificate", {host, text}};
    case CURLE_OPERATION_TIMEDOUT:
        return {"Error_UpdateTimeout", {host}};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return {"Error_UpdateConnect", {host, text}};
    case CURLE_ABORTED_BY_CALLBACK:
        return {"Error_UpdateStopped", {}};
    default:
        return {"Error_UpdateTransfer", {host, text}};
    }
}

bool IsHttpsUrl(const std::string& url)
{
    InitCurl();
    std::unique_ptr<CURLU, TCurlUrlDeleter> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    bool ok = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
              && curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && scheme && host
              && std::string(scheme) == "https" && *host != '\0';
    curl_free(scheme);
    curl_free(host);
    return ok;
}

} // namespace

bool IsUpdateUrl(const std::string& url)
{
    // The base is joined with the request's own path and query.
    return IsHttpsUrl(url) && url.find_first_of("?# \t\r\n") == std::string::npos;
}

bool HttpsGetStream(const std::string& url,
                    const RHttpsOptions& options,
                    const std::function<bool(const char* data, size_t size)>& sink,
                    RUpdateError& error)
{
    // Cleared first so that a sink refusal returns false with an empty error, leaving the reason
    // to the caller.
    error = {};
    if (!IsHttpsUrl(url)) {
        error = {"Error_UpdateAddress", {url}};
        return false;
    }
    InitCurl();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) {
        error = {"Error_UpdateTransfer", {HostOf(url), "curl_easy_init"}};
        return false;
    }
    CURL* c = curl.get();
    TTransfer t;
    t.Curl = c;
    t.Options = &options;
    t.Sink = &sink;
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A 3xx answer is therefore not followed and ends as a non-2xx status.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.CAFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, options.CAFile.c_str());
    // Keeps libcurl from using signals for its timeouts, which matters because the transfer runs
    // on a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.ConnectTimeout));
    // libcurl copies string options, so the temporary may end with this statement.
    curl_easy_setopt(c, CURLOPT_USERAGENT, ("Tumbral/" + ProgramVersion()).c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Order matters: a stall also aborts through the callback, so it is checked before the general
    // code mapping; a non-2xx answer with no body never reaches WriteBody, hence the second status
    // test.
    if (t.SinkRefused)
        return false;
    if (t.Stalled) {
        error = {"Error_UpdateTimeout", {HostOf(url)}};
        return false;
    }
    if (t.RefusedStatus != 0 || (rc == CURLE_OK && !IsSuccess(status))) {
        error = {"Error_UpdateStatus", {HostOf(url), std::to_string(status)}};
        return false;
    }
    if (rc != CURLE_OK) {
        error = ErrorOf(rc, url, detail);
        return false;
    }
    return true;
}

bool HttpsGet(const std::string& url,
              const RHttpsOptions& options,
              size_t limit,
              std::string& body,
              RUpdateError& error)
{
    body.clear();
    bool tooLarge = false;
    bool ok = HttpsGetStream(
        url,
        options,
        [&](const char* data, size_t size) {
            // Example: with limit 4096 and 4000 bytes held, a 200-byte chunk gives 4200 and is
            // refused, the transfer ends and the error names the limit.
            if (body.size() + size > limit) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return true;
        },
        error);
    if (tooLarge)
        error = {"Error_UpdateAnswerTooLarge", {HostOf(url), std::to_string(limit)}};
    if (!ok)
        body.clear();
    return ok;
}
