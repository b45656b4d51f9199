// The JRDB import: reads JRDB files into the store, then brings the folder in line with
// the store — an archive in JraData for every meeting day whose data changed, and the
// reference tables. Every file is stored in one transaction; the archives and tables are
// derived from the store alone, and what is still to be derived is kept in the store with
// the records that call for it, so an import cut off anywhere and run again ends as one
// never cut off. The folder's run lock is held throughout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zenk {
class AppFolder;
class RunLock;
}

namespace zenk::jrdb {

struct ImportOptions {
    // Rewrite the reference tables even when the current ones were not made by the
    // importer (made by hand, say).
    bool rewriteTables = false;
};

// What the importer tells whoever runs it, as it goes.
class ImportListener {
public:
    virtual ~ImportListener() = default;
    // Reading file `index` (0-based) of `count`; `display` names it.
    virtual void fileStarted(const std::string& /*display*/, int /*index*/, int /*count*/) {}
    // Within the current file: records read so far, and the file's bytes read of its size
    // (size 0 when unknown).
    virtual void fileProgress(long /*records*/, long long /*bytes*/, long long /*size*/) {}
    // The derived step: writing meeting `index` of `count`, then the tables.
    virtual void deriving(const std::u16string& /*what*/, int /*index*/, int /*count*/) {}
    // The archive of meeting `key` is built and about to be put in JraData (meetingWritten
    // follows when its content changed).
    virtual void archiveBuilt(const std::u16string& /*key*/) {}
    virtual void meetingWritten(const std::u16string& /*line*/) {}
    // Asked often; true stops the import at the next safe point (the current file's
    // records are not stored).
    virtual bool cancelled() { return false; }
};

struct ImportSummary {
    int filesRead = 0;           // files whose records were read and stored
    int filesUnchanged = 0;      // of those, files already stored as they are
    long recordsStored = 0;      // records that changed the store
    std::vector<std::u16string> meetings;   // one line per meeting archive written
    int meetingsUnchanged = 0;   // archives rebuilt with the same content
    std::vector<std::u16string> tablesWritten;   // the tables rewritten
    std::vector<std::u16string> skipped;  // files not read, and why (not an error)
    std::vector<std::u16string> unchangedFiles;   // the files already stored as they are
    std::vector<std::u16string> notes;    // what the user should know (files already in, tables kept)
    // The courses left without a new standard time for want of winning times, named as
    // "東京 芝1600m (3)": one line of lines() counts them, `verbose` lists them.
    std::vector<std::u16string> thinCourses;
    std::vector<std::u16string> errors;   // each names the file and line; nothing of that file was stored
    bool cancelled = false;
    // Wall time of each step, in seconds: the files into the store, the archives, the tables.
    double storeSeconds = 0, archiveSeconds = 0, tableSeconds = 0;

    bool ok() const { return errors.empty() && !cancelled; }
    // The summary lines, in Japanese, for the terminal and the window. The thin courses
    // are one line with their number, which ends with `listHint` (where the reader finds
    // the list); `verbose` lists them after it instead, one a line. The files skipped are
    // counted in one line too, and those already stored only in the count of files read;
    // `verbose` names each.
    std::vector<std::u16string> lines(bool verbose = false,
                                      std::u16string_view listHint = u"一覧は --verbose で表示します。") const;
    // The thin courses, one a line, as `verbose` lists them.
    std::vector<std::u16string> thinCourseLines() const;
};

ImportSummary ImportJrdb(const AppFolder& folder, const std::vector<std::string>& inputs,
                         const ImportOptions& options, ImportListener& listener);
// The same under the folder's run lock that the caller holds already (a fetch holds it
// from its first request to the end of its import).
ImportSummary ImportJrdb(const AppFolder& folder, const std::vector<std::string>& inputs,
                         const ImportOptions& options, ImportListener& listener, const RunLock& held);

}  // namespace zenk::jrdb
