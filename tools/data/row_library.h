// Chooses a small library of pixel rows that stands in for many picture lines: a vector
// quantisation where each line is seen through a palette of its own (a frame's shade set) and
// some lines already have their row.
//
// A row holds `width` values 0..values-1; line l shows row r as palettes[palette_of[l]][value]
// for each pixel, and should show targets (line after line, `width` levels each). The error of
// a line is the sum over its pixels of the squared difference times the pixel's weight (1
// where `weights` is empty), so that the error can be put where the eye looks. Lines whose
// `fixed` entry is a row number keep that row; the others are given the row that shows them
// best. The rows are seeded from the fixed lines, then from the runs of the tracks (below),
// then from the lines worst shown so far, and improved by alternating assignment and row
// updates (each pixel of a row takes the value that minimises the weighted squared error over
// the lines that use it). Everything is deterministic.
#pragma once

#include <cstdint>
#include <vector>

namespace data {

struct RowProblem {
    int width = 0;
    int rows = 0;    // library size
    int values = 0;  // a row pixel's values: 0..values-1
    std::vector<std::vector<double>> palettes;  // [palette][value] -> level shown
    std::vector<double> targets;                // line-major, `width` levels a line
    std::vector<double> weights;                // as targets, or empty
    std::vector<int> palette_of;                // per line
    std::vector<int> fixed;                     // per line: a row number, or -1
    // Tracks of lines (by number) that show one thing over time, a cycle of steps (a step: the
    // lines of one time, the same line of two frames that share a palette, say). Before the rows
    // are improved, each track is cut into runs of consecutive steps, each run shown by one row
    // whose values follow the palettes through it: the cuts that cost least for each number of
    // runs, and the free rows given out, run by run, where they cut the error most. A track's
    // lines then show only its own rows and those fixed for its lines: a line never shows a row
    // cut for another, which would be wrong where both stand still.
    std::vector<std::vector<std::vector<int>>> tracks;
};

struct RowLibrary {
    std::vector<uint8_t> rows;    // row-major, `width` values a row
    std::vector<int> assignment;  // per line
    int used_rows = 0;            // rows that some line shows
};

RowLibrary quantise_rows(const RowProblem& problem, int iterations);

// The absolute difference between what line l shows and its target, for every pixel of the
// lines for which `include` is true: mean and largest.
struct RowError {
    double mean = 0;
    double worst = 0;
};
template <class Include>
RowError row_error(const RowProblem& problem, const RowLibrary& library, Include include) {
    RowError error;
    double sum = 0;
    long count = 0;
    const int lines = int(problem.palette_of.size());
    for (int l = 0; l < lines; ++l) {
        if (!include(l)) continue;
        const auto& palette = problem.palettes[std::size_t(problem.palette_of[std::size_t(l)])];
        const uint8_t* row = &library.rows[std::size_t(library.assignment[std::size_t(l)]) * problem.width];
        for (int x = 0; x < problem.width; ++x) {
            const double d = palette[row[x]] - problem.targets[std::size_t(l) * problem.width + x];
            const double a = d < 0 ? -d : d;
            sum += a;
            ++count;
            if (a > error.worst) error.worst = a;
        }
    }
    error.mean = count ? sum / count : 0;
    return error;
}

}  // namespace data
