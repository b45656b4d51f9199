// Putting a meeting's two reports in place: both are written whole to temporary files in
// their own folders and renamed over the real names only when both were written, so a
// failure at any point leaves the previous reports and never a partial one.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zenk {

// The file operations the reports need; tests replace it to inject a full disk or a
// read-only folder.
class ReportStore {
public:
    virtual ~ReportStore() = default;
    // Creates or empties the file and writes all bytes; false when any could not be written.
    virtual bool writeWhole(const std::string& path, std::string_view bytes, std::string& error);
    virtual bool rename(const std::string& from, const std::string& to, std::string& error);
    virtual void remove(const std::string& path);
};

// The real file system.
ReportStore& DefaultReportStore();

// Reports kept in memory, by path: for measuring and checking runs without touching the
// report folders.
class MemoryReportStore : public ReportStore {
public:
    bool writeWhole(const std::string& path, std::string_view bytes, std::string& error) override;
    bool rename(const std::string& from, const std::string& to, std::string& error) override;
    void remove(const std::string& path) override;
    std::map<std::string, std::string> files;
};

// The temporary name a report is written under before it replaces `finalPath`: a hidden
// file in the same folder that no listing of reports picks up.
std::string TemporaryReportPath(const std::string& finalPath);

// Tidies up after a run that was cut off while putting these reports in place: a K
// report that stood aside returns when no K report took its place, and leftover
// temporary files are removed. Call only while holding the folder's run lock.
void RecoverReports(const std::string& wPath, const std::string& kPath);

// Writes both reports and puts them in place. On failure returns false with a message
// naming the file and the reason, and the previous reports are untouched.
bool ReplaceReports(ReportStore& store, const std::string& wPath, std::string_view wBytes,
                    const std::string& kPath, std::string_view kBytes, std::u16string& error);

}  // namespace zenk
