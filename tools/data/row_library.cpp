#include "row_library.h"

#include <limits>
#include <stdexcept>

namespace data {
namespace {

class Quantiser {
public:
    explicit Quantiser(const RowProblem& p) : p_(p), lines_(int(p.palette_of.size())) {
        if (p.width <= 0 || p.rows <= 0 || p.values <= 0 || p.values > 256) throw std::invalid_argument("a row problem's sizes");
        if (p.targets.size() != std::size_t(lines_) * p.width || p.fixed.size() != std::size_t(lines_)) {
            throw std::invalid_argument("a row problem's lines disagree in number");
        }
        for (int f : p.fixed) {
            if (f >= p.rows) throw std::invalid_argument("a fixed line names a row past the library");
        }
        library_.rows.assign(std::size_t(p.rows) * p.width, 0);
        library_.assignment = p.fixed;
        shown_.assign(p.palettes.size() * p.rows * p.width, 0);
        seeded_.assign(std::size_t(p.rows), false);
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
    const double* target(int l) const { return &p_.targets[std::size_t(l) * p_.width]; }
    const std::vector<double>& palette(int l) const { return p_.palettes[std::size_t(p_.palette_of[std::size_t(l)])]; }

    // What row r shows through every palette.
    void refresh_shown(int r) {
        const uint8_t* row = &library_.rows[std::size_t(r) * p_.width];
        for (std::size_t q = 0; q < p_.palettes.size(); ++q) {
            float* out = &shown_[(q * p_.rows + r) * p_.width];
            for (int x = 0; x < p_.width; ++x) out[x] = float(p_.palettes[q][row[x]]);
        }
    }

    double distance(int l, int r) const {
        const float* shown = &shown_[(std::size_t(p_.palette_of[std::size_t(l)]) * p_.rows + r) * p_.width];
        const double* t = target(l);
        float sum = 0;
        for (int x = 0; x < p_.width; ++x) {
            const float d = shown[x] - float(t[x]);
            sum += d * d;
        }
        return sum;
    }

    // Each pixel of row r takes the value with the least squared error over `members`.
    void fit_row(int r, const std::vector<int>& members) {
        // Per palette: how many lines, and the sums of their targets and squares, pixel by pixel.
        const std::size_t palettes = p_.palettes.size();
        std::vector<double> count(palettes, 0), sum(palettes * p_.width, 0);
        for (int l : members) {
            const std::size_t q = std::size_t(p_.palette_of[std::size_t(l)]);
            count[q] += 1;
            for (int x = 0; x < p_.width; ++x) sum[q * p_.width + x] += target(l)[x];
        }
        uint8_t* row = &library_.rows[std::size_t(r) * p_.width];
        for (int x = 0; x < p_.width; ++x) {
            double best = std::numeric_limits<double>::max();
            for (int v = 0; v < p_.values; ++v) {
                double cost = 0;
                for (std::size_t q = 0; q < palettes; ++q) {
                    if (count[q] == 0) continue;
                    const double level = p_.palettes[q][std::size_t(v)];
                    cost += count[q] * level * level - 2 * level * sum[q * p_.width + x];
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
        worst_.assign(std::size_t(lines_), std::numeric_limits<double>::max());
        for (int r = 0; r < p_.rows; ++r) {
            if (seeded_[std::size_t(r)]) lower_worst(r);
        }
        for (int r = 0; r < p_.rows; ++r) {
            if (seeded_[std::size_t(r)]) continue;
            const int line = worst_line();
            if (line < 0) break;
            fit_row(r, {line});
            lower_worst(r);
        }
    }

    void lower_worst(int r) {
        for (int l = 0; l < lines_; ++l) {
            if (p_.fixed[std::size_t(l)] >= 0) continue;
            const double d = distance(l, r);
            if (d < worst_[std::size_t(l)]) worst_[std::size_t(l)] = d;
        }
    }

    int worst_line() const {
        int line = -1;
        double worst = 0;
        for (int l = 0; l < lines_; ++l) {
            if (p_.fixed[std::size_t(l)] < 0 && worst_[std::size_t(l)] > worst) {
                worst = worst_[std::size_t(l)];
                line = l;
            }
        }
        return line;
    }

    bool assign() {
        bool moved = false;
        for (int l = 0; l < lines_; ++l) {
            if (p_.fixed[std::size_t(l)] >= 0) continue;
            int best_row = 0;
            double best = std::numeric_limits<double>::max();
            for (int r = 0; r < p_.rows; ++r) {
                if (!seeded_[std::size_t(r)]) continue;
                const double d = distance(l, r);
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
        }
    }

    const RowProblem& p_;
    const int lines_;
    RowLibrary library_;
    std::vector<float> shown_;  // [palette][row][pixel]
    std::vector<bool> seeded_;
    std::vector<double> worst_;
};

}  // namespace

RowLibrary quantise_rows(const RowProblem& problem, int iterations) { return Quantiser(problem).run(iterations); }

}  // namespace data
