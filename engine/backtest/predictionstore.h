// The backtest's predictions and blend fits kept in the results store (zenk.db), one per
// meeting (or month) and seed, so that a second backtest of a period only reads them. The
// store forgets one itself when what it was made from changes (see the schema's versions 3
// and 5); `basis` names what lies outside the store: the predictor's version and the
// fallback standard times.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backtest/blend.h"
#include "backtest/prediction.h"
#include "store/store.h"

namespace zenk::backtest {

// What predictions made now rest on beyond the store.
std::string PredictionBasis(const std::string& fallbackKijun);

class PredictionStore {
public:
    // Kept in this store, used from one thread at a time as the store is.
    explicit PredictionStore(Store& store) : store_(store) {}

    // The stored predictions of these meetings for the seed and basis, by meeting; one
    // that no longer reads as a prediction is left out, as if it had never been kept.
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
    Store& store_;
};

}  // namespace zenk::backtest
