// The three reference tables of an application folder (KIJUN.DAT, ZENK.DAT, KISYU.DAT)
// with their index, loaded once and never changed afterwards: the runs of a batch share
// one instance across their threads, and a run keeps the instance it was given for its
// whole meeting. A table file changed on disk gives a new instance, never a changed one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "input/records.h"
#include "input/tableindex.h"
#include "port.h"

namespace zenk {

class ReferenceTables {
public:
    // What tells the table files apart from their earlier selves: the folder and, for each
    // file, its device, inode, size and change time.
    struct Origin {
        std::string folder;
        std::array<std::array<int64_t, 5>, 3> stamps{};
        bool operator==(const Origin&) const = default;
    };
    // The table files of appFolder as they are now; nothing when one cannot be looked at.
    static std::optional<Origin> OriginNow(const std::string& appFolder);

    // Reads the three tables of appFolder and indexes them. A table that cannot be read
    // shows its message through host and is empty (LoadKijun, LoadZenk, LoadKisyu).
    static std::shared_ptr<const ReferenceTables> Load(const std::string& appFolder, Host& host);
    // Tables made in memory (KIJUN.DAT and ZENK.DAT images, records beyond the loaders'
    // limits left out) with no jockeys: a backtest predicts each meeting from the tables
    // as they stood before it, never from the folder's.
    static std::shared_ptr<const ReferenceTables> FromBytes(std::string_view kijun, std::string_view zenk);

    ReferenceTables(const ReferenceTables&) = delete;              // the index points into it
    ReferenceTables& operator=(const ReferenceTables&) = delete;

    // The filled entries, entry i at [i - 1].
    std::span<const KijunData> kijun() const { return kijun_.first(kijunCount_); }
    std::span<const ZenkData> zenk() const { return zenk_.first(zenkCount_); }
    const KisyuArray& kisyu() const { return kisyu_; }
    int16_t kisyuCount() const { return kisyuCount_; }
    const TableIndex& index() const { return index_; }
    // What rating looks up, with the index over exactly these entries.
    LookupTables lookup() const { return {kijun(), zenk(), &index_}; }

    // Whether these tables stand for the files as they are now (`now`, from OriginNow):
    // read from the same unchanged files, and without a message. Tables that had something
    // to say are read again by the next run, which says it again.
    bool current(const std::optional<Origin>& now) const { return now && origin_ && *origin_ == *now; }

private:
    ReferenceTables() = default;

    KijunArray kijun_;
    ZenkArray zenk_;
    KisyuArray kisyu_;
    int16_t kijunCount_ = 0;
    int16_t zenkCount_ = 0;
    int16_t kisyuCount_ = 0;
    TableIndex index_;
    std::optional<Origin> origin_;   // set when read without a message
};

// Where the runs of one batch, one window or one benchmark take their tables: the
// first run loads them, and every later run takes the same instance while the files stay
// unchanged (ReferenceTables::current); otherwise the run loads a new instance, which the
// runs after it then take. Runs on several threads may ask at once: one of them loads,
// the others wait for its tables.
class SharedTables {
public:
    std::shared_ptr<const ReferenceTables> forMeeting(const std::string& appFolder, Host& host);
    // How many times the tables were read.
    int loads() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ReferenceTables> current_;
    int loads_ = 0;
};

}  // namespace zenk
