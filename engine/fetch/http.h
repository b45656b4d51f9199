// HTTP as a fetch needs it, through libcurl: one request at a time, a pause between
// requests, HTTP Basic authentication, TLS verified against the system's certificates,
// redirects followed only within the host asked, conditional requests, and bodies streamed
// to a file. Timeouts, cut transfers and 5xx answers are tried again after growing pauses.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "fetch/credentials.h"

namespace zenk::fetch {

// JRDB's member area.
inline constexpr char kDefaultBaseUrl[] = "https://jrdb.com/member/";

struct HttpSettings {
    std::chrono::milliseconds pause{1000};           // at least this between two requests
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds stallTimeout{60};           // a transfer with no byte for this long is given up
    int tries = 3;                                   // for timeouts, cut transfers and 5xx
    std::chrono::milliseconds retryPause{2000};      // before the second try; doubled before each next
    std::string caFile;                              // "" for the system's certificates
};

// The settings, with what the environment sets for them: ZENK_FETCH_PAUSE_MS (the pause
// between requests), ZENK_FETCH_STALL_SECONDS, ZENK_FETCH_CONNECT_SECONDS and
// ZENK_FETCH_RETRY_PAUSE_MS. Tests set them against a server of their own.
HttpSettings DefaultHttpSettings();

// The pause to keep between requests to `baseUrl`: JRDB's own hosts get at least a second
// whatever the settings say.
std::chrono::milliseconds PauseFor(const HttpSettings& settings, const std::string& baseUrl);

enum class HttpOutcome {
    Ok,            // 200 (or 206 completing a partial file)
    NotModified,   // 304: what the cache holds is current
    NotFound,      // 404 or 410
    Refused,       // 401 or 403: the credentials were refused
    Failed,        // anything else, after the tries; `error` says what
    Cancelled,
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;                 // the last HTTP status, 0 when none came
    std::string etag, lastModified; // the validators of a 200
    std::string contentType;
    long long bytes = 0;            // bytes received by this request
    std::u16string error;           // in Japanese, for Failed
};

// The validators of what the cache holds, sent as If-None-Match / If-Modified-Since.
struct Validators {
    std::string etag, lastModified;
};

class HttpClient {
public:
    HttpClient(HttpSettings settings, Credentials credentials);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Receives progress (bytes, total; total 0 while unknown) and answers whether to stop.
    using Progress = std::function<bool(long long bytes, long long total)>;

    // GET url into memory (an index page).
    HttpResult get(const std::string& url, std::string& body, const Progress& progress = {});
    // GET url into the file `path`. Conditional on `cached` when it holds a validator (a 304
    // leaves the file alone). When `partial` holds the validators the bytes already in
    // `path` came under, only the rest is asked for (Range with If-Range) and appended;
    // otherwise the file is written anew. A transfer cut off is tried again the same way.
    HttpResult download(const std::string& url, const std::string& path, const Validators& cached,
                        const Validators& partial, const Progress& progress = {});

    int requests() const { return requests_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int requests_ = 0;
};

}  // namespace zenk::fetch
