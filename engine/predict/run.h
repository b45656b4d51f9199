// One prediction: a meeting archive in, the meeting's W and K reports out.
#pragma once

#include <string>
#include <vector>

#include "port.h"
#include "predict/runstate.h"

namespace zenk {

class ScratchCollection;

// Predicts the meeting of archive `key` in JraData under appFolder and writes
// WFILE/W<key>.dat and KFILE/K<key>.dab. The reports are replaced only when the whole
// run succeeded; on any failure the previous reports stay as they were. The data files
// are taken out of the archive into memory: the run writes nothing into the application
// folder but the reports and its lock.
RunSummary RunPrediction(RunState& state, const std::string& appFolder,
                         const std::u16string& key, Host& host,
                         const ScratchCollection& scratches, const RunOptions& options = {});

// A meeting predicted whose reports wait in memory to be put in place together with other
// meetings' (CommitMeetings).
struct PredictedMeeting {
    RunSummary summary;       // Done only once the reports are in place
    bool ready = false;       // the reports are made; otherwise summary says why not (shown)
    std::string wPath, kPath;
    std::string w, k;         // the reports' bytes
};

// RunPrediction up to its last step, for a batch that holds the folder's run lock
// (options.folderLocked) and puts the reports of several meetings in place at once.
PredictedMeeting PredictMeeting(RunState& state, const std::string& appFolder, const std::u16string& key,
                                Host& host, const ScratchCollection& scratches, const RunOptions& options);

// A predicted meeting and the host its messages go to.
struct PendingReports {
    PredictedMeeting* meeting;
    Host* host;
};

// Puts the reports of the group's ready meetings in place (ReplaceReportGroup): each
// meeting's pair whole or as before. A meeting whose reports could not be put in place
// fails with the reason, shown through its host; the others are Done. The reports' bytes
// are dropped.
void CommitMeetings(const std::vector<PendingReports>& group, const RunOptions& options);

}  // namespace zenk
