// The backtest's predictions kept in the results store (zenk.db), one per meeting and
// seed, so that a second backtest of a period only reads them. The store forgets a
// prediction itself when what it was made from changes (see the schema's version 3);
// `basis` names what lies outside the store: the predictor's version and the fallback
// standard times.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backtest/blend.h"
#include "backtest/prediction.h"
#include "store/sqlite.h"
#include "store/store.h"

namespace zenk::backtest {

// What predictions made now rest on beyond the store.
std::string PredictionBasis(const std::string& fallbackKijun);

class PredictionStore {
public:
    // Its own connection to the store (making or upgrading it as Store does).
    explicit PredictionStore(const std::string& dbPath);

    // The stored predictions of these meetings for the seed and basis, by meeting.
    std::map<std::pair<std::string, std::string>, MeetingPrediction> load(const std::vector<MeetingId>& meetings,
                                                                         uint64_t seed, const std::string& basis);
    // Keeps predictions, all in one transaction.
    void save(const std::vector<std::pair<MeetingId, const MeetingPrediction*>>& predictions, uint64_t seed,
              const std::string& basis);

    // The kept fits of these months (yyyymm) for the seed and basis, by month.
    std::map<std::string, MonthFit> loadFits(const std::vector<std::string>& months, uint64_t seed,
                                             const std::string& basis);
    // Keeps fits, all in one transaction.
    void saveFits(const std::vector<MonthFit>& fits, uint64_t seed, const std::string& basis);

private:
    Connection db_;
};

}  // namespace zenk::backtest
