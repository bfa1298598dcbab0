#include "row_library.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace data {
namespace {

class Quantiser {
public:
    explicit Quantiser(const RowProblem& p) : p_(p), lines_(int(p.palette_of.size())) {
        if (p.width <= 0 || p.rows <= 0 || p.values <= 0 || p.values > 256) throw std::invalid_argument("a row problem's sizes");
        if (p.targets.size() != std::size_t(lines_) * p.width || p.fixed.size() != std::size_t(lines_) ||
            (!p.weights.empty() && p.weights.size() != p.targets.size())) {
            throw std::invalid_argument("a row problem's lines disagree in number");
        }
        for (int f : p.fixed) {
            if (f >= p.rows) throw std::invalid_argument("a fixed line names a row past the library");
        }
        weights_.assign(p.targets.size(), 1.0f);
        for (std::size_t i = 0; i < p.weights.size(); ++i) weights_[i] = float(p.weights[i]);
        targets_.assign(p.targets.begin(), p.targets.end());
        library_.rows.assign(std::size_t(p.rows) * p.width, 0);
        library_.assignment = p.fixed;
        shown_.assign(p.palettes.size() * p.rows * p.width, 0);
        seeded_.assign(std::size_t(p.rows), false);
        track_of_.assign(std::size_t(lines_), -1);
        allowed_.assign(p.tracks.size(), {});
        for (std::size_t t = 0; t < p.tracks.size(); ++t) {
            for (const auto& step : p.tracks[t]) {
                for (int l : step) {
                    track_of_[std::size_t(l)] = int(t);
                    if (p.fixed[std::size_t(l)] >= 0) allowed_[t].push_back(p.fixed[std::size_t(l)]);
                }
            }
        }
    }

    RowLibrary run(int iterations) {
        seed();
        for (int i = 0; i < iterations; ++i) {
            const bool moved = assign();
            update();
            if (!moved && i > 0) break;
        }
        assign();
        std::vector<bool> used(std::size_t(p_.rows), false);
        for (int r : library_.assignment) used[std::size_t(r)] = true;
        for (bool u : used) library_.used_rows += u;
        return library_;
    }

private:
    const float* target(int l) const { return &targets_[std::size_t(l) * p_.width]; }
    const float* weight(int l) const { return &weights_[std::size_t(l) * p_.width]; }

    // What row r shows through every palette.
    void refresh_shown(int r) {
        const uint8_t* row = &library_.rows[std::size_t(r) * p_.width];
        for (std::size_t q = 0; q < p_.palettes.size(); ++q) {
            float* out = &shown_[(q * p_.rows + r) * p_.width];
            for (int x = 0; x < p_.width; ++x) out[x] = float(p_.palettes[q][row[x]]);
        }
    }

    // Line l's error through row r; once it passes `bound` the sum is given up and is only known
    // to be larger.
    float distance(int l, int r, float bound = std::numeric_limits<float>::max()) const {
        const float* shown = &shown_[(std::size_t(p_.palette_of[std::size_t(l)]) * p_.rows + r) * p_.width];
        const float* t = target(l);
        const float* w = weight(l);
        float sum = 0;
        for (int x = 0; x < p_.width; x += 8) {
            const int end = std::min(p_.width, x + 8);
            for (int i = x; i < end; ++i) {
                const float d = shown[i] - t[i];
                sum += w[i] * d * d;
            }
            if (sum > bound) return sum;
        }
        return sum;
    }

    // Each pixel of row r takes the value with the least weighted squared error over `members`.
    void fit_row(int r, const std::vector<int>& members) {
        // Per palette and pixel: the lines' summed weights and weighted targets.
        const std::size_t palettes = p_.palettes.size();
        std::vector<double> weight_sum(palettes * p_.width, 0), target_sum(palettes * p_.width, 0);
        std::vector<bool> seen(palettes, false);
        for (int l : members) {
            const std::size_t q = std::size_t(p_.palette_of[std::size_t(l)]);
            seen[q] = true;
            for (int x = 0; x < p_.width; ++x) {
                weight_sum[q * p_.width + x] += weight(l)[x];
                target_sum[q * p_.width + x] += double(weight(l)[x]) * target(l)[x];
            }
        }
        uint8_t* row = &library_.rows[std::size_t(r) * p_.width];
        for (int x = 0; x < p_.width; ++x) {
            double best = std::numeric_limits<double>::max();
            for (int v = 0; v < p_.values; ++v) {
                double cost = 0;
                for (std::size_t q = 0; q < palettes; ++q) {
                    if (!seen[q]) continue;
                    const double level = p_.palettes[q][std::size_t(v)];
                    cost += weight_sum[q * p_.width + x] * level * level - 2 * level * target_sum[q * p_.width + x];
                }
                if (cost < best) {
                    best = cost;
                    row[x] = uint8_t(v);
                }
            }
        }
        refresh_shown(r);
        seeded_[std::size_t(r)] = true;
    }

    std::vector<std::vector<int>> members() const {
        std::vector<std::vector<int>> by_row(std::size_t(p_.rows));
        for (int l = 0; l < lines_; ++l) by_row[std::size_t(library_.assignment[std::size_t(l)])].push_back(l);
        return by_row;
    }

    // The fixed lines' rows first; then each free row for the line shown worst so far.
    void seed() {
        std::vector<std::vector<int>> fixed_members(std::size_t(p_.rows));
        for (int l = 0; l < lines_; ++l) {
            if (p_.fixed[std::size_t(l)] >= 0) fixed_members[std::size_t(p_.fixed[std::size_t(l)])].push_back(l);
        }
        for (int r = 0; r < p_.rows; ++r) {
            if (!fixed_members[std::size_t(r)].empty()) fit_row(r, fixed_members[std::size_t(r)]);
        }
        int next = 0;
        auto free_row = [&] {
            while (next < p_.rows && seeded_[std::size_t(next)]) ++next;
            return next < p_.rows ? next : -1;
        };
        int free_rows = 0;
        for (int r = 0; r < p_.rows; ++r) free_rows += !seeded_[std::size_t(r)];
        for (const auto& [track, run] : runs(free_rows)) {
            const int r = free_row();
            if (r < 0) break;
            fit_row(r, run);
            allowed_[std::size_t(track)].push_back(r);
        }
        // Rows still free: each to the line shown worst by the rows it may show (a line with
        // none yet the worst of all).
        worst_.assign(std::size_t(lines_), 0);
        const bool any = std::find(seeded_.begin(), seeded_.end(), true) != seeded_.end();
        for (int l = 0; l < lines_; ++l) {
            if (p_.fixed[std::size_t(l)] >= 0) continue;
            float best = std::numeric_limits<float>::max();
            if (any) {
                for (int r : candidates(l)) best = std::min(best, distance(l, r, best));
            }
            worst_[std::size_t(l)] = best;
        }
        for (int r = free_row(); r >= 0; r = free_row()) {
            const int line = worst_line();
            if (line < 0) break;
            fit_row(r, {line});
            give_to_track(r, track_of_[std::size_t(line)]);
            for (int l = 0; l < lines_; ++l) {
                if (p_.fixed[std::size_t(l)] < 0 && track_of_[std::size_t(l)] == track_of_[std::size_t(line)]) {
                    worst_[std::size_t(l)] = std::min(worst_[std::size_t(l)], distance(l, r, worst_[std::size_t(l)]));
                }
            }
        }
    }

    struct TrackCuts {
        std::vector<double> cost;              // [runs - 1]
        std::vector<std::vector<int>> starts;  // [runs - 1]: the steps that begin a run
    };

    // The tracks' runs for `budget` rows: each track's cheapest cuts into 1 to kMostRuns runs,
    // then a row at a time to the track whose error it cuts most.
    static constexpr int kMostRuns = 8;
    std::vector<std::pair<int, std::vector<int>>> runs(int budget) const {
        std::vector<TrackCuts> cuts;
        for (const auto& track : p_.tracks) cuts.push_back(cheapest_cuts(track));
        // With no run of its own a track shows the rows fixed for its lines, if it has any.
        std::vector<double> without(cuts.size(), std::numeric_limits<double>::max());
        for (std::size_t t = 0; t < cuts.size(); ++t) {
            if (allowed_[t].empty()) continue;
            double sum = 0;
            for (const auto& step : p_.tracks[t]) {
                for (int l : step) {
                    if (p_.fixed[std::size_t(l)] >= 0) continue;
                    float best = std::numeric_limits<float>::max();
                    for (int r : allowed_[t]) best = std::min(best, distance(l, r, best));
                    sum += best;
                }
            }
            without[t] = sum;
        }
        auto cost = [&](std::size_t t, int runs) { return runs == 0 ? without[t] : cuts[t].cost[std::size_t(runs - 1)]; };
        std::vector<int> count(p_.tracks.size(), 0);
        int used = 0;
        for (std::size_t t = 0; t < cuts.size() && used < budget; ++t) {
            if (!cuts[t].cost.empty() && allowed_[t].empty()) {
                count[t] = 1;
                ++used;
            }
        }
        for (; used < budget; ++used) {
            double best_gain = 0;
            std::size_t best = cuts.size();
            for (std::size_t t = 0; t < cuts.size(); ++t) {
                const int k = count[t];
                if (k >= int(cuts[t].cost.size()) || (k == 0 && without[t] == std::numeric_limits<double>::max())) continue;
                const double gain = cost(t, k) - cost(t, k + 1);
                if (gain > best_gain) {
                    best_gain = gain;
                    best = t;
                }
            }
            if (best == cuts.size()) break;
            ++count[best];
        }
        std::vector<std::pair<int, std::vector<int>>> out;
        for (std::size_t t = 0; t < cuts.size(); ++t) {
            if (count[t] == 0) continue;
            const auto& track = p_.tracks[t];
            const auto& starts = cuts[t].starts[std::size_t(count[t] - 1)];
            const int steps = int(track.size());
            for (std::size_t i = 0; i < starts.size(); ++i) {
                const int from = starts[i], to = starts[(i + 1) % starts.size()];
                const int length = to > from ? to - from : to - from + steps;  // one run: the whole cycle
                std::vector<int> run;
                for (int k = 0; k < length; ++k) {
                    for (int l : track[std::size_t((from + k) % steps)]) {
                        if (p_.fixed[std::size_t(l)] < 0) run.push_back(l);
                    }
                }
                if (!run.empty()) out.emplace_back(int(t), run);
            }
        }
        return out;
    }

    // For every number of runs, the cyclic cuts of a track into runs with the least summed
    // error, each run's row fitted to it pixel by pixel.
    TrackCuts cheapest_cuts(const std::vector<std::vector<int>>& track) const {
        const int steps = int(track.size());
        TrackCuts out;
        if (steps == 0) return out;
        // Per pixel and value, the error summed over the steps before each step (twice round,
        // so that a run may wrap).
        const std::size_t cells = std::size_t(p_.width) * p_.values;
        std::vector<float> prefix(std::size_t(2 * steps + 1) * cells, 0);
        for (int s = 0; s < 2 * steps; ++s) {
            float* to = &prefix[std::size_t(s + 1) * cells];
            const float* from = &prefix[std::size_t(s) * cells];
            std::copy(from, from + cells, to);
            for (int l : track[std::size_t(s % steps)]) {
                if (p_.fixed[std::size_t(l)] >= 0) continue;
                const auto& palette = p_.palettes[std::size_t(p_.palette_of[std::size_t(l)])];
                for (int x = 0; x < p_.width; ++x) {
                    const float t = target(l)[x], w = weight(l)[x];
                    for (int v = 0; v < p_.values; ++v) {
                        const float d = float(palette[std::size_t(v)]) - t;
                        to[std::size_t(x) * p_.values + v] += w * d * d;
                    }
                }
            }
        }
        // run_cost[a][n]: the run of n steps from step a.
        std::vector<double> run_cost(std::size_t(steps) * (steps + 1), 0);
        for (int a = 0; a < steps; ++a) {
            for (int n = 1; n <= steps; ++n) {
                const float* lo = &prefix[std::size_t(a) * cells];
                const float* hi = &prefix[std::size_t(a + n) * cells];
                double sum = 0;
                for (int x = 0; x < p_.width; ++x) {
                    float best = std::numeric_limits<float>::max();
                    for (int v = 0; v < p_.values; ++v) {
                        best = std::min(best, hi[std::size_t(x) * p_.values + v] - lo[std::size_t(x) * p_.values + v]);
                    }
                    sum += best;
                }
                run_cost[std::size_t(a) * (steps + 1) + n] = sum;
            }
        }
        const int most = std::min(kMostRuns, steps);
        out.cost.assign(std::size_t(most), std::numeric_limits<double>::max());
        out.starts.assign(std::size_t(most), {});
        // Cuts that begin at each step in turn: best[k][i] the cheapest k runs over the first i
        // steps from the start.
        std::vector<double> best(std::size_t(most + 1) * (steps + 1));
        std::vector<int> back(best.size());
        for (int start = 0; start < steps; ++start) {
            std::fill(best.begin(), best.end(), std::numeric_limits<double>::max());
            best[0] = 0;
            for (int k = 1; k <= most; ++k) {
                for (int i = k; i <= steps; ++i) {
                    for (int j = k - 1; j < i; ++j) {
                        const double before = best[std::size_t(k - 1) * (steps + 1) + j];
                        if (before == std::numeric_limits<double>::max()) continue;
                        const double c = before + run_cost[std::size_t((start + j) % steps) * (steps + 1) + (i - j)];
                        if (c < best[std::size_t(k) * (steps + 1) + i]) {
                            best[std::size_t(k) * (steps + 1) + i] = c;
                            back[std::size_t(k) * (steps + 1) + i] = j;
                        }
                    }
                }
                const double total = best[std::size_t(k) * (steps + 1) + steps];
                if (total < out.cost[std::size_t(k - 1)]) {
                    out.cost[std::size_t(k - 1)] = total;
                    std::vector<int> starts;
                    for (int kk = k, i = steps; kk > 0; --kk) {
                        const int j = back[std::size_t(kk) * (steps + 1) + i];
                        starts.push_back((start + j) % steps);
                        i = j;
                    }
                    std::reverse(starts.begin(), starts.end());
                    out.starts[std::size_t(k - 1)] = starts;
                }
            }
        }
        return out;
    }

    int worst_line() const {
        int line = -1;
        float worst = 0;
        for (int l = 0; l < lines_; ++l) {
            if (p_.fixed[std::size_t(l)] < 0 && worst_[std::size_t(l)] > worst) {
                worst = worst_[std::size_t(l)];
                line = l;
            }
        }
        return line;
    }

    // Every free line to its nearest row, starting from the row it has, so that most rows are
    // given up after a few pixels.
    bool assign() {
        bool moved = false;
        for (int l = 0; l < lines_; ++l) {
            if (p_.fixed[std::size_t(l)] >= 0) continue;
            const std::vector<int> rows = candidates(l);
            int best_row = library_.assignment[std::size_t(l)];
            if (best_row < 0 || std::find(rows.begin(), rows.end(), best_row) == rows.end()) best_row = rows.front();
            float best = distance(l, best_row);
            for (int r : rows) {
                if (r == best_row) continue;
                const float d = distance(l, r, best);
                if (d < best) {
                    best = d;
                    best_row = r;
                }
            }
            moved |= library_.assignment[std::size_t(l)] != best_row;
            library_.assignment[std::size_t(l)] = best_row;
        }
        return moved;
    }

    // The rows line l may show.
    std::vector<int> candidates(int l) const {
        const int t = track_of_[std::size_t(l)];
        if (t >= 0 && !allowed_[std::size_t(t)].empty()) return allowed_[std::size_t(t)];
        std::vector<int> rows;
        for (int r = 0; r < p_.rows; ++r) {
            if (seeded_[std::size_t(r)]) rows.push_back(r);
        }
        if (rows.empty()) throw std::logic_error("a row library without rows");
        return rows;
    }

    // Every used row refitted to its lines; a row left without lines goes to the line shown
    // worst, so that no row of the library is wasted.
    void update() {
        const auto by_row = members();
        std::vector<int> idle;
        for (int r = 0; r < p_.rows; ++r) {
            if (by_row[std::size_t(r)].empty()) {
                idle.push_back(r);
            } else {
                fit_row(r, by_row[std::size_t(r)]);
            }
        }
        if (idle.empty()) return;
        worst_.assign(std::size_t(lines_), 0);
        for (int l = 0; l < lines_; ++l) {
            if (p_.fixed[std::size_t(l)] < 0) worst_[std::size_t(l)] = distance(l, library_.assignment[std::size_t(l)]);
        }
        for (int r : idle) {
            const int line = worst_line();
            if (line < 0) break;
            fit_row(r, {line});
            worst_[std::size_t(line)] = 0;
            give_to_track(r, track_of_[std::size_t(line)]);
        }
    }

    // Row r, left without lines, now serves track t (every line, if t is -1) instead of the
    // track it was cut for. (A fixed row always has its lines.)
    void give_to_track(int r, int t) {
        for (auto& rows : allowed_) rows.erase(std::remove(rows.begin(), rows.end(), r), rows.end());
        if (t >= 0) allowed_[std::size_t(t)].push_back(r);
    }

    const RowProblem& p_;
    const int lines_;
    std::vector<float> targets_, weights_;
    RowLibrary library_;
    std::vector<float> shown_;  // [palette][row][pixel]
    std::vector<bool> seeded_;
    std::vector<float> worst_;
    std::vector<int> track_of_;                // per line, or -1
    std::vector<std::vector<int>> allowed_;    // per track: its rows and its lines' fixed rows
};

}  // namespace

RowLibrary quantise_rows(const RowProblem& problem, int iterations) { return Quantiser(problem).run(iterations); }

}  // namespace data
