/*
 * Pairs each stored race result of a meeting with the picks its W report printed, and writes the
 * rows as CSV, JSON or terminal text. BuildMeetingTable walks the results in their given order,
 * attaches picks from a report race of the same number and scores every row. ResultsCsv and
 * ResultsJson both pass each row through ColumnsOf into the shared race-column cells, so their
 * columns follow RaceColumnNames, while ResultsText builds its own line per race.
 * FindStoredMeeting and ResultDaysWithoutRaceCards look meetings up in the store by archive key or
 * by the lack of a race card.
 */
#include "results/meetingtable.h"

#include <iterator>
#include <set>

#include "base/racecourse.h"
#include "jrdb/meetingfiles.h"
#include "results/racecolumns.h"
#include "text/sjis.h"

namespace zenk::results {

namespace {

// The UTF-8 byte-order mark, written before the CSV header when `bom` is set.
constexpr char kBom[] = "\xEF\xBB\xBF";

// Horses joined by single spaces: {3, 7} gives "3 7", and an empty list gives "".
std::string Horses(const std::vector<int>& horses) {
    std::string out;
    for (int h : horses) out += (out.empty() ? "" : " ") + std::to_string(h);
    return out;
}

std::string PairText(const std::pair<int, int>& p) { return std::to_string(p.first) + "-" + std::to_string(p.second); }

const char* Bool(bool b) { return b ? "true" : "false"; }

// A payout as digits, or an empty text when it is not known.
std::string Number(const std::optional<long>& v) { return v ? std::to_string(*v) : std::string(); }

// A row's columns: its picks' hits need a pick and a race that was run; the favourite
// needs results.
RaceColumns ColumnsOf(const MeetingTable& table, const ResultRow& r) {
    RaceColumns c;
    c.key = table.key;
    c.race = r.result.raceNo;
    // A race the report lacks keeps pick 0, which the columns print as blank.
    c.pick = r.predicted ? r.picks.pick : 0;
    c.pairs = r.picks.pairs;
    c.first = r.result.first;
    c.second = r.result.second;
    c.third = r.result.third;
    // The hits are set only when there were picks and a race run, although Score ran for every
    // row; otherwise the four hit columns stay blank or null.
    if (r.predicted && r.hasResults()) c.hits = r.score;
    c.winPayout = r.score.winPayout;
    c.pairPayouts = r.score.pairPayouts;
    if (r.hasResults()) c.favourite = r.result.favourite;
    // Without results this is false, and the favourite stays 0, so the columns blank both
    // favourite cells.
    c.favouriteWon = r.hasResults() && FavouriteWon(r.result);
    return c;
}

// Widens each byte to one character, which is right only for ASCII text such as digits and keys.
std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A place in the text: its horses, or "-" when nobody finished there (after a dead heat).
std::u16string Place(const std::vector<int>& horses) { return horses.empty() ? u"-" : U(Horses(horses)); }

}  // namespace

// Meetings with race cards are tried before the result-only days, and the first whose date and
// place give the same archive key is returned.
std::optional<MeetingId> FindStoredMeeting(Store& store, std::string_view archiveKey) {
    for (const MeetingId& m : store.meetings())
        if (jrdb::ArchiveKey(m.date, m.place) == archiveKey) return m;
    // SED and HJC imported without BAC: the results are there all the same.
    for (const MeetingId& m : store.resultDays())
        if (jrdb::ArchiveKey(m.date, m.place) == archiveKey) return m;
    return std::nullopt;
}

// The carded meetings go into a set so each result day is a lookup; the result days keep the
// store's order.
std::vector<MeetingId> ResultDaysWithoutRaceCards(Store& store) {
    const std::vector<MeetingId> carded = store.meetings();
    const std::set<MeetingId> withCards(carded.begin(), carded.end());
    std::vector<MeetingId> out;
    for (const MeetingId& m : store.resultDays())
        if (!withCards.count(m)) out.push_back(m);
    return out;
}

std::u16string WithoutRaceCardsText(size_t meetings) {
    return u"出馬表 (BAC・KYI) のない開催が " + U(std::to_string(meetings)) +
           u" あり、その成績は数えていません。予想するには BAC と KYI も取り込んでください。";
}

// Only the first win pick becomes ◎; blank pair slots are skipped, so there may be fewer than six
// pairs.
Picks PicksOf(const ReportRace& race) {
    Picks p;
    p.pick = race.win[0].horse;
    for (const ReportPairPick& pair : race.pairs)
        if (pair.present) p.pairs.emplace_back(pair.first, pair.second);
    return p;
}

MeetingTable BuildMeetingTable(std::string_view key, std::vector<RaceResult> races, const ReportMeeting* report) {
    MeetingTable t;
    t.key = std::string(key);
    t.hasReport = report != nullptr;
    // One row per result race: a race in the report but not in the results gets no row, and if two
    // report races share a number the later one's picks are kept.
    for (RaceResult& race : races) {
        ResultRow row;
        row.result = std::move(race);
        if (report)
            for (const ReportRace& r : report->races)
                if (r.raceNo == row.result.raceNo) {
                    row.predicted = true;
                    row.picks = PicksOf(r);
                }
        row.score = Score(row.result, row.picks);
        t.rows.push_back(std::move(row));
    }
    return t;
}

std::string ResultsCsv(const MeetingTable& table, bool bom) {
    // The header comes first, then one row per race, each ended by CR LF; cells are joined with
    // commas as they come.
    std::string out = bom ? kBom : "";
    const std::vector<std::string>& names = RaceColumnNames();
    for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
    out += "\r\n";
    for (const ResultRow& r : table.rows) {
        const std::vector<std::string> cells = CsvCells(ColumnsOf(table, r));
        for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
        out += "\r\n";
    }
    return out;
}

std::string ResultsJson(const MeetingTable& table) {
    std::string out = "{\n  \"key\": \"" + table.key + "\",\n  \"w_report\": " + Bool(table.hasReport) +
                      ",\n  \"races\": [";
    const std::vector<std::string>& names = RaceColumnNames();
    for (size_t i = 0; i < table.rows.size(); ++i) {
        // The key and w_report are written once at the top, so each race object starts from column
        // 1.
        const std::vector<std::string> values = JsonValues(ColumnsOf(table, table.rows[i]), true, true);
        out += std::string(i ? "," : "") + "\n    {";
        for (size_t c = 1; c < values.size(); ++c)   // the key is the meeting's, said once above
            out += (c > 1 ? ", \"" : "\"") + names[c] + "\": " + values[c];
        out += "}";
    }
    // With no rows the list closes on the same line as "[]".
    return out + (table.rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::u16string ResultsText(const MeetingTable& table) {
    std::u16string out = U(table.key);
    if (!table.key.empty()) {
        const std::u16string place = PlaceName(PlaceOfKeyDigit(char16_t(table.key.back())));
        if (!place.empty()) out += u" " + place;
    }
    out += u"\n";
    if (!table.hasReport) out += u"W レポートがありません: 成績のみを示します。\n";
    for (const ResultRow& r : table.rows) {
        // Race numbers below 10 get a leading space so "9R" lines up under "10R".
        std::u16string line = (r.result.raceNo < 10 ? u" " : u"") + U(std::to_string(r.result.raceNo)) + u"R  ";
        if (!r.hasResults()) {
            out += line + u"成績がありません\n";
            continue;
        }
        if (r.result.isVoid())
            line += u"不成立";
        else
            line += u"1着 " + Place(r.result.first) + u"  2着 " + Place(r.result.second) + u"  3着 " +
                    Place(r.result.third);
        // The picks part appears only when the report held the race and ◎ is set; "予想なし" marks a
        // race missing from a report that was read.
        if (r.predicted && r.picks.pick) {
            line += u"  ◎" + U(std::to_string(r.picks.pick)) + (r.score.pickWon ? u" 的中" : r.score.pickTop3 ? u" 3着内" : u"");
            line += u"  馬連";
            for (size_t i = 0; i < r.picks.pairs.size(); ++i) line += u" " + U(PairText(r.picks.pairs[i]));
            // pairWon means the first pair hit, shown as "1番目的中"; otherwise any pair hitting shows
            // "的中".
            if (r.score.pairsWon) line += r.score.pairWon ? u" (1番目的中)" : u" (的中)";
            if (r.result.payouts)
                line += u"  払戻 単勝 " + U(Number(r.score.winPayout)) + u" 円 / 馬連 " + U(Number(r.score.pairPayouts)) +
                        u" 円 (" + U(std::to_string(r.score.pairsStaked)) + u" 点)";
            else
                line += u"  払戻データなし";
        } else if (table.hasReport) {
            line += u"  予想なし";
        }
        out += line + u"\n";
    }
    return out;
}

}  // namespace zenk::results
