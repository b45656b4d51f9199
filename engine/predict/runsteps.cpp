#include "predict/runsteps.h"

#include "base/datafile.h"
#include "folder/appfolder.h"
#include "folder/meetings.h"
#include "folder/names.h"
#include "folder/paths.h"
#include "folder/reportfiles.h"
#include "input/racecard.h"
#include "input/torikesi.h"
#include "predict/horsefile.h"
#include "report/banner.h"
#include "report/horseline.h"
#include "report/kreport.h"
#include "report/layout.h"
#include "report/raceline.h"
#include "text/text.h"

namespace zenk {

RunSummary ShowFailure(RunSummary summary, Host& host, const std::u16string& text) {
    summary.outcome = RunOutcome::Failed;
    summary.error = text;
    host.message(text, kAppTitle, MessageIcon::Exclamation);
    return summary;
}

// ---- Opening the meeting ------------------------------------------------------------------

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
        m.summary = ShowFailure(m.summary, host, u"アーカイブ名は7文字の日付と場所の番号でなければなりません: " + key);
        return m;
    }

    if (!options.folderLocked) {
        m.lock = std::make_unique<RunLock>(appFolder, options.lockPatience);
        if (!m.lock->held()) {
            m.summary = ShowFailure(m.summary, host, FolderBusyText(appFolder));
            return m;
        }
    }

    // In any letter case.
    const ReportPaths reportPaths =
        options.reportNames ? options.reportNames->find(key) : AppFolder(appFolder).reportPaths(key);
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
            m.summary = ShowFailure(m.summary, host, *error);
            m.summary.outcome = outcome;
            return m;
        }
    }

    s.tables = (options.tables ? *options.tables : s.ownTables).forMeeting(appFolder, host);
    ReadResult card = ReadRaceCardFrom(s.Races, m.files->raceCard, FromUtf8(kRaceCardFile), s.RaceDays);
    if (!card.ok()) {
        m.summary = ShowFailure(m.summary, host, card.error);
        return m;
    }
    if (card.count == 0) {
        m.summary = ShowFailure(m.summary, host, u"JRA#DEN1.DAT にレースがありません。");
        return m;
    }
    s.RaceCount = card.count;
    m.summary.racesRead = card.count;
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
    ReadResult horses = ReadHorsesFrom(s.Horses, HorseFile{m.files->horses, u"JRA#UMAJ.DAT"}, i, s.Races,
                                       s.tables->lookup(), host);
    if (!horses.ok()) {
        p.error = horses.error;
        return p;
    }
    const int n = horses.count;
    s.HorseCount = int16_t(n);
    p.standardTimes = CountStandardTimes(s.Horses, n, s.tables->lookup());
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

std::u16string ThinTablesText(const std::u16string& key, const StandardTimeCover& cover) {
    const long percent = cover.timed > 0 ? (long(cover.missing) * 100 + cover.timed / 2) / cover.timed : 0;
    return MeetingLabel(key) + u": 走破タイムのある過去の走り " + Str(cover.timed) + u" 走のうち " +
           Str(cover.missing) + u" 走（" + Str(percent) + u"%）は、" + NameText(kKijunTable) +
           u" にそのコースと距離の基準タイムがないため指数がありません。過去の年の成績（zenk-cli fetch --years、"
           u"ダウンロードの「過去の年」、または SED ファイル）を取り込むと基準表が埋まります。";
}

void RemarkThinTables(const OpenedMeeting& m, const StandardTimeCover& cover, Host& host) {
    if (cover.thin()) host.remark(ThinTablesText(m.key, cover));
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
        WriteHorseLine(k_, s.Horses(r), race, int16_t(r), int16_t(n), s.tables->kisyuCount(), s.tables->kisyu(),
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
        return ShowFailure(summary, host, error);
    summary.outcome = RunOutcome::Done;
    return summary;
}

}  // namespace zenk
