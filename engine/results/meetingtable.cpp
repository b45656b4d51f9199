#include "results/meetingtable.h"

#include <iterator>

#include "jrdb/meetingfiles.h"
#include "input/racecourse.h"
#include "text/sjis.h"

namespace zenk::results {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

std::string Horses(const std::vector<int>& horses) {
    std::string out;
    for (int h : horses) out += (out.empty() ? "" : " ") + std::to_string(h);
    return out;
}

std::string PairText(const std::pair<int, int>& p) { return std::to_string(p.first) + "-" + std::to_string(p.second); }

std::string Pairs(const std::vector<std::pair<int, int>>& pairs) {
    std::string out;
    for (const auto& p : pairs) out += (out.empty() ? "" : " ") + PairText(p);
    return out;
}

// What a row can say: its picks' hits need a pick and a race that was run; the favourite
// needs results.
bool Scored(const ResultRow& r) { return r.predicted && r.hasResults(); }
bool FavouriteKnown(const ResultRow& r) { return r.hasResults() && r.result.favourite != 0; }
bool FavouriteWon(const ResultRow& r) {
    for (int h : r.result.first)
        if (h == r.result.favourite) return true;
    return false;
}

const char* Bool(bool b) { return b ? "true" : "false"; }

std::string Number(const std::optional<long>& v) { return v ? std::to_string(*v) : std::string(); }

std::string JsonOr(const std::string& value, bool known) { return known ? value : "null"; }

std::string JsonHorses(const std::vector<int>& horses) {
    std::string out = "[";
    for (size_t i = 0; i < horses.size(); ++i) out += (i ? ", " : "") + std::to_string(horses[i]);
    return out + "]";
}

std::string JsonPairs(const std::vector<std::pair<int, int>>& pairs) {
    std::string out = "[";
    for (size_t i = 0; i < pairs.size(); ++i) out += (i ? ", \"" : "\"") + PairText(pairs[i]) + "\"";
    return out + "]";
}

std::u16string U(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A place in the text: its horses, or "-" when nobody finished there (after a dead heat).
std::u16string Place(const std::vector<int>& horses) { return horses.empty() ? u"-" : U(Horses(horses)); }

}  // namespace

std::optional<MeetingId> FindStoredMeeting(Store& store, std::string_view archiveKey) {
    for (const MeetingId& m : store.meetings())
        if (jrdb::ArchiveKey(m.date, m.place) == archiveKey) return m;
    return std::nullopt;
}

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
    std::string out = bom ? kBom : "";
    out += std::string(kResultsCsvHeader) + "\r\n";
    for (const ResultRow& r : table.rows) {
        const bool scored = Scored(r), fav = FavouriteKnown(r);
        const RaceScore& s = r.score;
        const std::string fields[] = {
            table.key,
            std::to_string(r.result.raceNo),
            r.predicted && r.picks.pick ? std::to_string(r.picks.pick) : "",
            Pairs(r.picks.pairs),
            Horses(r.result.first),
            Horses(r.result.second),
            Horses(r.result.third),
            scored ? Bool(s.pickWon) : "",
            scored ? Bool(s.pickTop3) : "",
            scored ? Bool(s.pairWon) : "",
            scored ? Bool(s.pairsWon) : "",
            Number(s.winPayout),
            Number(s.pairPayouts),
            fav ? std::to_string(r.result.favourite) : "",
            fav ? Bool(FavouriteWon(r)) : "",
        };
        for (size_t i = 0; i < std::size(fields); ++i) out += (i ? "," : "") + fields[i];
        out += "\r\n";
    }
    return out;
}

std::string ResultsJson(const MeetingTable& table) {
    std::string out = "{\n  \"key\": \"" + table.key + "\",\n  \"w_report\": " + Bool(table.hasReport) +
                      ",\n  \"races\": [";
    for (size_t i = 0; i < table.rows.size(); ++i) {
        const ResultRow& r = table.rows[i];
        const bool scored = Scored(r), fav = FavouriteKnown(r);
        const RaceScore& s = r.score;
        out += std::string(i ? "," : "") + "\n    {\"race\": " + std::to_string(r.result.raceNo) +
               ", \"pick\": " + JsonOr(std::to_string(r.picks.pick), r.predicted && r.picks.pick) +
               ", \"pairs\": " + JsonPairs(r.picks.pairs) +
               ", \"first\": " + JsonHorses(r.result.first) + ", \"second\": " + JsonHorses(r.result.second) +
               ", \"third\": " + JsonHorses(r.result.third) +
               ", \"pick_won\": " + JsonOr(Bool(s.pickWon), scored) +
               ", \"pick_top3\": " + JsonOr(Bool(s.pickTop3), scored) +
               ", \"pair_won\": " + JsonOr(Bool(s.pairWon), scored) +
               ", \"pairs_won\": " + JsonOr(Bool(s.pairsWon), scored) +
               ", \"win_payout\": " + JsonOr(Number(s.winPayout), s.winPayout.has_value()) +
               ", \"pair_payouts\": " + JsonOr(Number(s.pairPayouts), s.pairPayouts.has_value()) +
               ", \"favourite\": " + JsonOr(std::to_string(r.result.favourite), fav) +
               ", \"favourite_won\": " + JsonOr(Bool(FavouriteWon(r)), fav) + "}";
    }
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
        if (r.predicted && r.picks.pick) {
            line += u"  ◎" + U(std::to_string(r.picks.pick)) + (r.score.pickWon ? u" 的中" : r.score.pickTop3 ? u" 3着内" : u"");
            line += u"  馬連";
            for (size_t i = 0; i < r.picks.pairs.size(); ++i) line += u" " + U(PairText(r.picks.pairs[i]));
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
