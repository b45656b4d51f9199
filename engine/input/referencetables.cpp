#include "input/referencetables.h"

#include <sys/stat.h>

#include "folder/names.h"
#include "folder/paths.h"
#include "input/tables.h"

namespace zenk {
namespace {

// Passes everything on and counts the message boxes.
class CountingHost : public Host {
public:
    explicit CountingHost(Host& inner) : inner_(inner) {}
    void setProgress(const std::u16string& text) override { inner_.setProgress(text); }
    std::u16string progress() const override { return inner_.progress(); }
    void message(const std::u16string& text, const std::u16string& title, MessageIcon icon) override {
        ++messages;
        inner_.message(text, title, icon);
    }
    void processEvents() override { inner_.processEvents(); }
    int messages = 0;

private:
    Host& inner_;
};

}  // namespace

std::optional<ReferenceTables::Origin> ReferenceTables::OriginNow(const std::string& appFolder) {
    Origin origin;
    origin.folder = appFolder;
    size_t i = 0;
    for (const char* name : kTableNames) {
        // The exact name first, as FindNoCase looks for it, without a second look.
        struct stat st;
        if (::stat(JoinPath(appFolder, name).c_str(), &st) != 0 &&
            ::stat(FindNoCase(appFolder, name).c_str(), &st) != 0)
            return std::nullopt;
        origin.stamps[i++] = {int64_t(st.st_dev), int64_t(st.st_ino), int64_t(st.st_size),
                              int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec)};
    }
    return origin;
}

std::shared_ptr<const ReferenceTables> ReferenceTables::Load(const std::string& appFolder, Host& host) {
    // Looked at before reading: a file changed while it is read counts as changed next time.
    const std::optional<Origin> now = OriginNow(appFolder);
    std::shared_ptr<ReferenceTables> t(new ReferenceTables);
    CountingHost counting(host);
    t->kijunCount_ = LoadKijun(t->kijun_, appFolder, kKijunTable, counting);
    t->zenkCount_ = LoadZenk(t->zenk_, appFolder, counting);
    t->kisyuCount_ = LoadKisyu(t->kisyu_, appFolder, counting);
    // Every run of every runner looks up both tables; the index finds the same first
    // matching entry as a scan from the top.
    t->index_ = TableIndex(t->kijun(), t->zenk());
    if (counting.messages == 0) t->origin_ = now;
    return t;
}

std::shared_ptr<const ReferenceTables> ReferenceTables::FromBytes(std::string_view kijun, std::string_view zenk) {
    std::shared_ptr<ReferenceTables> t(new ReferenceTables);
    for (size_t at = 0; at < kijun.size() && t->kijunCount_ < kMaxKijun; at += kKijunRecordSize)
        ConvertKijun(t->kijun_(++t->kijunCount_), kijun.substr(at, kKijunRecordSize));
    for (size_t at = 0; at < zenk.size() && t->zenkCount_ < kMaxZenk; at += kZenkRecordSize)
        ConvertZenk(t->zenk_(++t->zenkCount_), zenk.substr(at, kZenkRecordSize));
    t->index_ = TableIndex(t->kijun(), t->zenk());
    return t;
}

std::shared_ptr<const ReferenceTables> SharedTables::forMeeting(const std::string& appFolder, Host& host) {
    const std::optional<ReferenceTables::Origin> now = ReferenceTables::OriginNow(appFolder);
    std::lock_guard<std::mutex> hold(mutex_);
    if (current_ && current_->current(now)) return current_;
    current_ = ReferenceTables::Load(appFolder, host);
    ++loads_;
    return current_;
}

int SharedTables::loads() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return loads_;
}

}  // namespace zenk
