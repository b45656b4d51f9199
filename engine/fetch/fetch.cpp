/*
 * Runs a JRDB download from start to import. FetchJrdb refuses a yearly fetch in busy hours unless
 * --force is given, then takes the data folder's lock. A Fetch reads the index pages to plan the
 * files and downloads each one into the cache; afterwards every file the cache lists as pending is
 * imported in a single import. Fetch holds references to the caller's request, credentials,
 * listener and summary, so each outcome is written straight into the summary, and stop() records a
 * status that ends both plan and download.
 */
#include "fetch/fetch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include "fetch/archivecheck.h"
#include "fetch/cache.h"
#include "fetch/remote.h"
#include "folder/appfolder.h"
#include "text/numbers.h"
#include "text/sjis.h"

namespace zenk::fetch {

namespace {

// How long a fetch waits for a prediction or an import that holds the folder.
constexpr std::chrono::milliseconds kLockPatience{2000};

std::u16string U(const std::string& s) { return FromUtf8(s); }

// "2026-12-20".
std::u16string DateText(const std::string& yyyymmdd) {
    return U(yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2));
}

// From 1024*1024 bytes up the size is shown in MB with one decimal, below that in KB: 1572864
// bytes give "1.5 MB" and 512 bytes give "0.5 KB".
std::u16string SizeText(long long bytes) {
    char text[32];
    if (bytes >= 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1024.0);
    return U(text);
}

std::u16string RefusedText(const Credentials& credentials) {
    // With no credentials, the refusal is explained as missing credentials, listing the three ways
    // to give them; otherwise the message names where the refused credentials came from.
    if (credentials.empty())
        return u"JRDB の会員ページに入れません（HTTP 401/403）。会員IDとパスワードがありません: "
               u"--user と --password-stdin で渡すか、ダウンロードの画面でキーリングに保存するか、"
               u"~/.netrc に書いてください。";
    return u"JRDB に会員IDかパスワードを拒否されました（" + credentials.sourceText() +
           u"）。会員IDとパスワードを確かめてください。ダウンロードはここで止めました。";
}

const std::u16string kBusyHoursText =
    u"開催日の 8 時から 19 時までは、過去の年のデータをまとめてダウンロードしないよう JRDB が求めています。"
    u"19 時を過ぎてからにするか、それでも続けるときは --force を付けてください。";

// Whether JRDB lists a pre-race pack for today (a race day on a weekday, a holiday's
// meeting) and now is within its busy hours.
bool IsRaceDayNow(const RemoteKind& paci, const std::vector<std::string>& links) {
    const std::time_t now = std::time(nullptr);
    if (!InRaceHours(now)) return false;
    const std::string today = JapanDate(now);
    for (const std::string& link : links)
        if (DailyPackDate(paci, link.substr(link.rfind('/') + 1)) == today) return true;
    return false;
}

// One fetch in progress.
class Fetch {
public:
    Fetch(const FetchRequest& request, const Credentials& credentials, const FetchOptions& options,
          FetchListener& listener, FetchSummary& summary)
        : request_(request),
          credentials_(credentials),
          listener_(listener),
          summary_(summary),
          cache_(options.cacheFolder.empty() ? DownloadCache::DefaultFolder() : options.cacheFolder),
          http_(WithPause(options.http, request.baseUrl), credentials) {}

    // Reads the index pages and lists the files to ask for; false when the fetch stops.
    bool plan();
    // Asks for every planned file; false when the fetch stops.
    bool download();
    const DownloadCache& cache() const { return cache_; }

private:
    static HttpSettings WithPause(HttpSettings settings, const std::string& base) {
        settings.pause = PauseFor(settings, base);
        return settings;
    }
    // The links of an index page; nullopt when it cannot be had (and the fetch may stop).
    std::optional<std::vector<std::string>> index(const std::string& relative, bool optional);
    // Always returns false, so a caller can return stop(...) directly; a busy-hours stop also adds
    // its reason to the errors.
    bool stop(FetchStatus status) {
        summary_.status = status;
        if (status == FetchStatus::NeedsForce) summary_.errors.push_back(kBusyHoursText);
        return false;
    }
    void downloadOne(const RemoteFile& file);

    const FetchRequest& request_;
    const Credentials& credentials_;
    FetchListener& listener_;
    FetchSummary& summary_;
    DownloadCache cache_;
    HttpClient http_;
    std::vector<RemoteFile> planned_;
    bool stopped_ = false;
};

std::optional<std::vector<std::string>> Fetch::index(const std::string& relative, bool optional) {
    const std::string url = JoinUrl(request_.baseUrl, relative);
    std::string page;
    // The progress counts are ignored here; the callback only passes on the listener's
    // cancellation.
    HttpResult r = http_.get(url, page, [&](long long, long long) { return listener_.cancelled(); });
    switch (r.outcome) {
        case HttpOutcome::Ok: return PageLinks(page, url);
        case HttpOutcome::Refused:
            summary_.errors.push_back(RefusedText(credentials_));
            stop(FetchStatus::Refused);
            return std::nullopt;
        case HttpOutcome::Cancelled: stop(FetchStatus::Cancelled); return std::nullopt;
        case HttpOutcome::NotFound:
            // A missing optional page is silent and leaves the status Ok, so planning goes on
            // without it.
            if (!optional) summary_.errors.push_back(U(url) + u": 一覧のページがありません（HTTP 404）。");
            return std::nullopt;
        // A 304 here is reported like a failure, with the HTTP layer's error text.
        case HttpOutcome::NotModified:
        case HttpOutcome::Failed:
            summary_.errors.push_back(U(url) + u": 一覧のページを読めません: " + r.error + u"。");
            // No answer at all, after the tries: every other request would fare the same.
            if (r.status == 0) stop(FetchStatus::Failed);
            // When the server did answer with some HTTP status, the error is only recorded and
            // planning carries on without this page.
            return std::nullopt;
    }
    return std::nullopt;
}

bool Fetch::plan() {
    // A non-empty start date asks for daily files and a first year above 0 asks for yearly
    // archives; one request can ask for both, and a kind that is both daily and yearly is planned
    // both ways.
    const bool daily = !request_.from.empty();
    const bool yearly = request_.firstYear > 0;
    // The dates some daily kind lists, and what each kind lists: a date one kind has and
    // another lacks is not published yet for the latter.
    std::set<std::string> raceDates;
    std::vector<std::pair<const RemoteKind*, std::set<std::string>>> listed;
    for (const RemoteKind& kind : kRemoteKinds) {
        if (daily && kind.daily && kind.master) {
            // The masters' folder may have no page of its own: the data folder's lists them too.
            std::optional<std::vector<std::string>> links = index(DailyIndex(kind), true);
            // The fallback page is read only when the kind's own page gave no links and nothing
            // stopped the fetch; a refusal or cancellation on the first page skips it.
            if (summary_.status == FetchStatus::Ok && !links) links = index("data/index.html", true);
            if (summary_.status != FetchStatus::Ok) return false;
            // The newest master up to the period's end: the jockeys as they stood.
            std::vector<RemoteFile> all;
            // Starting from "00000000" takes every master dated up to the period's end, and only
            // the last of them is planned.
            if (links) all = DailyFiles(kind, *links, request_.baseUrl, "00000000", request_.to);
            if (!all.empty())
                planned_.push_back(all.back());
            else
                summary_.notPublished.push_back(U(std::string(kind.kind)));
        } else if (daily && kind.daily) {
            std::optional<std::vector<std::string>> links = index(DailyIndex(kind), false);
            if (summary_.status != FetchStatus::Ok) return false;
            if (links) {
                // Only PACI's links are checked for a pack dated today, and only when years were
                // asked for and --force was not given.
                if (yearly && !request_.force && kind.kind == "PACI" && IsRaceDayNow(kind, *links))
                    return stop(FetchStatus::NeedsForce);
                std::set<std::string>& dates = listed.emplace_back(&kind, std::set<std::string>{}).second;
                for (RemoteFile& f : DailyFiles(kind, *links, request_.baseUrl, request_.from, request_.to)) {
                    dates.insert(f.date);
                    raceDates.insert(f.date);
                    planned_.push_back(std::move(f));
                }
            }
        }
        if (yearly && kind.yearly) {
            // Not every kind has yearly archives: a missing page or year is a note.
            std::optional<std::vector<std::string>> links = index(YearlyIndex(kind), true);
            if (summary_.status != FetchStatus::Ok) return false;
            std::vector<RemoteFile> files;
            if (links) files = YearlyFiles(kind, *links, request_.baseUrl, request_.firstYear, request_.lastYear);
            std::set<int> years;
            for (RemoteFile& f : files) {
                years.insert(f.year);
                planned_.push_back(std::move(f));
            }
            for (int y = request_.firstYear; y <= request_.lastYear; ++y)
                if (!years.count(y)) summary_.notPublished.push_back(U(std::string(kind.kind)) + u" " + Str(long(y)) + u"年");
        }
    }
    // Each listed daily kind is checked against every date that any kind listed: if PACI lists two
    // dates and another kind lists only the first, the second is recorded as not yet published for
    // that kind.
    for (const auto& [kind, dates] : listed)
        for (const std::string& date : raceDates)
            if (!dates.count(date)) summary_.notPublished.push_back(U(std::string(kind->kind)) + u" " + DateText(date));
    // This note is given only when no errors were recorded, so a failed index page is not reported
    // as an empty period.
    if (daily && raceDates.empty() && summary_.errors.empty())
        summary_.notes.push_back(DateText(request_.from) + u" から " + DateText(request_.to) +
                                 u" までに公開された日ごとのデータはありません。");
    return true;
}

void Fetch::downloadOne(const RemoteFile& file) {
    std::u16string error;
    if (!cache_.prepare(file.cachePath, error)) {
        summary_.errors.push_back(error);
        return;
    }
    const std::string part = cache_.partOf(file.cachePath);
    // The cache's validators make the request conditional; a file the cache does not hold is asked
    // for whole.
    HttpResult r = http_.download(file.url, part, cache_.validators(file.cachePath), {},
                                  [&](long long bytes, long long total) {
                                      listener_.downloadProgress(bytes, total);
                                      return listener_.cancelled();
                                  });
    // Bytes are counted whatever the outcome, including a download that failed or was cancelled
    // part way.
    summary_.bytes += r.bytes;
    const std::u16string name = U(file.name);
    switch (r.outcome) {
        case HttpOutcome::Ok: {
            std::u16string why;
            // A response that succeeded over HTTP but is not an archive is discarded and reported,
            // and the fetch moves on to the next file.
            if (!CheckArchive(part, why)) {
                cache_.discardPart(file.cachePath);
                summary_.errors.push_back(name + u": ダウンロードしたものが書庫ではありません（" + why +
                                          u"）。ログインのページなどが返ったのかもしれません。");
                return;
            }
            if (!cache_.commit(file.cachePath, {r.etag, r.lastModified}, error)) {
                summary_.errors.push_back(error);
                return;
            }
            ++summary_.downloaded;
            return;
        }
        case HttpOutcome::NotModified:
            // Every outcome other than Ok removes the part file, so none is left under the .part
            // name.
            cache_.discardPart(file.cachePath);
            ++summary_.unchanged;
            return;
        case HttpOutcome::NotFound:
            // Listed but not there (yet): as a file not published.
            cache_.discardPart(file.cachePath);
            summary_.notPublished.push_back(name);
            return;
        case HttpOutcome::Refused:
            cache_.discardPart(file.cachePath);
            summary_.errors.push_back(RefusedText(credentials_));
            stop(FetchStatus::Refused);
            return;
        case HttpOutcome::Cancelled:
            cache_.discardPart(file.cachePath);
            stop(FetchStatus::Cancelled);
            return;
        // A single file's failure is recorded and the fetch goes on; only a refusal or a
        // cancellation stops it.
        case HttpOutcome::Failed:
            cache_.discardPart(file.cachePath);
            summary_.errors.push_back(name + u": " + r.error + u"。");
            return;
    }
}

bool Fetch::download() {
    for (size_t i = 0; i < planned_.size(); ++i) {
        if (listener_.cancelled()) return stop(FetchStatus::Cancelled);
        // The count passed is the number of files left after this one: with three planned, the
        // first call gets 2.
        listener_.downloadStarted(planned_[i].name, int(planned_.size() - i - 1));
        downloadOne(planned_[i]);
        // Ends only on a stop from downloadOne; per-file errors leave the status Ok and the loop
        // continues.
        if (summary_.status != FetchStatus::Ok) return false;
    }
    return true;
}

}  // namespace

int FetchSummary::exitStatus() const {
    switch (status) {
        case FetchStatus::Ok: return 0;
        case FetchStatus::Refused: return 3;
        case FetchStatus::NeedsForce: return 2;
        // Busy, Failed and Cancelled all give 1.
        default: return 1;
    }
}

std::vector<std::u16string> FetchSummary::lines(bool verbose, std::u16string_view listHint) const {
    std::vector<std::u16string> out;
    // A fetch stopped before its first download says only why.
    const bool started = status == FetchStatus::Ok || status == FetchStatus::Failed || status == FetchStatus::Cancelled;
    if (started)
        out.push_back(u"ダウンロード: 新しいファイル " + Str(long(downloaded)) + u"（" + SizeText(bytes) +
                      u"）、変わっていないファイル " + Str(long(unchanged)));
    if (!notPublished.empty()) {
        std::u16string list;
        for (const std::u16string& n : notPublished) list += (list.empty() ? u"" : u"、") + n;
        out.push_back(u"まだ公開されていないもの: " + list);
    }
    for (const std::u16string& n : notes) out.push_back(u"注意: " + n);
    for (const std::u16string& e : errors) out.push_back(u"エラー: " + e);
    if (status == FetchStatus::Cancelled) out.push_back(u"ダウンロードは途中で取り消されました。次のダウンロードで続きが行われます。");
    if (import) {
        for (std::u16string& line : import->lines(verbose, listHint)) out.push_back(std::move(line));
    } else if (started && status != FetchStatus::Cancelled) {
        out.push_back(u"取り込み: 新しいデータはありません。");
    }
    return out;
}

FetchSummary FetchJrdb(const AppFolder& folder, const FetchRequest& request, const Credentials& credentials,
                       const FetchOptions& options, FetchListener& listener) {
    FetchSummary summary;
    // Checked before the lock and before any request, so a refused run touches neither the network
    // nor the folder.
    if (request.firstYear > 0 && !request.force && InBusyHours()) {
        summary.status = FetchStatus::NeedsForce;
        summary.errors.push_back(kBusyHoursText);
        return summary;
    }
    // The warning is given only when there are credentials and the origin uses plain http.
    if (!credentials.empty() && Origin(request.baseUrl).rfind("http://", 0) == 0)
        listener.warning(u"注意: " + U(Origin(request.baseUrl)) +
                         u" は http:// なので、会員IDとパスワードが暗号化されずに送られます。");

    // Waits up to kLockPatience for a prediction or import that holds the folder; the lock is kept
    // through the import, which is handed it.
    RunLock lock = folder.lock(kLockPatience);
    if (!lock.held()) {
        summary.status = FetchStatus::Busy;
        summary.errors.push_back(u"データフォルダー " + U(folder.path()) +
                                 u" では予想か取り込みを実行中です。終わってからもう一度ダウンロードしてください。");
        return summary;
    }
    Fetch fetch(request, credentials, options, listener, summary);
    if (fetch.plan()) fetch.download();
    // A refusal returns before importing, so pending files from this run or earlier runs wait for
    // the next fetch.
    if (summary.status == FetchStatus::Refused) return summary;

    // What came in, now or in a run cut off before its import, goes in in one import; a
    // cancelled fetch leaves it for the next.
    std::vector<std::string> pending = fetch.cache().pending();
    // A fetch stopped during planning, for example by busy hours or an unreachable server, still
    // imports what earlier runs left pending.
    if (!pending.empty() && summary.status != FetchStatus::Cancelled && !listener.cancelled()) {
        summary.import = jrdb::ImportJrdb(folder, pending, options.import, listener, lock);
        // A file the import refused stays listed, so that no data is lost to a store that
        // could not take it; the next fetch tries it again.
        if (summary.import->ok()) fetch.cache().imported(pending);
        // A cancellation inside the import makes the whole fetch count as cancelled.
        if (summary.import->cancelled) summary.status = FetchStatus::Cancelled;
    }
    if (listener.cancelled() && summary.status == FetchStatus::Ok) summary.status = FetchStatus::Cancelled;
    // Errors collected along the way, or an import that did not succeed, turn an otherwise
    // finished fetch into Failed, which exitStatus reports as 1.
    if (summary.status == FetchStatus::Ok && (!summary.errors.empty() || (summary.import && !summary.import->ok())))
        summary.status = FetchStatus::Failed;
    return summary;
}

}  // namespace zenk::fetch
