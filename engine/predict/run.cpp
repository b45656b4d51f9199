#include "predict/run.h"

#include "folder/reportfiles.h"
#include "predict/runsteps.h"

namespace zenk {

namespace {

// The races of an opened meeting into its reports. False when a race stopped the run: the
// summary says why (shown).
bool PredictRaces(RunState& s, const OpenedMeeting& m, Host& host, const ScratchCollection& scratches,
                  const RunOptions& options, MeetingReports& reports, RunSummary& summary) {
    s.clearWorkingArrays();
    for (int i = 1; i <= s.RaceCount; ++i) {
        RacePrediction race = PredictRace(s, m, i, scratches, options, host);
        if (!race.error.empty()) {
            summary = ShowFailure(summary, host, race.error);
            return false;
        }
        summary.standardTimes += race.standardTimes;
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
    RemarkThinTables(m, summary.standardTimes, host);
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
        else m.summary = ShowFailure(m.summary, *ready[i]->host, replacements[i].error);
        std::string().swap(m.w);
        std::string().swap(m.k);
    }
}

}  // namespace zenk
