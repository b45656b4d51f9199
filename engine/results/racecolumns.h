// The columns of a race row that `zenk-cli results` and the backtest both write: the key,
// the picks, the finish, the picks' hits and payouts, and the favourite. Each output lays
// them out its own way (the backtest adds pick_pct after pick and skipped at the end);
// what each column holds, and when it is blank or null, is said here only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "results/raceresult.h"

namespace zenk::results {

struct RaceColumns {
    std::string key;                             // the archive key
    int race = 0;
    int pick = 0;                                // ◎; 0 blank
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> first, second, third;
    std::optional<RaceScore> hits;               // picks set against a race that was run
    std::optional<long> winPayout, pairPayouts;  // the picks' payouts, where known
    int favourite = 0;                           // 0 blank
    bool favouriteWon = false;
};

// The column names in order: "key", "race", "pick", "pairs", ... "favourite_won".
const std::vector<std::string>& RaceColumnNames();

// The columns' CSV cells, in the order of the names.
std::vector<std::string> CsvCells(const RaceColumns& r);

// The columns' JSON values, in the order of the names. `spaced` puts a space after the
// commas of a list; `pairsAsList` writes the pairs as a list of "a-b" texts, else as one
// text "a-b c-d".
std::vector<std::string> JsonValues(const RaceColumns& r, bool spaced, bool pairsAsList);

}  // namespace zenk::results
