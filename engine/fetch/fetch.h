// A fetch: JRDB's daily packs for a period and its yearly archives, asked of the member
// area one request at a time, kept in the download cache, and everything that came in new
// imported in one import. The folder's run lock is held from the first request to the end
// of the import, so that a fetch and a prediction never run at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fetch/calendar.h"
#include "fetch/credentials.h"
#include "fetch/http.h"
#include "import/importer.h"

namespace zenk {
class AppFolder;
}

namespace zenk::fetch {

// What to fetch.
struct FetchRequest {
    // Race dates, yyyymmdd, both included: the daily packs of each date listed.
    std::string from, to;
    // Yearly archives of these years (0: none).
    int firstYear = 0, lastYear = 0;
    // The member area, ending in '/'.
    std::string baseUrl = kDefaultBaseUrl;
    // A --years fetch during a race day's busy hours goes ahead only with this set.
    bool force = false;
};

struct FetchOptions {
    HttpSettings http = DefaultHttpSettings();
    std::string cacheFolder;            // "" for DefaultCacheFolder()
    jrdb::ImportOptions import;
};

// What a fetch tells whoever runs it, on top of the import's own progress.
class FetchListener : public jrdb::ImportListener {
public:
    // Asking for `file` (a remote file name, "PACI261219.lzh"); `left` files remain after it.
    virtual void downloadStarted(const std::string& /*file*/, int /*left*/) {}
    // Bytes of the current file come in (total 0 while unknown).
    virtual void downloadProgress(long long /*bytes*/, long long /*total*/) {}
    // A warning to show once (the password travelling unencrypted); not a failure.
    virtual void warning(const std::u16string& /*text*/) {}
};

enum class FetchStatus {
    Ok,            // everything published came in (or was already in)
    Failed,        // some file failed to download, or the import refused something
    Refused,       // the member ID or password was refused (401/403): stopped at once
    Busy,          // a prediction or an import holds the folder
    NeedsForce,    // yearly archives asked during the busy hours without force
    Cancelled,
};

struct FetchSummary {
    FetchStatus status = FetchStatus::Ok;
    int downloaded = 0;                  // files that came in new or changed
    int unchanged = 0;                   // files the cache held as they are (304)
    long long bytes = 0;                 // bytes downloaded
    std::vector<std::u16string> notPublished;   // "SED 2026-12-20", in one summary line
    std::vector<std::u16string> errors;  // each names the file and what went wrong
    std::vector<std::u16string> notes;
    std::optional<jrdb::ImportSummary> import;   // when anything was imported

    // The exit status of zenk-cli fetch: 0 Ok; 1 Failed, Cancelled or Busy; 2 NeedsForce
    // (a usage error); 3 Refused.
    int exitStatus() const;
    // The summary lines, in Japanese; the import's own lines follow the download's
    // (`verbose` and `listHint` as the import's lines take them).
    std::vector<std::u16string> lines(bool verbose = false,
                                      std::u16string_view listHint = u"一覧は --verbose で表示します。") const;
};

FetchSummary FetchJrdb(const AppFolder& folder, const FetchRequest& request, const Credentials& credentials,
                       const FetchOptions& options, FetchListener& listener);

}  // namespace zenk::fetch
