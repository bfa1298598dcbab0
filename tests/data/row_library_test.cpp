// The row library's quantiser on small problems whose best answer is known: rows that follow
// their palettes, tracks cut into runs, lines that keep to their own track's rows, fixed lines
// and weights.
#include <gtest/gtest.h>

#include <set>

#include "row_library.h"

namespace {

using data::quantise_rows;
using data::RowLibrary;
using data::RowProblem;
using data::row_error;

constexpr int kWidth = 4, kValues = 8;

// Palette s shows value v as level (v + s) mod kValues: the whole picture shifts one level a
// palette, as the shade cycle moves its levels along the entries.
RowProblem cycling_problem(int palettes, int rows) {
    RowProblem p;
    p.width = kWidth;
    p.rows = rows;
    p.values = kValues;
    for (int s = 0; s < palettes; ++s) {
        std::vector<double> levels;
        for (int v = 0; v < kValues; ++v) levels.push_back((v + s) % kValues);
        p.palettes.push_back(levels);
    }
    return p;
}

void add_line(RowProblem& p, int palette, std::vector<double> levels, int fixed = -1) {
    p.targets.insert(p.targets.end(), levels.begin(), levels.end());
    p.palette_of.push_back(palette);
    p.fixed.push_back(fixed);
}

auto all_lines = [](int) { return true; };

// A line whose levels move on exactly as the palettes do is shown by one row through all of them.
TEST(RowLibrary, OneRowFollowsItsPalettesThroughEveryFrame) {
    RowProblem p = cycling_problem(6, 1);
    for (int s = 0; s < 6; ++s) add_line(p, s, {double((0 + s) % kValues), double((3 + s) % kValues), double((3 + s) % kValues), double((7 + s) % kValues)});
    const RowLibrary library = quantise_rows(p, 10);
    EXPECT_EQ(row_error(p, library, all_lines).worst, 0);
    EXPECT_EQ(library.rows, (std::vector<uint8_t>{0, 3, 3, 7}));
}

// A track that shows one thing for its first three steps and another for the last three is cut
// at the change: two rows show it exactly, whatever its steps' palettes. Each line then keeps to
// its track's rows, even where another track's row would do as well.
TEST(RowLibrary, TracksAreCutWhereTheyChangeAndKeepToTheirRows) {
    RowProblem p = cycling_problem(6, 4);
    const std::vector<std::vector<double>> shapes{{1, 1, 5, 5}, {5, 5, 1, 1}};
    for (int track = 0; track < 2; ++track) {
        std::vector<std::vector<int>> steps;
        for (int s = 0; s < 6; ++s) {
            // Track 1 shows track 0's shapes the other way round.
            const std::vector<double>& shape = shapes[std::size_t((s < 3) == (track == 0) ? 0 : 1)];
            std::vector<double> levels;
            for (double level : shape) levels.push_back(double((int(level) + s) % kValues));
            steps.push_back({int(p.palette_of.size())});
            add_line(p, s, levels);
        }
        p.tracks.push_back(steps);
    }
    const RowLibrary library = quantise_rows(p, 10);
    EXPECT_EQ(row_error(p, library, all_lines).worst, 0);
    for (int track = 0; track < 2; ++track) {
        std::set<int> rows;
        for (int s = 0; s < 6; ++s) rows.insert(library.assignment[std::size_t(6 * track + s)]);
        EXPECT_EQ(rows.size(), 2u) << "track " << track << " is two runs";
        for (int s = 0; s < 6; ++s) {
            EXPECT_NE(rows.count(library.assignment[std::size_t(6 * (1 - track) + s)]), 1u)
                << "track " << 1 - track << " shows a row cut for track " << track;
        }
    }
}

// A fixed line keeps its row however badly it shows it; the other lines are free to use it.
TEST(RowLibrary, FixedLinesKeepTheirRows) {
    RowProblem p = cycling_problem(1, 3);
    add_line(p, 0, {2, 2, 2, 2}, 2);
    add_line(p, 0, {6, 6, 6, 6}, 2);
    add_line(p, 0, {6, 6, 6, 6});
    const RowLibrary library = quantise_rows(p, 10);
    EXPECT_EQ(library.assignment[0], 2);
    EXPECT_EQ(library.assignment[1], 2);
    EXPECT_EQ(std::vector<uint8_t>(library.rows.begin() + 2 * kWidth, library.rows.end()), (std::vector<uint8_t>{4, 4, 4, 4}))
        << "the fixed lines' row halfway between them";
    EXPECT_EQ(row_error(p, library, [](int l) { return l == 2; }).worst, 0) << "the free line on a row of its own";
}

// Two lines share the only row: the pixels weighted more are the ones shown right.
TEST(RowLibrary, WeightsSayWhichLineARowFavours) {
    RowProblem p = cycling_problem(1, 1);
    add_line(p, 0, {1, 1, 1, 1});
    add_line(p, 0, {5, 5, 5, 5});
    p.weights = {1, 1, 100, 100, 100, 100, 1, 1};  // the first line's right half, the second's left half
    const RowLibrary library = quantise_rows(p, 10);
    EXPECT_EQ(library.rows, (std::vector<uint8_t>{5, 5, 1, 1}));
}

TEST(RowLibrary, RefusesProblemsWhoseSizesDisagree) {
    RowProblem p = cycling_problem(1, 2);
    add_line(p, 0, {1, 1, 1, 1});
    p.weights = {1, 1};
    EXPECT_THROW(quantise_rows(p, 1), std::invalid_argument);
    p.weights.clear();
    p.fixed[0] = 2;
    EXPECT_THROW(quantise_rows(p, 1), std::invalid_argument);
}

}  // namespace
