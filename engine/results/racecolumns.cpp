/*
 * Turns one RaceColumns row into cells in the order of RaceColumnNames, for CSV or for JSON. Both
 * outputs go through Cells, which differs between them only in the marker for an unknown value (""
 * or "null") and in the pair and finish texts each caller formats beforehand; JsonValues then
 * quotes the key.
 */
#include "results/racecolumns.h"

namespace zenk::results {

namespace {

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

const char* Bool(bool b) { return b ? "true" : "false"; }

std::string Yen(const std::optional<long>& v) { return v ? std::to_string(*v) : std::string(); }

// Picks the value when known, else the marker: pick 0 with "null" gives null.
std::string Or(const std::string& value, bool known, const char* otherwise) { return known ? value : otherwise; }

std::string JsonHorses(const std::vector<int>& horses, const char* comma) {
    std::string out = "[";
    for (size_t i = 0; i < horses.size(); ++i) out += (i ? comma : "") + std::to_string(horses[i]);
    return out + "]";
}

std::string JsonPairs(const std::vector<std::pair<int, int>>& pairs, const char* comma) {
    std::string out = "[";
    for (size_t i = 0; i < pairs.size(); ++i) out += std::string(i ? comma : "") + "\"" + PairText(pairs[i]) + "\"";
    return out + "]";
}

// The cells, blank or null (`none`) where the row does not know them.
std::vector<std::string> Cells(const RaceColumns& r, const char* none, const std::string& pairs,
                               const std::string& first, const std::string& second, const std::string& third) {
    const bool hit = r.hits.has_value();
    // Without hits the default score only fills the calls; the four hit cells print the marker.
    const RaceScore s = r.hits.value_or(RaceScore{});
    return {
        r.key,
        std::to_string(r.race),
        Or(std::to_string(r.pick), r.pick != 0, none),
        pairs,
        first,
        second,
        third,
        Or(Bool(s.pickWon), hit, none),
        Or(Bool(s.pickTop3), hit, none),
        Or(Bool(s.pairWon), hit, none),
        Or(Bool(s.pairsWon), hit, none),
        Or(Yen(r.winPayout), r.winPayout.has_value(), none),
        Or(Yen(r.pairPayouts), r.pairPayouts.has_value(), none),
        Or(std::to_string(r.favourite), r.favourite != 0, none),
        Or(Bool(r.favouriteWon), r.favourite != 0, none),
    };
}

}  // namespace

const std::vector<std::string>& RaceColumnNames() {
    // The fifteen names must stay in the order Cells returns its fifteen values.
    static const std::vector<std::string> names = {
        "key",       "race",     "pick",     "pairs",     "first",      "second",       "third",        "pick_won",
        "pick_top3", "pair_won", "pairs_won", "win_payout", "pair_payouts", "favourite", "favourite_won"};
    return names;
}

std::vector<std::string> CsvCells(const RaceColumns& r) {
    return Cells(r, "", Pairs(r.pairs), Horses(r.first), Horses(r.second), Horses(r.third));
}

std::vector<std::string> JsonValues(const RaceColumns& r, bool spaced, bool pairsAsList) {
    const char* comma = spaced ? ", " : ",";
    // The pairs are never null: as a list they are ["1-2", "3-4"], else one quoted text "1-2 3-4";
    // an empty list gives [] or "".
    std::vector<std::string> v = Cells(r, "null", pairsAsList ? JsonPairs(r.pairs, comma) : "\"" + Pairs(r.pairs) + "\"",
                                       JsonHorses(r.first, comma), JsonHorses(r.second, comma), JsonHorses(r.third, comma));
    // Only the key is quoted here; the race, pick and payouts stay bare numbers.
    v[0] = "\"" + v[0] + "\"";
    return v;
}

}  // namespace zenk::results
