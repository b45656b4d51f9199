#include "backtest/predictionstore.h"

namespace zenk::backtest {

namespace {

// Changed whenever predictions made by this code would differ from those it made before.
constexpr char kPredictorVersion[] = "backtest 1";

uint64_t Fnv1a(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

}  // namespace

std::string PredictionBasis(const std::string& fallbackKijun) {
    // The release as well as the predictor's own version: a release that changed the
    // prediction anywhere (the rating, the simulation, the race card it is made from)
    // never reuses what an earlier one kept.
    return std::string(kPredictorVersion) + " zenk " + ZENK_VERSION + " kijun " + std::to_string(fallbackKijun.size()) +
           ":" + std::to_string(Fnv1a(fallbackKijun));
}

std::map<std::pair<std::string, std::string>, MeetingPrediction> PredictionStore::load(
    const std::vector<MeetingId>& meetings, uint64_t seed, const std::string& basis) {
    std::map<std::pair<std::string, std::string>, MeetingPrediction> out;
    store_.forEachKeptPrediction(meetings, seed, basis, [&](const MeetingId& m, std::string_view body) {
        MeetingPrediction p;
        if (Deserialize(body, p)) out.emplace(std::pair{m.date, m.place}, std::move(p));
    });
    return out;
}

void PredictionStore::save(const std::vector<std::pair<MeetingId, const MeetingPrediction*>>& predictions,
                           uint64_t seed, const std::string& basis) {
    std::vector<std::pair<MeetingId, std::string>> bodies;
    bodies.reserve(predictions.size());
    for (const auto& [id, p] : predictions) bodies.emplace_back(id, Serialize(*p));
    store_.keepPredictions(bodies, seed, basis);
}

std::map<std::string, MonthFit> PredictionStore::loadFits(const std::vector<std::string>& months, uint64_t seed,
                                                          const std::string& basis) {
    std::map<std::string, MonthFit> out;
    for (Store::KeptFit& kept : store_.keptFits(months, seed, basis)) {
        MonthFit f{kept.month, kept.races, std::nullopt};
        if (const auto& k = kept.parameters) f.fit = BlendFit{f.races, k->alpha, k->beta, k->alphaAlone};
        out.emplace(std::move(kept.month), std::move(f));
    }
    return out;
}

void PredictionStore::saveFits(const std::vector<MonthFit>& fits, uint64_t seed, const std::string& basis) {
    std::vector<Store::KeptFit> kept;
    kept.reserve(fits.size());
    for (const MonthFit& f : fits) {
        Store::KeptFit k{f.month, f.races, std::nullopt};
        if (f.fit) k.parameters = Store::KeptFit::Parameters{f.fit->alpha, f.fit->beta, f.fit->alphaAlone};
        kept.push_back(std::move(k));
    }
    store_.keepFits(kept, seed, basis);
}

}  // namespace zenk::backtest
