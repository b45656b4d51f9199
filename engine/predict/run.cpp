#include "predict/run.h"

#include <sys/stat.h>

#include "report/banner.h"
#include "input/datafile.h"
#include "input/horsefile.h"
#include "report/horseline.h"
#include "report/kreport.h"
#include "report/layout.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "folder/paths.h"
#include "input/racecard.h"
#include "report/raceline.h"
#include "report/reportbuf.h"
#include "folder/runlock.h"
#include "input/tableindex.h"
#include "input/tables.h"
#include "text/text.h"

namespace zenk {

void RunState::clearWorkingArrays() {
    draws = {};
    order = {};
    winCount = {};
    top2Count = {};
    pairCount = {};
    pairKeys = {};
    pairHits = {};
}

namespace {

RunSummary Fail(RunSummary summary, Host& host, const std::u16string& text) {
    summary.outcome = RunOutcome::Failed;
    summary.error = text;
    host.message(text, kAppTitle, MessageIcon::Exclamation);
    return summary;
}

}  // namespace

std::u16string FolderBusyText(const std::string& appFolder) {
    return u"このフォルダーでは別の予想が実行中です。終わってからもう一度実行してください。\n" +
           FromUtf8(appFolder);
}

// ---- Opening the meeting ------------------------------------------------------------------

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

// What tells a table file apart from its earlier self; nullopt when it cannot be read.
std::optional<RunState::TablesOrigin> TablesNow(const std::string& appFolder) {
    RunState::TablesOrigin origin;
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
    origin.valid = true;
    return origin;
}

}  // namespace

void LoadTables(RunState& s, const std::string& appFolder, Host& host) {
    const std::optional<RunState::TablesOrigin> now = TablesNow(appFolder);
    if (now && s.tablesOrigin.valid && s.tableIndex && s.tablesOrigin.folder == now->folder &&
        s.tablesOrigin.stamps == now->stamps)
        return;
    s.tablesOrigin.valid = false;
    CountingHost counting(host);
    s.KijunCount = LoadKijun(s.KijunTable, appFolder, kKijunTable, counting);
    s.ZenkCount = LoadZenk(s.ZenkTable, appFolder, counting);
    s.KisyuCount = LoadKisyu(s.KisyuTable, appFolder, counting);
    // Every run of every runner looks up both tables; the index finds the same first
    // matching entry as a scan from the top.
    s.tableIndex = std::make_unique<TableIndex>(s.KijunCount, s.KijunTable, s.ZenkCount, s.ZenkTable);
    // Tables that had something to say are read again by the next run, which says it again.
    if (now && counting.messages == 0) s.tablesOrigin = *now;
}

std::string ArchivePath(const std::string& appFolder, const std::u16string& key) {
    return AppFolder(appFolder).archivePath(key);
}

std::optional<std::u16string> ExtractMeeting(const std::string& appFolder, const std::u16string& key,
                                             MeetingFiles& files, RunOutcome& outcome) {
    const std::string archive = ArchivePath(appFolder, key);
    ExtractResult result = ExtractMeetingFiles(archive, files);
    if (result.code != kUnlhaOk) {
        // The report of the archive layer, one line each, as the archive command gives it.
        std::u16string text = key + NameText(kArchiveExtension) + u" を展開できませんでした。\n";
        if (result.code == kUnlhaArchiveMissing) text += u"書庫が見つかりません: " + FromUtf8(archive) + u"\r\n";
        for (const ExtractNote& note : result.notes) text += FromSjis(NoteText(note)) + u"\r\n";
        if (result.code == kUnlhaArchiveDamaged) text += u"書庫が壊れています\r\n";
        outcome = RunOutcome::NotExtracted;
        return text;
    }
    if (!files.hasRaceCard || !files.hasHorses) {
        outcome = RunOutcome::Failed;
        return key + NameText(kArchiveExtension) + u" に JRA#DEN1.DAT と JRA#UMAJ.DAT が見つかりません。";
    }
    return std::nullopt;
}

OpenedMeeting OpenMeeting(RunState& s, const std::string& appFolder, const std::u16string& key,
                          Host& host, const RunOptions& options) {
    OpenedMeeting m;
    m.key = key;
    if (!IsValidArchiveKey(key)) {
        m.summary = Fail(m.summary, host, u"アーカイブ名は7文字の日付と場所の番号でなければなりません: " + key);
        return m;
    }

    if (!options.folderLocked) {
        m.lock = std::make_unique<RunLock>(appFolder, options.lockPatience);
        if (!m.lock->held()) {
            m.summary = Fail(m.summary, host, FolderBusyText(appFolder));
            return m;
        }
    }

    // In any letter case.
    const ReportPaths reportPaths =
        options.reportNames ? options.reportNames->find(key) : ReportPathsFor(appFolder, key);
    if (!options.folderLocked) RecoverReports(reportPaths.W, reportPaths.K);
    m.wPath = reportPaths.W;
    m.kPath = reportPaths.K;

    // Extraction. On failure no report is opened or changed.
    if (options.data) {
        m.files = options.data;
    } else {
        m.files = &s.files;
        RunOutcome outcome = RunOutcome::Failed;
        if (std::optional<std::u16string> error = ExtractMeeting(appFolder, key, s.files, outcome)) {
            m.summary = Fail(m.summary, host, *error);
            m.summary.outcome = outcome;
            return m;
        }
    }

    LoadTables(s, appFolder, host);
    ReadResult card = ReadRaceCardFrom(s.Races, m.files->raceCard, FromUtf8(kRaceCardFile), s.RaceDays);
    if (!card.ok()) {
        m.summary = Fail(m.summary, host, card.error);
        return m;
    }
    if (card.count == 0) {
        m.summary = Fail(m.summary, host, u"JRA#DEN1.DAT にレースがありません。");
        return m;
    }
    s.RaceCount = card.count;
    m.summary.racesRead = card.count;

    m.index = s.tableIndex.get();
    return m;
}

// ---- Predicting one race ------------------------------------------------------------------

void ApplyScratches(RunState& s, int raceIndex, int n, const ScratchCollection& scratches) {
    const RaceDay& day = s.RaceDays(raceIndex);
    for (int e = 1; e <= scratches.count(); ++e) {
        const CTorikesi& t = scratches(e);
        if (t.place != day.place || t.TDate != day.raceDate.view() || t.raceNo != raceIndex) continue;
        // A horse number beyond the field names no runner of this race.
        if (t.horseNo < 1 || t.horseNo > n) continue;
        Horse& h = s.Horses(t.horseNo);
        h.minFigure = 0;
        h.maxFigure = 0;
        h.scratched = 1;
    }
}

float Coverage(const RunState& s, int n) {
    if (n <= 0) return 0;
    int rated = 0;
    for (int r = 1; r <= n; ++r)
        if (s.Horses(r).figureCount > 0) ++rated;
    return float(double(rated) * 100 / n);
}

bool IsPredictable(const Race& race, int n, float coverage) {
    // Jump races are not rated, and a field of fewer than two has no first two to count.
    return race.courseText != kJumpCourse && n >= 2 && coverage > 25;
}

RacePrediction PredictRace(RunState& s, const OpenedMeeting& m, int i, const ScratchCollection& scratches,
                           const RunOptions& options, Host& host) {
    RacePrediction p;
    ReadResult horses = ReadHorsesFrom(s.Horses, m.files->horses, u"JRA#UMAJ.DAT", i, s.Races, s.KijunCount,
                                       s.KijunTable, s.ZenkCount, s.ZenkTable, host, m.index);
    if (!horses.ok()) {
        p.error = horses.error;
        return p;
    }
    const int n = horses.count;
    s.HorseCount = int16_t(n);
    ApplyScratches(s, i, n, scratches);

    const Race& race = s.Races(i);
    ShowRaceProgress(race, host);
    if (race.courseText != kJumpCourse && n >= 2) p.coverage = Coverage(s, n);
    p.predicted = IsPredictable(race, n, p.coverage);
    if (!p.predicted) return p;

    uint64_t seed = options.seed ? DerivedSeed(*options.seed, ToUtf8(m.key), i) : ClockSeed();
    SimulateRace(s.Horses, int16_t(n), s.draws, s.winCount, s.top2Count, s.order, s.pairCount, seed);
    RankResults(s.raceTally, int16_t(n), s.winCount, s.top2Count, s.order, s.pairCount, s.pairKeys,
                s.pairHits);
    return p;
}

int16_t MarkRank(const RunState& s, int r, int n) {
    if (s.Horses(r).scratched == 1) return kScratchedRank;
    int last = n < 9 ? n : 9;
    for (int j = 1; j <= last; ++j)
        if (s.order(j) == r && (s.winCount(j) > 0 || s.top2Count(j) > 0)) return int16_t(j);
    return 0;
}

// ---- Writing the reports ------------------------------------------------------------------

MeetingReports::MeetingReports(const RunState& s) {
    w_.writeLine(kWRule);
    w_.writeLine(MeetingBanner(s.RaceDays(1), kBannerCode, kProgramBanner));
    w_.writeLine(kWRule);
    bannerWeekday_ = s.RaceDays(1).weekday;
}

void MeetingReports::addRace(RunState& s, int i, float coverage) {
    const Race& race = s.Races(i);
    const int n = s.HorseCount;
    const std::u16string banner = MeetingBanner(s.RaceDays(i), kBannerCode, kProgramBanner);
    // A new day's banner block stands before its first predicted race, whichever race
    // that is: the weekday is compared with the last banner written, not with the
    // previous race on the card, which may have been skipped.
    if (s.RaceDays(i).weekday != bannerWeekday_) {
        w_.writeLine(kWRule);
        w_.writeLine(kWRule);
        w_.writeLine(banner);
        w_.writeLine(kWRule);
        bannerWeekday_ = s.RaceDays(i).weekday;
    }
    w_.writeLine(RaceLine(race, s.raceTally));

    WriteRaceHeading(k_, race, banner);
    for (int r = 1; r <= n; ++r)
        WriteHorseLine(k_, s.Horses(r), race, int16_t(r), int16_t(n), s.KisyuCount, s.KisyuTable,
                       MarkRank(s, r, n));
    WriteRaceClosing(k_, s.raceTally, race, coverage);
}

void MeetingReports::finish() { w_.writeLine(kWRule); }

// ---- Committing the reports ---------------------------------------------------------------

RunSummary CommitReports(const OpenedMeeting& m, const MeetingReports& reports, Host& host,
                         const RunOptions& options, RunSummary summary) {
    ReportStore& store = options.store ? *options.store : DefaultReportStore();
    const std::string& wPath = m.wPath;
    const std::string& kPath = m.kPath;
    std::u16string error;
    if (!ReplaceReports(store, wPath, reports.w(), kPath, reports.k(), error))
        return Fail(summary, host, error);
    summary.outcome = RunOutcome::Done;
    return summary;
}

// ---- The run ------------------------------------------------------------------------------

namespace {

// The races of an opened meeting into its reports. False when a race stopped the run: the
// summary says why (shown).
bool PredictRaces(RunState& s, const OpenedMeeting& m, Host& host, const ScratchCollection& scratches,
                  const RunOptions& options, MeetingReports& reports, RunSummary& summary) {
    s.clearWorkingArrays();
    for (int i = 1; i <= s.RaceCount; ++i) {
        RacePrediction race = PredictRace(s, m, i, scratches, options, host);
        if (!race.error.empty()) {
            summary = Fail(summary, host, race.error);
            return false;
        }
        if (race.predicted) {
            reports.addRace(s, i, race.coverage);
            ++summary.racesPredicted;
        } else {
            ++summary.racesSkipped;
        }
        s.clearWorkingArrays();
        host.processEvents();
    }
    reports.finish();
    return true;
}

}  // namespace

RunSummary RunPrediction(RunState& s, const std::string& appFolder, const std::u16string& key,
                         Host& host, const ScratchCollection& scratches, const RunOptions& options) {
    OpenedMeeting m = OpenMeeting(s, appFolder, key, host, options);   // key, lock, healing, extraction, tables
    if (!m.ok()) return m.summary;
    RunSummary summary = m.summary;
    MeetingReports reports(s);
    if (!PredictRaces(s, m, host, scratches, options, reports, summary)) return summary;
    return CommitReports(m, reports, host, options, summary);   // both whole, or both as before
}

PredictedMeeting PredictMeeting(RunState& s, const std::string& appFolder, const std::u16string& key,
                                Host& host, const ScratchCollection& scratches, const RunOptions& options) {
    PredictedMeeting p;
    OpenedMeeting m = OpenMeeting(s, appFolder, key, host, options);
    p.summary = m.summary;
    if (!m.ok()) return p;
    MeetingReports reports(s);
    if (!PredictRaces(s, m, host, scratches, options, reports, p.summary)) return p;
    p.ready = true;
    p.wPath = m.wPath;
    p.kPath = m.kPath;
    p.w = reports.takeW();
    p.k = reports.takeK();
    return p;
}

void CommitMeetings(const std::vector<PendingReports>& group, const RunOptions& options) {
    std::vector<ReportReplacement> replacements;
    std::vector<const PendingReports*> ready;
    for (const PendingReports& r : group) {
        if (!r.meeting->ready) continue;
        replacements.push_back({r.meeting->wPath, r.meeting->kPath, r.meeting->w, r.meeting->k, {}});
        ready.push_back(&r);
    }
    ReplaceReportGroup(options.store ? *options.store : DefaultReportStore(), replacements);
    for (size_t i = 0; i < ready.size(); ++i) {
        PredictedMeeting& m = *ready[i]->meeting;
        if (replacements[i].error.empty()) m.summary.outcome = RunOutcome::Done;
        else m.summary = Fail(m.summary, *ready[i]->host, replacements[i].error);
        std::string().swap(m.w);
        std::string().swap(m.k);
    }
}

}  // namespace zenk
