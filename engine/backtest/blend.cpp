/*
 * Fits and applies a conditional-logit blend of the model's win shares with the market's chances.
 * MarketChances turns odds into chances, and Fitter flattens the usable races into per-runner log
 * model and log market values, so fit can work on any leading count of races without copying them
 * again. Climb maximises the likelihood by damped Newton steps, once with both weights and once
 * with the model alone. Blend applies a fit's weights as a softmax over a race's runners.
 */
#include "backtest/blend.h"

#include <algorithm>
#include <cmath>

namespace zenk::backtest {

namespace {

// Flooring the share keeps a zero share finite, a very low score instead of minus infinity that
// would poison the sums.
double LogModel(double m) { return std::log(std::max(m, kModelFloor)); }

// The log likelihood at (a, b) over the first `races` races, with its gradient and Hessian
// in the parameters used (a alone when `dims` is 1).
struct Point {
    double ll = 0;
    double g[2] = {0, 0};
    double h[2][2] = {{0, 0}, {0, 0}};
};

constexpr int kMaxSteps = 60;

}  // namespace

// Chances proportional to 1/odds and scaled to sum to 1: odds 2 and 4 give 0.5 + 0.25 = 0.75, so
// 2/3 and 1/3. A runner without odds (0 or less) gets 0; the result is empty when no runner has
// odds.
std::vector<double> MarketChances(const std::vector<double>& odds) {
    double sum = 0;
    for (double o : odds)
        if (o > 0) sum += 1 / o;
    if (sum <= 0) return {};
    std::vector<double> q(odds.size(), 0.0);
    for (size_t i = 0; i < odds.size(); ++i)
        if (odds[i] > 0) q[i] = (1 / odds[i]) / sum;
    return q;
}

// Scores alpha·log model + beta·log market, or alphaAlone·log model when the market is missing or
// of another length. The top score is subtracted before exp so large weights cannot overflow.
std::vector<double> Blend(const BlendFit& fit, const std::vector<double>& model, const std::vector<double>& market) {
    const bool withMarket = !market.empty() && market.size() == model.size();
    std::vector<double> s(model.size());
    double top = -INFINITY;
    for (size_t i = 0; i < model.size(); ++i) {
        s[i] = withMarket ? fit.alpha * LogModel(model[i]) + fit.beta * std::log(std::max(market[i], 1e-300))
                          : fit.alphaAlone * LogModel(model[i]);
        top = std::max(top, s[i]);
    }
    double sum = 0;
    for (double& v : s) sum += (v = std::exp(v - top));
    for (double& v : s) v /= sum;
    return s;
}

// The runner with the highest expected return, the earlier one on ties because the comparison is
// strict; none when that best is not positive or is below the threshold.
std::optional<size_t> ValuePick(const std::vector<double>& blend, const std::vector<double>& odds, double threshold) {
    double best = 0;
    size_t at = 0;
    for (size_t i = 0; i < blend.size() && i < odds.size(); ++i) {
        const double expected = ExpectedReturn(blend[i], odds[i]);
        if (expected > best) best = expected, at = i;
    }
    if (best <= 0 || best < threshold) return std::nullopt;
    return at;
}

// A race can be fitted only with a market share above 0 for every runner, so its log is finite.
// Each winner must also index a runner.
bool Fittable(const FitRace& race) {
    if (race.winners.empty() || race.model.empty() || race.market.size() != race.model.size()) return false;
    for (double q : race.market)
        if (!(q > 0)) return false;
    for (int w : race.winners)
        if (w < 0 || size_t(w) >= race.model.size()) return false;
    return true;
}

// prefix_[k] counts the fittable races among the first k given. begin_[r] is where the r-th
// fittable race's runners start in x_ and y_, and begin_[r + 1] is where they end.
Fitter::Fitter(const std::vector<FitRace>& races) {
    prefix_.reserve(races.size() + 1);
    prefix_.push_back(0);
    begin_.push_back(0);
    for (const FitRace& r : races) {
        if (Fittable(r)) {
            for (size_t i = 0; i < r.model.size(); ++i) {
                x_.push_back(LogModel(r.model[i]));
                y_.push_back(std::log(r.market[i]));
            }
            begin_.push_back(x_.size());
            winners_.push_back(r.winners);
        }
        prefix_.push_back(winners_.size());
    }
}

// Counts beyond the races given are clamped to all of them.
long Fitter::fittable(size_t count) const { return long(prefix_[std::min(count, prefix_.size() - 1)]); }

namespace {

// Newton's method with the step halved until the likelihood does not fall: the log
// likelihood of a conditional logit is concave, so this climbs to its maximum.
template <class Evaluate>
void Climb(int dims, double theta[2], const Evaluate& evaluate, std::vector<double>* steps) {
    // Derivatives are computed only at accepted points; trial points during halving need just the
    // likelihood.
    Point at = evaluate(theta[0], theta[1], true);
    for (int step = 0; step < kMaxSteps; ++step) {
        double d[2] = {0, 0};
        // Solve (-H) d = g; a flat direction (no information in it) gets no step.
        const double a = -at.h[0][0], b = -at.h[0][1], c = -at.h[1][1];
        if (dims == 1) {
            d[0] = a > 1e-12 ? at.g[0] / a : 0;
        } else {
            const double det = a * c - b * b;
            if (det > 1e-12 * std::max(1.0, a * c)) {
                d[0] = (c * at.g[0] - b * at.g[1]) / det;
                d[1] = (a * at.g[1] - b * at.g[0]) / det;
            } else {
                d[0] = a > 1e-12 ? at.g[0] / a : 0;
                d[1] = c > 1e-12 ? at.g[1] / c : 0;
            }
        }
        if (std::abs(d[0]) + std::abs(d[1]) < 1e-9) break;
        // Halving stops at t below 1e-6; if even that falls, the check below ends the climb.
        double t = 1;
        Point next;
        for (;;) {
            next = evaluate(theta[0] + t * d[0], theta[1] + t * d[1], false);
            if (next.ll >= at.ll || t < 1e-6) break;
            t /= 2;
        }
        if (next.ll < at.ll) break;   // no step uphill left: at the maximum within rounding
        theta[0] += t * d[0];
        theta[1] += t * d[1];
        const double gain = next.ll - at.ll;
        at = evaluate(theta[0], theta[1], true);
        if (steps) steps->push_back(at.ll);
        // Stops once the gain is negligible relative to the likelihood's size.
        if (gain < 1e-10 * std::max(1.0, std::abs(at.ll))) break;
    }
}

}  // namespace

std::optional<BlendFit> Fitter::fit(size_t count, const BlendFit* start, std::vector<double>* steps) const {
    const size_t races = size_t(fittable(count));
    if (long(races) < kMinFitRaces) return std::nullopt;
    // Per race: a softmax over its runners of a·x + b·y. Each winner adds its score minus log Z,
    // so a dead heat counts every winner against the same denominator. The gradient is the
    // winners' x, y minus n times their expectations, and the Hessian is minus n times their
    // covariance.
    auto evaluate = [&](int dims, double a, double b, bool derivs) {
        Point p;
        for (size_t r = 0; r < races; ++r) {
            const size_t from = begin_[r], to = begin_[r + 1];
            double top = -INFINITY;
            for (size_t j = from; j < to; ++j) top = std::max(top, a * x_[j] + (dims == 2 ? b * y_[j] : 0));
            double z = 0, ex = 0, ey = 0, exx = 0, exy = 0, eyy = 0;
            for (size_t j = from; j < to; ++j) {
                const double w = std::exp(a * x_[j] + (dims == 2 ? b * y_[j] : 0) - top);
                z += w;
                if (derivs) {
                    ex += w * x_[j];
                    ey += w * y_[j];
                    exx += w * x_[j] * x_[j];
                    exy += w * x_[j] * y_[j];
                    eyy += w * y_[j] * y_[j];
                }
            }
            const double n = double(winners_[r].size());
            const double logZ = top + std::log(z);
            for (int w : winners_[r]) {
                const size_t j = from + size_t(w);
                p.ll += a * x_[j] + (dims == 2 ? b * y_[j] : 0) - logZ;
                if (derivs) {
                    p.g[0] += x_[j];
                    p.g[1] += y_[j];
                }
            }
            if (!derivs) continue;
            ex /= z, ey /= z, exx /= z, exy /= z, eyy /= z;
            p.g[0] -= n * ex;
            p.g[1] -= n * ey;
            p.h[0][0] -= n * (exx - ex * ex);
            p.h[0][1] -= n * (exy - ex * ey);
            p.h[1][1] -= n * (eyy - ey * ey);
        }
        // With one weight, b's entries are zeroed so Climb's step and stopping test see only a.
        if (dims == 1) p.g[1] = p.h[0][1] = p.h[1][1] = 0;
        p.h[1][0] = p.h[0][1];
        return p;
    };
    BlendFit out;
    out.races = long(races);
    // A given fit warm-starts the climb; otherwise it starts at 0.5 each.
    double both[2] = {start ? start->alpha : 0.5, start ? start->beta : 0.5};
    Climb(2, both, [&](double a, double b, bool d) { return evaluate(2, a, b, d); }, steps);
    // The model-alone weight starts at 1, the plain model, with the market weight held at 0.
    double alone[2] = {start ? start->alphaAlone : 1.0, 0};
    Climb(1, alone, [&](double a, double, bool d) { return evaluate(1, a, 0, d); }, nullptr);
    out.alpha = both[0];
    out.beta = both[1];
    out.alphaAlone = alone[0];
    return out;
}

std::optional<BlendFit> Fit(const std::vector<FitRace>& races, const BlendFit* start, std::vector<double>* steps) {
    return Fitter(races).fit(races.size(), start, steps);
}

}  // namespace zenk::backtest
