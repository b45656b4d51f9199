// Reading a meeting's W and K reports back into records: the meeting, its races with
// their picks, and every runner's line. Reports written by this system, or by anything
// that writes the same fixed-width format, are read; a line that does not fit the format
// stops the reading with a message naming the file and the line, so that a damaged
// report never passes for a complete one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folder/meetings.h"
#include "report/layout.h"

namespace zenk {

// One past-run column of a horse line.
struct ReportRun {
    std::u16string surface;     // "D" dirt, "" turf or no surface shown
    bool hasFigure = false;     // a number was printed
    int figure = 0;
    std::u16string status;      // when no number: "-" (no figure), "障害", "出取", ..., "????"
};

struct ReportRunner {
    int bracket = 0;
    int horse = 0;
    std::u16string name;        // spaces at the end removed
    std::u16string jockey;      // spaces at the end removed; "" when none
    double weight = 0;
    std::u16string mark;        // as printed: "◎1", "△7", "取消", or ""
    Mark markKind = Mark::None;
    int markRank = 0;           // 1..9 from the mark, kScratchedRank scratched, 0 none
    int markAt = 0;             // where the mark column starts in the line, in characters
    bool scratched() const { return markKind == Mark::Scratched; }
    std::array<ReportRun, 5> runs;   // left to right as printed: the oldest run first
    int minFigure = 0;
    int maxFigure = 0;
};

struct ReportWinPick {
    int horse = 0;
    double pct = 0;
};

// A pair of the summary lines; not present when its slot was blank.
struct ReportPairPick {
    bool present = false;
    int first = 0;
    int second = 0;
    double pct = 0;
};

// The meeting banner as printed.
struct ReportBanner {
    std::u16string place;       // racecourse name, "東京"
    int year = 0;               // the two-digit year as printed
    int month = 0;
    int day = 0;
    std::u16string kai;         // meeting number of the year, "" when blank
    std::u16string nichi;       // day of the meeting
    std::u16string weekday;     // "日", or "" when blank
    std::u16string code;        // "0061"
    std::u16string program;     // "Ｚ！Zir95 Ver2.0 By ロナ"
    std::u16string text;        // the whole line

    // yyyy-mm-dd; the two-digit year is taken as 1950-2049.
    std::string isoDate() const;
};

struct ReportRace {
    int raceNo = 0;
    ReportBanner banner;
    std::u16string name;        // the name column: race name, or the class when it has none
    std::u16string grade;       // "Ｇ１", "特別", ... "" when blank
    std::u16string condition;   // "未勝利", "５００万", ... "" when blank
    std::u16string course;      // the track text without brackets: "芝", "ダート", "障害", ""
    int distance = 0;
    std::u16string startTime;   // "15:35"
    std::array<ReportWinPick, 3> win;
    std::array<ReportPairPick, 6> pairs;   // pairs 1..6 in rank order
    int total = 0;              // total win percentage as printed
    int coverage = 0;           // percentage of runners with a figure
    std::vector<ReportRunner> runners;
    int headingLine = 0;        // line number of the heading in the K report
};

struct ReportMeeting {
    std::u16string key;
    ReportBanner banner;        // the W report's opening banner
    std::vector<ReportRace> races;
};

struct ReportReadResult {
    ReportMeeting meeting;
    std::u16string error;       // "" when read
    bool ok() const { return error.empty(); }
};

// Reads the K report (the races) and the W report (the opening banner, checked against
// the races: every W race line must agree with the K report's picks). `label`s name the
// files in messages.
ReportReadResult ParseReports(std::string_view wBytes, std::u16string_view wLabel,
                              std::string_view kBytes, std::u16string_view kLabel);

// One line of a K report read on its own, for views that show the report's text: the
// runner of a horse line, or nothing for any other line.
std::optional<ReportRunner> ReadRunnerLine(std::u16string_view line);

// The heading fields (number, name, grade, condition, course, distance) of a race
// heading line, or nothing for any other line.
std::optional<ReportRace> ReadHeadingLine(std::u16string_view line);

// Reads the two reports of a meeting of the result list (FindResultFiles). A meeting
// without one of its reports is an error naming the missing one.
ReportReadResult ReadReports(const ZenkFile& entry);

}  // namespace zenk
