/*
 * Carries out a fetch's HTTP through libcurl's easy interface. HttpClient owns one easy handle
 * inside Impl, and both get and download go to Impl::request. request loops over attempts and,
 * within each attempt, over redirect hops, and each hop is one call to once. once sets every
 * option anew, adds the conditional and range headers, waits out the pause, and performs the
 * request while the header, body and progress callbacks fill one Exchange. request turns that
 * Exchange into an HttpResult and decides whether to retry and whether a cut body can be resumed.
 * Calls on one client share the handle, the request count and the time of the last request.
 */
#include "fetch/http.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "fetch/remote.h"
#include "text/sjis.h"

namespace zenk::fetch {

namespace {

// At most this many redirects are followed in one attempt. Hops 0 to 4 may follow a 3xx, so a
// sixth 3xx in a row ends the request as Failed.
constexpr int kMaxRedirects = 5;

std::u16string U(const std::string& s) { return FromUtf8(s); }

// curl_global_init runs once per process, however many clients are built, and before the first
// easy handle is made.
void InitCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Strips trailing CR, LF, space and tab, then leading space and tab, so a header value keeps no
// line ending. An all-blank value becomes "".
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t start = s.find_first_not_of(" \t");
    return start == std::string::npos ? "" : s.substr(start);
}

// The host of a URL without scheme and port ("jrdb.com").
std::string HostOf(const std::string& url) {
    std::string origin = Origin(url);
    if (origin.empty()) return "";
    std::string host = origin.substr(origin.find("://") + 3);
    if (host.front() == '[') return host.substr(0, host.find(']') + 1);
    return host.substr(0, host.find(':'));
}

// The origin is lowercased, so the scheme matches whatever its case.
bool IsHttps(const std::string& url) { return Origin(url).rfind("https://", 0) == 0; }

// What one exchange with the server brought.
struct Exchange {
    // Where the body of a 200 or 206 goes: a file, or memory.
    std::FILE* file = nullptr;
    // Cleared when the first body byte of a 200 or 206 arrives, so a retried get never keeps an
    // earlier attempt's bytes.
    std::string* memory = nullptr;
    long long resumeFrom = 0;             // bytes the file held before a ranged request
    // The caller's callback; it is given counts offset by resumeFrom.
    const HttpClient::Progress* progress = nullptr;
    // Set when the callback asks to stop. request checks it before looking at the curl code.
    bool cancelled = false;

    // From the headers of the final response (a new status line starts them anew).
    std::string etag, lastModified, contentType, contentRange;
    // The body as it came.
    bool bodyStarted = false;
    bool bodyToSink = false;              // a 200/206 whose body is the file's
    bool writeFailed = false;
    // Every body byte handed to OnBody in this hop, whether it went to the sink or was dropped
    // past the errorBody limit.
    long long received = 0;
    std::string errorBody;                // the first bytes of any other answer
    // Set by the header probe from each status line, then overwritten after the transfer by
    // libcurl's response code when that code is nonzero.
    long status = 0;
};

// libcurl calls this once per header line, status lines included. A status line clears the saved
// headers, so only the final response's headers count: after a 302 carrying an ETag, only the
// 200's headers survive. Names are matched lowercased and values are trimmed. Returning the full
// size tells libcurl the line was consumed.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        x.etag.clear();
        x.lastModified.clear();
        x.contentType.clear();
        x.contentRange.clear();
        return size * count;
    }
    auto colon = line.find(':');
    if (colon == std::string::npos) return size * count;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string value = Trim(line.substr(colon + 1));
    if (name == "etag") x.etag = value;
    else if (name == "last-modified") x.lastModified = value;
    else if (name == "content-type") x.contentType = value;
    else if (name == "content-range") x.contentRange = value;
    return size * count;
}

// The start of a "bytes N-M/T" range, or -1.
long long RangeStart(const std::string& contentRange) {
    auto space = contentRange.find(' ');
    if (space == std::string::npos) return -1;
    try {
        return std::stoll(contentRange.substr(space + 1));
    } catch (...) {
        return -1;
    }
}

// Picks the sink on the first body chunk of a hop. A 200 or 206 goes to the file or to memory; any
// other status keeps only up to 4096 bytes in errorBody. Returning fewer bytes than given makes
// libcurl abort with a write error, which request reads.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    if (!x.bodyStarted) {
        x.bodyStarted = true;
        if (x.status == 200 || x.status == 206) {
            x.bodyToSink = true;
            if (x.file) {
                // A ranged answer continues the file only where it asked; a whole answer
                // starts it anew.
                long long at = x.status == 206 ? x.resumeFrom : 0;
                // A 206 whose range does not start at resumeFrom aborts without setting
                // writeFailed. request then sees a write error with status 206 and retries from
                // byte 0.
                if (x.status == 206 && RangeStart(x.contentRange) != x.resumeFrom) return 0;
                // The flush comes first so buffered bytes cannot land after the cut. The file is
                // then cut to `at` and positioned there. A 200 answering an If-Range whose version
                // changed gives `at` = 0 and replaces the partial bytes.
                if (std::fflush(x.file) != 0 || ::ftruncate(fileno(x.file), at) != 0 ||
                    std::fseek(x.file, long(at), SEEK_SET) != 0) {
                    x.writeFailed = true;
                    return 0;
                }
            } else if (x.memory) {
                x.memory->clear();
            }
        }
    }
    if (x.bodyToSink) {
        if (x.file && std::fwrite(data, 1, n, x.file) != n) {
            x.writeFailed = true;
            return 0;
        }
        // get and download never set both sinks, so exactly one takes each chunk.
        if (x.memory) x.memory->append(data, n);
    } else if (x.errorBody.size() < 4096) {
        // Keeps the first 4096 bytes at most: with 4000 held, a 500-byte chunk adds 96.
        x.errorBody.append(data, std::min(n, 4096 - x.errorBody.size()));
    }
    x.received += static_cast<long long>(n);
    return n;
}

// Reports whole-file figures by adding resumeFrom. Resuming at 400 with 100 of 600 received, the
// callback sees 500 of 1000. An unknown total of 0 stays 0. A true answer sets cancelled, and the
// nonzero return makes libcurl abort the transfer.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& x = *static_cast<Exchange*>(user);
    if (x.progress && *x.progress && (*x.progress)(x.resumeFrom + now, total > 0 ? x.resumeFrom + total : 0)) {
        x.cancelled = true;
        return 1;
    }
    return 0;
}

// Failures worth another try: timeouts, refused connections, cut or empty transfers, TLS handshake
// errors and HTTP/2 errors. An unresolved host or a failed certificate check is final.
bool Transient(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_COULDNT_CONNECT:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return true;
        default: return false;
    }
}

// The text in libcurl's error buffer is preferred over its generic message for the code. The code
// then picks the Japanese wording placed around that text.
std::u16string CurlError(CURLcode code, const char* detail) {
    std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return u"応答がありません（時間切れ: " + U(text) + u"）";
        case CURLE_COULDNT_RESOLVE_HOST: return u"サーバーが見つかりません（" + U(text) + u"）";
        case CURLE_COULDNT_CONNECT: return u"サーバーにつながりません（" + U(text) + u"）";
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING: return u"転送が途中で切れました（" + U(text) + u"）";
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM: return u"サーバーの証明書を確かめられません（" + U(text) + u"）";
        default: return u"通信できませんでした（" + U(text) + u"）";
    }
}

}  // namespace

struct HttpClient::Impl {
    HttpSettings settings;
    Credentials credentials;
    CURL* curl = nullptr;
    std::chrono::steady_clock::time_point lastRequest{};
    // Stays false until the first request, so the first request never waits.
    bool asked = false;

    // Keeps to the pause between requests.
    void waitTurn() {
        if (asked) {
            auto next = lastRequest + settings.pause;
            auto now = std::chrono::steady_clock::now();
            if (next > now) std::this_thread::sleep_for(next - now);
        }
        asked = true;
    }

    // One request to `url`, following no redirect; the status in x.status.
    CURLcode once(const std::string& url, Exchange& x, const Validators& cached, const Validators& partial,
                  std::string& location, std::string& detail) {
        // Resetting drops every option of the previous request, so headers, ranges and credentials
        // never carry over. The handle itself, with its connections, is kept.
        curl_easy_reset(curl);
        char error[CURL_ERROR_SIZE] = "";
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "zenk/" ZENK_VERSION);
        // Redirects are left to request, which checks each target's host and scheme before
        // following it.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeout.count() * 1000));
        // With a limit of 1 byte per second, a transfer that receives nothing for stallTimeout
        // seconds is aborted as a timeout.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(settings.stallTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.caFile.c_str());
        // With Netrc, libcurl takes the user and password from the given file and from nowhere
        // else. Any other source hands them over directly. Both use Basic authentication.
        switch (credentials.source()) {
            case CredentialSource::None: break;
            case CredentialSource::Netrc:
                curl_easy_setopt(curl, CURLOPT_NETRC, long(CURL_NETRC_REQUIRED));
                curl_easy_setopt(curl, CURLOPT_NETRC_FILE, credentials.netrcFile().c_str());
                curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
                break;
            default:
                curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
                curl_easy_setopt(curl, CURLOPT_USERNAME, credentials.user().c_str());
                curl_easy_setopt(curl, CURLOPT_PASSWORD, credentials.password().c_str());
        }
        curl_slist* headers = nullptr;
        if (!cached.etag.empty()) headers = curl_slist_append(headers, ("If-None-Match: " + cached.etag).c_str());
        if (!cached.lastModified.empty())
            headers = curl_slist_append(headers, ("If-Modified-Since: " + cached.lastModified).c_str());
        // If-Range carries the partial file's ETag, or its Last-Modified when it has no ETag. The
        // server then answers 206 with the rest only if the version is unchanged, and a whole 200
        // otherwise; OnBody handles both.
        if (x.resumeFrom > 0) {
            headers = curl_slist_append(headers, ("Range: bytes=" + std::to_string(x.resumeFrom) + "-").c_str());
            const std::string& validator = partial.etag.empty() ? partial.lastModified : partial.etag;
            headers = curl_slist_append(headers, ("If-Range: " + validator).c_str());
        }
        if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &x);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &x);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x);
        // The status is known before the first byte of the body.
        struct StatusProbe {
            // Takes the three characters after the first space of a status line, so "HTTP/1.1 206
            // Partial Content" gives 206. It runs before OnHeader, so OnBody already knows the
            // status on the first body chunk.
            static size_t header(char* data, size_t size, size_t count, void* user) {
                auto& ex = *static_cast<Exchange*>(user);
                std::string_view line(data, size * count);
                if (line.starts_with("HTTP/")) {
                    auto space = line.find(' ');
                    ex.status = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
                }
                return OnHeader(data, size, count, user);
            }
        };
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, StatusProbe::header);

        // The pause is kept right before the transfer, after every option has been set.
        waitTurn();
        CURLcode code = curl_easy_perform(curl);
        lastRequest = std::chrono::steady_clock::now();
        curl_slist_free_all(headers);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        // libcurl's code replaces the probe's only when it is nonzero, so a transfer that failed
        // midway keeps any status the probe saw.
        if (status) x.status = status;
        char* redirect = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect);
        // The Location target as libcurl resolved it, even with following off; "" when the answer
        // had none.
        location = redirect ? redirect : "";
        // Copied out now, because the error buffer lives on this call's frame.
        detail = error;
        return code;
    }

    // Returns Failed unless a branch below sets another outcome. Each attempt starts again from
    // firstUrl. Each hop gets a fresh Exchange and counts in `requests`, so a redirect followed by
    // a 200 counts two.
    HttpResult request(int& requests, const std::string& firstUrl, std::FILE* file,
                       std::string* memory, const Validators& cached, Validators partial,
                       const HttpClient::Progress& progress) {
        HttpResult result;
        if (!curl) {
            result.error = u"通信の準備ができませんでした。";
            return result;
        }
        std::chrono::milliseconds pause = settings.retryPause;
        // The bytes already in the file, sent as the start of the Range. It is 0, and so no Range
        // is sent, unless partial holds a validator.
        long long have = 0;
        if (file && (!partial.etag.empty() || !partial.lastModified.empty())) {
            std::fseek(file, 0, SEEK_END);
            have = std::ftell(file);
        }
        for (int attempt = 1;; ++attempt) {
            std::string url = firstUrl;
            Exchange x;
            CURLcode code = CURLE_OK;
            std::string detail;
            for (int hop = 0;; ++hop) {
                x = Exchange{};
                x.file = file;
                x.memory = memory;
                x.progress = &progress;
                x.resumeFrom = have;
                std::string location;
                ++requests;
                code = once(url, x, cached, partial, location, detail);
                // Leaves the hop loop on any curl failure, on any status outside 300 to 399, and
                // on a 304, which is a 3xx but no redirect.
                if (code != CURLE_OK || x.status < 300 || x.status >= 400 || x.status == 304) break;
                // A redirect is followed within the host asked only, and never from https to
                // http: the credentials go with every request.
                if (location.empty() || hop >= kMaxRedirects) {
                    result.status = int(x.status);
                    result.error = u"転送先が多すぎるか、ありません（HTTP " + U(std::to_string(x.status)) + u"）";
                    return result;
                }
                if (HostOf(location) != HostOf(url) || (IsHttps(url) && !IsHttps(location))) {
                    result.status = int(x.status);
                    result.error = u"別のサーバー（" + U(Origin(location)) + u"）への転送は追いませんでした";
                    return result;
                }
                url = location;
            }
            // Only the last hop's bytes are added, but they add up over attempts: a cut try of 300
            // bytes and a whole one of 1000 report 1300.
            result.status = int(x.status);
            result.bytes += x.received;
            // Cancellation is checked first, because the abort it causes also shows up as a curl
            // error.
            if (x.cancelled) {
                result.outcome = HttpOutcome::Cancelled;
                return result;
            }
            if (x.writeFailed) {
                result.error = u"ダウンロードしたデータを書き込めません（ディスクがいっぱいかもしれません）";
                return result;
            }
            bool retry = false;
            if (code != CURLE_OK) {
                result.error = CurlError(code, detail.c_str());
                retry = Transient(code);
                // A 206 that starts elsewhere than asked is written off: the whole file next time.
                if (code == CURLE_WRITE_ERROR && x.status == 206) {
                    partial = {};
                    have = 0;
                    retry = true;
                }
            } else if (x.status == 200 || x.status == 206) {
                result.outcome = HttpOutcome::Ok;
                result.etag = x.etag;
                result.lastModified = x.lastModified;
                result.contentType = x.contentType;
                // If flushing the last buffered bytes fails, the 200 becomes Failed, though the
                // validators stay set.
                if (file && std::fflush(file) != 0) {
                    result.outcome = HttpOutcome::Failed;
                    result.error = u"ダウンロードしたデータを書き込めません";
                }
                return result;
            } else if (x.status == 304) {
                result.outcome = HttpOutcome::NotModified;
                return result;
            } else if (x.status == 401 || x.status == 403) {
                result.outcome = HttpOutcome::Refused;
                return result;
            } else if (x.status == 404 || x.status == 410) {
                result.outcome = HttpOutcome::NotFound;
                return result;
            } else {
                result.error = u"サーバーが HTTP " + U(std::to_string(x.status)) + u" を返しました";
                // Only a 5xx is tried again. Any other status, such as 400 or 429, ends the
                // request at once.
                retry = x.status >= 500;
            }
            // With tries at 3 there are at most three attempts, and the last failure's result is
            // returned.
            if (!retry || attempt >= settings.tries) return result;
            // What came of a cut transfer stays when the server said which version it was;
            // the next try asks for the rest of that version only.
            if (file && x.bodyToSink && (x.status == 200 || x.status == 206) && (!x.etag.empty() || !x.lastModified.empty())) {
                std::fflush(file);
                std::fseek(file, 0, SEEK_END);
                have = std::ftell(file);
                partial = {x.etag, x.lastModified};
            }
            // The pause doubles each time: with retryPause at 2000 ms, the waits before the second
            // and third attempts are 2000 and 4000 ms, on top of the request pause.
            std::this_thread::sleep_for(pause);
            pause *= 2;
        }
    }
};

// Each variable must be a whole non-negative decimal. "1500" is taken; "", "1.5" and "-1" fall
// back to the built-in value. The stall and connect timeouts are raised to at least one second,
// while both pauses may be 0. tries and caFile are not read from the environment.
HttpSettings DefaultHttpSettings() {
    HttpSettings s;
    auto number = [](const char* name, long fallback) {
        const char* text = std::getenv(name);
        if (!text || !*text) return fallback;
        char* end = nullptr;
        long value = std::strtol(text, &end, 10);
        return *end == 0 && value >= 0 ? value : fallback;
    };
    s.pause = std::chrono::milliseconds(number("ZENK_FETCH_PAUSE_MS", long(s.pause.count())));
    s.stallTimeout = std::chrono::seconds(std::max(1L, number("ZENK_FETCH_STALL_SECONDS", long(s.stallTimeout.count()))));
    s.connectTimeout =
        std::chrono::seconds(std::max(1L, number("ZENK_FETCH_CONNECT_SECONDS", long(s.connectTimeout.count()))));
    s.retryPause = std::chrono::milliseconds(number("ZENK_FETCH_RETRY_PAUSE_MS", long(s.retryPause.count())));
    return s;
}

std::chrono::milliseconds PauseFor(const HttpSettings& settings, const std::string& baseUrl) {
    const std::string host = HostOf(baseUrl);
    const bool jrdb = host == "jrdb.com" || (host.size() > 9 && host.ends_with(".jrdb.com"));
    return jrdb ? std::max(settings.pause, std::chrono::milliseconds(1000)) : settings.pause;
}

// If curl_easy_init fails, curl stays null and every request then returns Failed at once.
HttpClient::HttpClient(HttpSettings settings, Credentials credentials) : impl_(std::make_unique<Impl>()) {
    InitCurl();
    impl_->settings = std::move(settings);
    impl_->credentials = std::move(credentials);
    impl_->curl = curl_easy_init();
}

HttpClient::~HttpClient() {
    if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

// Passes no validators, so a page is never asked for conditionally or resumed.
HttpResult HttpClient::get(const std::string& url, std::string& body, const Progress& progress) {
    body.clear();
    return impl_->request(requests_, url, nullptr, &body, {}, {}, progress);
}

HttpResult HttpClient::download(const std::string& url, const std::string& path, const Validators& cached,
                                const Validators& partial, const Progress& progress) {
    HttpResult result;
    const bool resume = !partial.etag.empty() || !partial.lastModified.empty();
    // "ab+" creates a missing file without emptying an existing one, so the partial bytes survive;
    // "wb+" empties the file.
    std::FILE* file = std::fopen(path.c_str(), resume ? "ab+" : "wb+");
    if (file && resume) {
        // "a" would force every write to the end; the file is reopened for writing anywhere.
        std::fclose(file);
        file = std::fopen(path.c_str(), "rb+");
    }
    if (!file) {
        result.error = FromUtf8(path) + u" に書き込めません";
        return result;
    }
    result = impl_->request(requests_, url, file, nullptr, cached, partial, progress);
    // A failed close can lose buffered bytes, so it turns an Ok into Failed. Other outcomes keep
    // their own error.
    if (std::fclose(file) != 0 && result.outcome == HttpOutcome::Ok) {
        result.outcome = HttpOutcome::Failed;
        result.error = FromUtf8(path) + u" に書き込めません";
    }
    return result;
}

}  // namespace zenk::fetch
