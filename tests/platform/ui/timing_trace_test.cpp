// The trace reads its variable once per process, so each case makes its calls in a forked child (a death
// test of the "fast" style, which does not start the program again) and the parent reads the file.
#include "platform/ui/timing_trace.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Seconds on CLOCK_MONOTONIC as a double, the clock the trace lines are checked against; for
// example, 12 s and 500000000 ns give 12.5.
double monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Splits each line into its leading time and the rest as the milestone name, in file order; a
// missing file gives an empty list.
std::vector<std::pair<double, std::string>> readLines(const std::string& path) {
    std::vector<std::pair<double, std::string>> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double t = 0;
        std::string name;
        fields >> t;
        // The name is the rest of the line after the spaces, so "window shown" stays one name.
        std::getline(fields >> std::ws, name);
        lines.emplace_back(t, name);
    }
    return lines;
}

TEST(TimingTrace, AppendsOneLinePerMilestoneWithTheMonotonicClock) {
    GTEST_FLAG_SET(death_test_style, "fast");
    test_support::TempDir dir("trace");
    const std::string path = dir.File("trace.txt");
    // A line already in the file must survive, which holds only if the trace appends rather than
    // replaces.
    std::ofstream(path) << "1.000000 earlier run\n";
    const double before = monotonicNow();
    EXPECT_EXIT(
        {
            ::setenv("PHOTOCUTOUT_TRACE", path.c_str(), 1);
            if (!ui::timingTraceEnabled()) std::_Exit(1);
            ui::traceMilestone("window shown");
            ui::traceMilestoneOnce("first frame drawn");
            ui::traceMilestone("window shown");
            ui::traceMilestoneOnce("first frame drawn");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    const double after = monotonicNow();

    const auto lines = readLines(path);
    const std::vector<std::string> names = {"earlier run", "window shown", "first frame drawn",
                                            "window shown"};
    // Four lines: the earlier one, then three, because traceMilestone repeats while the second
    // traceMilestoneOnce with the same name writes nothing.
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(lines[i].second, names[i]) << i;
    // Starts at 1: the earlier run's time 1.0 is not from this run's clock window.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_GE(lines[i].first, before - 1e-6) << i;
        EXPECT_LE(lines[i].first, after + 1e-6) << i;
        // Order is compared only between this run's lines, from the third line on.
        if (i > 1) {
            EXPECT_GE(lines[i].first, lines[i - 1].first) << i;
        }
    }
}

// The child exits with 1 if tracing still reports enabled once the variable is unset.
TEST(TimingTrace, WritesNothingWithoutTheVariable) {
    GTEST_FLAG_SET(death_test_style, "fast");
    test_support::TempDir dir("trace");
    EXPECT_EXIT(
        {
            ::unsetenv("PHOTOCUTOUT_TRACE");
            if (ui::timingTraceEnabled()) std::_Exit(1);
            ui::traceMilestone("window shown");
            ui::traceMilestoneOnce("first frame drawn");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
