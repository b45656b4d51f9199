#include "backtest/predictionstore.h"

#include "store/schema.h"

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

PredictionStore::PredictionStore(const std::string& dbPath) : db_(dbPath) { OpenSchema(db_); }

std::map<std::pair<std::string, std::string>, MeetingPrediction> PredictionStore::load(
    const std::vector<MeetingId>& meetings, uint64_t seed, const std::string& basis) {
    std::map<std::pair<std::string, std::string>, MeetingPrediction> out;
    if (meetings.empty()) return out;
    std::string from = meetings.front().date, to = from;
    for (const MeetingId& m : meetings) {
        from = std::min(from, m.date);
        to = std::max(to, m.date);
    }
    std::map<std::pair<std::string, std::string>, bool> wanted;
    for (const MeetingId& m : meetings) wanted[{m.date, m.place}] = true;
    Statement s(db_, "SELECT date, place, body FROM predictions WHERE date BETWEEN ?1 AND ?2 AND seed = ?3 AND basis = ?4");
    const std::string seedText = std::to_string(seed);
    Statement::Use q = s.use();
    q.text(1, from).text(2, to).text(3, seedText).text(4, basis);
    while (q.step()) {
        std::pair<std::string, std::string> key{std::string(q.bytes(0)), std::string(q.bytes(1))};
        if (!wanted.count(key)) continue;
        MeetingPrediction p;
        if (Deserialize(q.bytes(2), p)) out.emplace(std::move(key), std::move(p));
    }
    return out;
}

void PredictionStore::save(const std::vector<std::pair<MeetingId, const MeetingPrediction*>>& predictions,
                           uint64_t seed, const std::string& basis) {
    if (predictions.empty()) return;
    Statement s(db_,
                "INSERT INTO predictions (date, place, seed, basis, body) VALUES (?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT (date, place, seed) DO UPDATE SET basis = excluded.basis, body = excluded.body");
    const std::string seedText = std::to_string(seed);
    db_.exec("BEGIN IMMEDIATE");
    try {
        for (const auto& [id, p] : predictions) {
            const std::string body = Serialize(*p);
            s.use().text(1, id.date).text(2, id.place).text(3, seedText).text(4, basis).blob(5, body).run();
        }
        db_.exec("COMMIT");
    } catch (...) {
        db_.rollback();
        throw;
    }
}

std::map<std::string, MonthFit> PredictionStore::loadFits(const std::vector<std::string>& months, uint64_t seed,
                                                          const std::string& basis) {
    std::map<std::string, MonthFit> out;
    Statement s(db_, "SELECT races, alpha, beta, alpha_alone FROM blend_fits WHERE month = ?1 AND seed = ?2 AND basis = ?3");
    const std::string seedText = std::to_string(seed);
    for (const std::string& month : months) {
        Statement::Use q = s.use();
        q.text(1, month).text(2, seedText).text(3, basis);
        if (!q.step()) continue;
        MonthFit f{month, long(q.number(0)), std::nullopt};
        if (!q.isNull(1)) f.fit = BlendFit{f.races, q.real(1), q.real(2), q.real(3)};
        out.emplace(month, std::move(f));
    }
    return out;
}

void PredictionStore::saveFits(const std::vector<MonthFit>& fits, uint64_t seed, const std::string& basis) {
    if (fits.empty()) return;
    Statement s(db_,
                "INSERT INTO blend_fits (month, seed, basis, races, alpha, beta, alpha_alone) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                "ON CONFLICT (month, seed) DO UPDATE SET basis = excluded.basis, races = excluded.races, "
                "alpha = excluded.alpha, beta = excluded.beta, alpha_alone = excluded.alpha_alone");
    const std::string seedText = std::to_string(seed);
    db_.exec("BEGIN IMMEDIATE");
    try {
        for (const MonthFit& f : fits) {
            Statement::Use q = s.use();
            q.text(1, f.month).text(2, seedText).text(3, basis).integer(4, f.races);
            if (f.fit) q.real(5, f.fit->alpha).real(6, f.fit->beta).real(7, f.fit->alphaAlone);
            else q.null(5).null(6).null(7);
            q.run();
        }
        db_.exec("COMMIT");
    } catch (...) {
        db_.rollback();
        throw;
    }
}

}  // namespace zenk::backtest
