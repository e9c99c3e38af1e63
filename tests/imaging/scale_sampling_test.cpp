// The sampling of the scaling routines: stored single-precision factors, one product per column.
#include "imaging/Sampling.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Gives the source column for each target column. Every position is a fresh product of the stored
// factor and x, so rounding errors do not add up along the row.
std::vector<int> columns(int source, int target) {
    const float f = imaging::scaleFactor(source, target);
    std::vector<int> out;
    for (int x = 0; x < target; ++x)
        out.push_back(imaging::sourcePosition(f, x));
    return out;
}

} // namespace

TEST(Sampling, WorkedExamples) {
    EXPECT_FLOAT_EQ(imaging::scaleFactor(100, 40), 2.5f);
    const std::vector<int> down = columns(100, 40);
    EXPECT_EQ(std::vector<int>(down.begin(), down.begin() + 4), (std::vector<int>{0, 2, 5, 7}));
    // The factor is about 0.4286: column 2 gives 0.857 and stays at 0, column 3 gives 1.286 and
    // moves to 1.
    EXPECT_EQ(columns(3, 7), (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
    // 1.4 is stored as 1.39999998: target column 5 takes source column 6, not 7.
    EXPECT_EQ(imaging::scaleFactor(14, 10), 1.39999998f);
    EXPECT_EQ(columns(14, 10)[5], 6);
}

TEST(Sampling, StaysInsideTheSource) {
    const std::pair<int, int> cases[] = {{10000, 1}, {10000, 9999}, {1, 10000},   {6000, 80},
                                         {7, 3},     {4000, 70},    {9973, 10000}};
    for (auto [source, target] : cases) {
        const std::vector<int> cols = columns(source, target);
        EXPECT_EQ(cols.front(), 0);
        // The factor is positive, so positions never fall as x grows and the last column stands
        // for the whole row.
        EXPECT_LT(cols.back(), source) << source << " -> " << target;
    }
}
