#include "run.h"

#include <unistd.h>

#include "banner.h"
#include "datafile.h"
#include "horsefile.h"
#include "horseline.h"
#include "kreport.h"
#include "meetings.h"
#include "paths.h"
#include "racecard.h"
#include "raceline.h"
#include "reportbuf.h"
#include "runlock.h"
#include "tableindex.h"
#include "tables.h"
#include "text.h"
#include "unlha.h"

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

bool IsValidArchiveKey(const std::u16string& key) {
    if (key.size() != 7) return false;
    for (char16_t c : key)
        if (c < 0x20 || c == u'/' || c == u'\\' || c == u'"' || c == 0x7F) return false;
    return key != u"." && key.find(u"..") == std::u16string::npos;
}

namespace {

// The archive command line: extract the key's archive from JraData into the application
// folder. Both paths are quoted, and the folder ends in exactly one separator. Only the
// two data files are taken out: the application folder also holds the reference tables
// and the program itself, which a downloaded archive must not be able to replace.
std::u16string ExtractCommand(const std::string& appFolder, const std::u16string& key) {
    std::u16string folder = FromUtf8(WithTrailingSep(appFolder));
    return u"e -cmn \"" + folder + u"JraData" + char16_t(kSep) + key + u"\" \"" + folder + u"\" " +
           FromUtf8(kRaceCardFile) + u" " + FromUtf8(kHorseFile);
}

void DeleteDataFiles(const std::string& appFolder) {
    ::unlink(FindNoCase(appFolder, kRaceCardFile).c_str());
    ::unlink(FindNoCase(appFolder, kHorseFile).c_str());
}

// The data files exist only while a run uses them: any left by an earlier run that was
// cut off are removed first, so they can never pass for this archive's, and they are
// deleted again on every way out of the run.
class ExtractedFiles {
public:
    ExtractedFiles(const std::string& appFolder, bool inPlace) : folder_(appFolder) {
        if (!inPlace) DeleteDataFiles(folder_);
    }
    ~ExtractedFiles() { DeleteDataFiles(folder_); }

private:
    std::string folder_;
};

// The rank of runner r among the first nine of the ranking, when it won or finished
// second at least once; 99 for a scratched runner; otherwise 0.
int16_t MarkRank(const RunState& s, int r, int n) {
    if (s.Horses(r).scratched == 1) return 99;
    int last = n < 9 ? n : 9;
    for (int j = 1; j <= last; ++j)
        if (s.order(j) == r && (s.winCount(j) > 0 || s.top2Count(j) > 0)) return int16_t(j);
    return 0;
}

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

RunSummary Fail(RunSummary summary, Host& host, const std::u16string& text) {
    summary.outcome = RunOutcome::Failed;
    summary.error = text;
    host.message(text, kAppTitle, MessageIcon::Exclamation);
    return summary;
}

}  // namespace

RunSummary RunPrediction(RunState& s, const std::string& appFolder, const std::u16string& key,
                         Host& host, const ScratchCollection& scratches, const RunOptions& options) {
    RunSummary summary;
    if (!IsValidArchiveKey(key))
        return Fail(summary, host,
                    u"アーカイブ名は7文字の日付と場所の番号でなければなりません: " + key);

    RunLock lock(appFolder, options.lockPatience);
    if (!lock.held())
        return Fail(summary, host,
                    u"このフォルダーでは別の予想が実行中です。終わってからもう一度実行してください。\n" +
                        FromUtf8(appFolder));

    const ReportPaths reportPaths = ReportPathsFor(appFolder, key);   // in any letter case
    const std::string& wPath = reportPaths.W;
    const std::string& kPath = reportPaths.K;
    RecoverReports(wPath, kPath);

    // Extraction. On failure no report is opened or changed.
    ExtractedFiles extracted(appFolder, options.dataInPlace);
    UnLha unlha;
    if (!options.dataInPlace) unlha.ExecuteCmd(ExtractCommand(appFolder, key), options.hWnd);
    if (unlha.LastError != 0) {
        summary.outcome = RunOutcome::NotExtracted;
        summary.error = key + u".lzh を展開できませんでした。\n" + unlha.Message;
        host.message(summary.error, kAppTitle, MessageIcon::Exclamation);
        return summary;
    }

    const std::string horsePath = FindNoCase(appFolder, kHorseFile);
    if (::access(FindNoCase(appFolder, kRaceCardFile).c_str(), F_OK) != 0 ||
        ::access(horsePath.c_str(), F_OK) != 0)
        return Fail(summary, host,
                    key + u".lzh に JRA#DEN1.DAT と JRA#UMAJ.DAT が見つかりません。");

    // The reports are built in memory and replace the old ones only at the end.
    ReportBuffer w;
    ReportBuffer k;

    s.KijunCount = LoadKijun(s.KijunTable, appFolder, "KIJUN.DAT", host);
    s.ZenkCount = LoadZenk(s.ZenkTable, appFolder, host);
    s.KisyuCount = LoadKisyu(s.KisyuTable, appFolder, host);
    ReadResult card = ReadRaceCard(s.Races, appFolder, kRaceCardFile, s.RaceDays);
    if (!card.ok()) return Fail(summary, host, card.error);
    if (card.count == 0) return Fail(summary, host, u"JRA#DEN1.DAT にレースがありません。");
    s.RaceCount = card.count;
    summary.racesRead = card.count;

    std::string horseFile;
    if (ReadFileBytes(horsePath, horseFile) != FileStatus::Ok)
        return Fail(summary, host, u"JRA#UMAJ.DAT を読み込めません。");

    w.writeLine(kWRule);
    std::u16string openingBanner = MeetingBanner(s.RaceDays(1), kBannerCode, kProgramBanner);
    w.writeLine(openingBanner);
    w.writeLine(kWRule);
    // A new day's banner block stands before its first predicted race, whichever race
    // that is: the weekday is compared with the last banner written, not with the
    // previous race on the card, which may have been skipped.
    int16_t bannerWeekday = s.RaceDays(1).weekday;

    // Every run of every runner looks up both tables; the index finds the same first
    // matching entry as a scan from the top.
    const TableIndex index(s.KijunCount, s.KijunTable, s.ZenkCount, s.ZenkTable);

    s.clearWorkingArrays();
    for (int i = 1; i <= s.RaceCount; ++i) {
        ReadResult horses = ReadHorsesFrom(s.Horses, horseFile, u"JRA#UMAJ.DAT", i, s.Races,
                                           s.KijunCount, s.KijunTable, s.ZenkCount,
                                           s.ZenkTable, host, &index);
        if (!horses.ok()) return Fail(summary, host, horses.error);
        const int n = horses.count;
        s.HorseCount = int16_t(n);
        ApplyScratches(s, i, n, scratches);

        const Race& race = s.Races(i);
        const std::u16string banner = MeetingBanner(s.RaceDays(i), kBannerCode, kProgramBanner);
        ShowRaceProgress(race, host);

        bool predicted = false;
        float coverage = 0;
        // Jump races are not rated, and a field of fewer than two has no first two to count.
        if (race.courseText != kJumpCourse && n >= 2) {
            int rated = 0;
            for (int r = 1; r <= n; ++r)
                if (s.Horses(r).figureCount > 0) ++rated;
            coverage = float(double(rated) * 100 / n);
            predicted = coverage > 25;
        }

        if (predicted) {
            uint64_t seed = options.seed ? DerivedSeed(*options.seed, ToUtf8(key), i) : ClockSeed();
            SimulateRace(s.Horses, int16_t(n), s.draws, s.winCount, s.top2Count, s.order,
                         s.pairCount, seed);
            RankResults(s.raceTally, int16_t(n), s.winCount, s.top2Count, s.order, s.pairCount,
                        s.pairKeys, s.pairHits);

            if (s.RaceDays(i).weekday != bannerWeekday) {
                w.writeLine(kWRule);
                w.writeLine(kWRule);
                w.writeLine(banner);
                w.writeLine(kWRule);
                bannerWeekday = s.RaceDays(i).weekday;
            }
            w.writeLine(RaceLine(race, s.raceTally));

            WriteRaceHeading(k, race, banner);
            for (int r = 1; r <= n; ++r)
                WriteHorseLine(k, s.Horses(r), race, int16_t(r), int16_t(n), s.KisyuCount,
                               s.KisyuTable, MarkRank(s, r, n));
            WriteRaceClosing(k, s.raceTally, race, coverage);
            ++summary.racesPredicted;
        } else {
            ++summary.racesSkipped;
        }

        s.clearWorkingArrays();
        host.processEvents();
    }
    w.writeLine(kWRule);

    ReportStore& store = options.store ? *options.store : DefaultReportStore();
    std::u16string error;
    if (!ReplaceReports(store, wPath, w.bytes(), kPath, k.bytes(), error))
        return Fail(summary, host, error);

    summary.outcome = RunOutcome::Done;
    return summary;
}

}  // namespace zenk
