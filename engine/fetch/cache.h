// The download cache, $XDG_CACHE_HOME/zenk/jrdb (~/.cache/zenk/jrdb): every file a fetch
// brought in, under the path it has in the member area (data/Paci/PACI261219.lzh), with
// the validators the server gave it beside it (<name>.meta), so that the next fetch asks
// with If-None-Match / If-Modified-Since and downloads only what changed.
//
// A download goes to <name>.part and takes its name only once whole and checked, so a
// cut run never leaves a partial file under a final name. Each file that came in new is
// listed as still to be imported (pending) before it takes its name, and leaves the list
// only once an import took it: a run cut between the download and the import imports it
// next time, although the server then answers 304.
#pragma once

#include <string>
#include <vector>

#include "fetch/http.h"

namespace zenk::fetch {

class DownloadCache {
public:
    explicit DownloadCache(std::string folder);
    // $XDG_CACHE_HOME/zenk/jrdb, or ~/.cache/zenk/jrdb when XDG_CACHE_HOME is unset or not
    // absolute.
    static std::string DefaultFolder();

    const std::string& folder() const { return folder_; }
    // The file that stands under a relative path, and its download in progress.
    std::string pathOf(const std::string& relative) const;
    std::string partOf(const std::string& relative) const;

    // The validators of the file the cache holds; empty when it holds none.
    Validators validators(const std::string& relative) const;
    // Makes the folders a file goes in; false with the reason.
    bool prepare(const std::string& relative, std::u16string& error) const;
    // Puts a whole, checked download in place: listed as pending, renamed from its part
    // file, its validators written beside it. False with the reason, the part file gone.
    bool commit(const std::string& relative, const Validators& validators, std::u16string& error) const;
    // Removes what a download left under its part name.
    void discardPart(const std::string& relative) const;

    // The files still to be imported (absolute paths of files that exist), oldest first.
    std::vector<std::string> pending() const;
    // Takes the files off the pending list once imported.
    void imported(const std::vector<std::string>& paths) const;

private:
    std::string pendingList() const;
    std::vector<std::string> readPending() const;
    bool writePending(const std::vector<std::string>& relatives, std::u16string& error) const;

    std::string folder_;
};

}  // namespace zenk::fetch
