// Max-flow benchmark: our Graph<int,int,int> against Boost.Graph's boykov_kolmogorov_max_flow on the same
// graphs. Only the solve is timed (manual time); building the graphs happens outside the timed region.
// Every solve's flow is checked against the flow both solvers agreed on before timing started; any
// disagreement skips the case with an error and makes the program exit with status 1.
//
// Cases:
//  - photo/NAME: a photo from $EVAL_DIR/grabcut/images scaled to 1472 x 981 (981 x 1472 if portrait),
//    one node per pixel, 4-connected, contrast-weighted n-links, a frame tied to the sink and the middle
//    tied to the source.
//  - onecut/NAME: the graph that OneCut cuts for each photo of $EVAL_DIR/grabcut at the preview size,
//    from the photo's benchmark rectangle: a node per pixel and per colour bin, contrast edges, the
//    pixel-to-bin edges, and hard or unit terminal links.
//  - random/N: N nodes, 2 edges started per node (so about 4 edges at a node, as in the 4-connected grid)
//    with random ends and small random capacities, a tenth of the nodes tied to the source and a tenth to
//    the sink.
//
// After the benchmark table a summary prints the median solve times over all timed solves, the ratio
// ours/Boost and whether ours meets the target of at most half of Boost's time on the photo grids.

// GCC 12 reports a false maybe-uninitialized inside Boost.Graph's edge iterator (and the standard
// iterator it wraps) once the max-flow code is inlined here; the location is in headers included before
// any Boost header, so the pragma has to come first.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/boykov_kolmogorov_max_flow.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "graph.h"
#include "onecut.h"

namespace {

using Clock = std::chrono::steady_clock;
using OurGraph = Graph<int, int, int>;

double seconds_between(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// ---------------------------------------------------------------------------------------------------
// A max-flow instance in solver-neutral form, built once per case and fed to both solvers.

struct Edge {
    int from;
    int to;
    int cap;     // from -> to
    int rev_cap; // to -> from
};

struct Problem {
    int nodes = 0;
    std::vector<Edge> edges;
    // Per node: > 0 capacity from the source, < 0 capacity to the sink. A node never gets both, so
    // add_tweights cancels nothing and both solvers see exactly the same terminal edges.
    std::vector<int> terminal;
};

constexpr int kPhotoLong = 1472;
constexpr int kPhotoShort = 981;
constexpr int kHardLink = INT_MAX / 4;

Problem make_photo_problem(const cv::Mat& bgr) {
    const int w = bgr.cols;
    const int h = bgr.rows;
    auto dist2 = [&](int x0, int y0, int x1, int y1) {
        const cv::Vec3b& a = bgr.at<cv::Vec3b>(y0, x0);
        const cv::Vec3b& b = bgr.at<cv::Vec3b>(y1, x1);
        double sum = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double d = static_cast<double>(a[k]) - static_cast<double>(b[k]);
            sum += d * d;
        }
        return sum;
    };

    // Mean squared colour distance over all right and down neighbour pairs.
    double sum = 0.0;
    std::int64_t pairs = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w) {
                sum += dist2(x, y, x + 1, y);
                ++pairs;
            }
            if (y + 1 < h) {
                sum += dist2(x, y, x, y + 1);
                ++pairs;
            }
        }
    }
    double var = pairs > 0 ? sum / static_cast<double>(pairs) : 0.0;
    if (var <= 0.0) var = 1.0; // a flat photo: every distance is 0, so any positive value gives 20

    Problem p;
    p.nodes = w * h;
    p.edges.reserve(static_cast<std::size_t>(2) * w * h);
    auto weight = [&](double d2) { return static_cast<int>(std::floor(20.0 * std::exp(-d2 / (2.0 * var)))); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int id = y * w + x;
            if (x + 1 < w) {
                const int c = weight(dist2(x, y, x + 1, y));
                p.edges.push_back({id, id + 1, c, c});
            }
            if (y + 1 < h) {
                const int c = weight(dist2(x, y, x, y + 1));
                p.edges.push_back({id, id + w, c, c});
            }
        }
    }

    // The bounds w/6, 5w/6, w/3, 2w/3 are real numbers; compare in integers scaled by 6 (or 3).
    p.terminal.resize(static_cast<std::size_t>(p.nodes));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inner_two_thirds = 6 * x >= w && 6 * x < 5 * w && 6 * y >= h && 6 * y < 5 * h;
            const bool middle_third = 3 * x >= w && 3 * x < 2 * w && 3 * y >= h && 3 * y < 2 * h;
            int t = 1;
            if (!inner_two_thirds) {
                t = -kHardLink;
            } else if (middle_third) {
                t = kHardLink;
            }
            p.terminal[static_cast<std::size_t>(y * w + x)] = t;
        }
    }
    return p;
}

// Uses rng() % k rather than the standard distributions so the graphs are the same with any library.
Problem make_random_problem(int n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto below = [&](std::uint32_t k) { return static_cast<int>(rng() % k); };

    Problem p;
    p.nodes = n;
    p.edges.reserve(static_cast<std::size_t>(2) * n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 2; ++k) {
            int j = i;
            while (j == i) j = below(static_cast<std::uint32_t>(n));
            p.edges.push_back({i, j, 1 + below(16), below(17)});
        }
    }
    // Source capacities are at most 100 on a tenth of the nodes, which bounds the flow by 10 * n.
    p.terminal.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        const int r = below(10);
        if (r == 0) {
            p.terminal[static_cast<std::size_t>(i)] = 1 + below(100);
        } else if (r == 1) {
            p.terminal[static_cast<std::size_t>(i)] = -(1 + below(100));
        }
    }
    return p;
}

// ---------------------------------------------------------------------------------------------------
// The two solvers.

void on_graph_error(const char* message) {
    std::fprintf(stderr, "maxflow_bench: graph error: %s\n", message);
}

void build_ours(OurGraph& g, const Problem& p) {
    g.add_node(p.nodes);
    for (const Edge& e : p.edges) g.add_edge(e.from, e.to, e.cap, e.rev_cap);
    for (int i = 0; i < p.nodes; ++i) {
        const int t = p.terminal[static_cast<std::size_t>(i)];
        if (t > 0) {
            g.add_tweights(i, t, 0);
        } else if (t < 0) {
            g.add_tweights(i, 0, -t);
        }
    }
}

using BoostTraits = boost::adjacency_list_traits<boost::vecS, boost::vecS, boost::directedS>;
using BoostGraph = boost::adjacency_list<
    boost::vecS, boost::vecS, boost::directedS,
    boost::property<
        boost::vertex_color_t, boost::default_color_type,
        boost::property<boost::vertex_distance_t, long,
                        boost::property<boost::vertex_predecessor_t, BoostTraits::edge_descriptor>>>,
    boost::property<boost::edge_capacity_t, long,
                    boost::property<boost::edge_residual_capacity_t, long,
                                    boost::property<boost::edge_reverse_t, BoostTraits::edge_descriptor>>>>;

// The Boost graph of one case: the problem's nodes plus a source and a sink vertex, every edge stored as
// a forward/reverse pair. It is reused across solves by restoring the residual capacities.
class BoostInstance {
public:
    explicit BoostInstance(const Problem& p)
        : g_(static_cast<std::size_t>(p.nodes) + 2), source_(static_cast<std::size_t>(p.nodes)),
          sink_(static_cast<std::size_t>(p.nodes) + 1) {
        for (const Edge& e : p.edges) add_pair(e.from, e.to, e.cap, e.rev_cap);
        for (int i = 0; i < p.nodes; ++i) {
            const int t = p.terminal[static_cast<std::size_t>(i)];
            if (t > 0) {
                add_pair(source_, i, t, 0);
            } else if (t < 0) {
                add_pair(i, sink_, -t, 0);
            }
        }
    }

    void reset() {
        auto cap = boost::get(boost::edge_capacity, g_);
        auto res = boost::get(boost::edge_residual_capacity, g_);
        for (auto [it, end] = boost::edges(g_); it != end; ++it) boost::put(res, *it, boost::get(cap, *it));
    }

    long solve() {
        return boost::boykov_kolmogorov_max_flow(
            g_, boost::get(boost::edge_capacity, g_), boost::get(boost::edge_residual_capacity, g_),
            boost::get(boost::edge_reverse, g_), boost::get(boost::vertex_predecessor, g_),
            boost::get(boost::vertex_color, g_), boost::get(boost::vertex_distance, g_),
            boost::get(boost::vertex_index, g_), source_, sink_);
    }

private:
    void add_pair(std::size_t u, std::size_t v, long cap, long rev_cap) {
        const auto e = boost::add_edge(u, v, g_).first;
        const auto r = boost::add_edge(v, u, g_).first;
        boost::put(boost::edge_capacity, g_, e, cap);
        boost::put(boost::edge_capacity, g_, r, rev_cap);
        boost::put(boost::edge_residual_capacity, g_, e, cap);
        boost::put(boost::edge_residual_capacity, g_, r, rev_cap);
        boost::put(boost::edge_reverse, g_, e, r);
        boost::put(boost::edge_reverse, g_, r, e);
    }

    BoostGraph g_;
    BoostTraits::vertex_descriptor source_;
    BoostTraits::vertex_descriptor sink_;
};

// ---------------------------------------------------------------------------------------------------
// Cases and their recorded figures.

struct Case {
    std::string name;
    bool is_photo = false;
    std::function<Problem(std::string& error)> make;

    std::unique_ptr<Problem> problem;
    bool prepared = false;
    std::string error; // set when the case cannot run or the solvers disagree
    long flow = 0;     // the flow both solvers agreed on

    std::vector<double> ours_solve;
    std::vector<double> ours_build;
    std::vector<double> boost_solve;
    double boost_build = -1.0;
};

std::vector<std::unique_ptr<Case>> g_cases;
bool g_mismatch = false;

// Only the current case's Boost graph is kept: the photo ones take several hundred MB each.
std::unique_ptr<BoostInstance> g_boost;
const Case* g_boost_case = nullptr;

BoostInstance& boost_for(Case& c) {
    if (g_boost_case != &c) {
        g_boost.reset();
        g_boost_case = nullptr;
        const auto t0 = Clock::now();
        g_boost = std::make_unique<BoostInstance>(*c.problem);
        c.boost_build = seconds_between(t0, Clock::now());
        g_boost_case = &c;
    }
    return *g_boost;
}

int solve_ours_once(const Problem& p, double* build_s, double* solve_s) {
    const auto t0 = Clock::now();
    OurGraph g(p.nodes, static_cast<int>(p.edges.size()), on_graph_error);
    build_ours(g, p);
    const auto t1 = Clock::now();
    g_bStopOneCut.store(0);
    const int flow = g.maxflow();
    const auto t2 = Clock::now();
    if (build_s) *build_s = seconds_between(t0, t1);
    if (solve_s) *solve_s = seconds_between(t1, t2);
    return flow;
}

// Builds the problem and has both solvers agree on its flow once, before anything is timed.
bool prepare(Case& c, benchmark::State& state) {
    if (!c.prepared) {
        c.prepared = true;
        std::string error;
        c.problem = std::make_unique<Problem>(c.make(error));
        if (!error.empty()) {
            c.error = c.name + ": " + error;
        } else {
            const long ours = solve_ours_once(*c.problem, nullptr, nullptr);
            BoostInstance& b = boost_for(c);
            b.reset();
            const long theirs = b.solve();
            if (ours != theirs) {
                c.error = "FLOW MISMATCH on " + c.name + ": ours " + std::to_string(ours) + ", Boost " +
                          std::to_string(theirs);
                g_mismatch = true;
                std::fprintf(stderr, "maxflow_bench: %s\n", c.error.c_str());
            }
            c.flow = ours;
        }
    }
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return false;
    }
    return true;
}

void set_counters(benchmark::State& state, const Case& c) {
    state.counters["nodes"] = static_cast<double>(c.problem->nodes);
    state.counters["edges"] = static_cast<double>(c.problem->edges.size());
    state.counters["flow"] = static_cast<double>(c.flow);
}

void fail_flow(benchmark::State& state, Case& c, const char* solver, long got) {
    c.error = std::string("FLOW MISMATCH on ") + c.name + ": " + solver + " gave " + std::to_string(got) +
              ", expected " + std::to_string(c.flow);
    g_mismatch = true;
    std::fprintf(stderr, "maxflow_bench: %s\n", c.error.c_str());
    state.SkipWithError(c.error.c_str());
}

void bm_ours(benchmark::State& state, Case* c) {
    if (!prepare(*c, state)) return;
    for (auto _ : state) {
        double build_s = 0.0;
        double solve_s = 0.0;
        const int flow = solve_ours_once(*c->problem, &build_s, &solve_s);
        state.SetIterationTime(solve_s);
        c->ours_build.push_back(build_s);
        c->ours_solve.push_back(solve_s);
        if (flow != c->flow) {
            fail_flow(state, *c, "ours", flow);
            break;
        }
    }
    set_counters(state, *c);
}

void bm_boost(benchmark::State& state, Case* c) {
    if (!prepare(*c, state)) return;
    BoostInstance& b = boost_for(*c);
    for (auto _ : state) {
        b.reset();
        const auto t0 = Clock::now();
        const long flow = b.solve();
        const double solve_s = seconds_between(t0, Clock::now());
        state.SetIterationTime(solve_s);
        c->boost_solve.push_back(solve_s);
        if (flow != c->flow) {
            fail_flow(state, *c, "Boost", flow);
            break;
        }
    }
    set_counters(state, *c);
}

// ---------------------------------------------------------------------------------------------------
// Registration and the summary.

std::filesystem::path find_photo(const std::filesystem::path& dir, const std::string& stem) {
    for (const char* ext : {".jpg", ".JPG", ".png", ".PNG", ".jpeg"}) {
        std::filesystem::path p = dir / (stem + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return {};
}

Problem load_photo_problem(const std::filesystem::path& path, std::string& error) {
    const cv::Mat img = cv::imread(path.string(), cv::IMREAD_COLOR);
    if (img.empty()) {
        error = "cannot read " + path.string();
        return {};
    }
    const bool portrait = img.rows > img.cols;
    const cv::Size size = portrait ? cv::Size(kPhotoShort, kPhotoLong) : cv::Size(kPhotoLong, kPhotoShort);
    cv::Mat scaled;
    cv::resize(img, scaled, size, 0.0, 0.0, cv::INTER_LINEAR);
    return make_photo_problem(scaled);
}

void register_case(std::unique_ptr<Case> c, int iterations, int repetitions) {
    Case* raw = c.get();
    g_cases.push_back(std::move(c));
    for (auto* b : {benchmark::RegisterBenchmark((raw->name + "/ours").c_str(), bm_ours, raw),
                    benchmark::RegisterBenchmark((raw->name + "/boost").c_str(), bm_boost, raw)}) {
        b->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
    }
}

constexpr int kRepetitions = 5;

void register_photo_cases() {
    const std::filesystem::path dir = bench::evalDir() / "grabcut" / "images";
    // Two landscape photos and a portrait one (scaled to 981 x 1472).
    for (const char* stem : {"flower", "scissors", "person5"}) {
        const std::filesystem::path path = find_photo(dir, stem);
        if (path.empty()) {
            std::printf("maxflow_bench: no photo %s.* in %s; that photo case is skipped.\n", stem,
                        dir.c_str());
            continue;
        }
        auto c = std::make_unique<Case>();
        c->name = std::string("photo/") + stem;
        c->is_photo = true;
        c->make = [path](std::string& error) { return load_photo_problem(path, error); };
        register_case(std::move(c), 3, kRepetitions);
    }
}

// The OneCut graph of a photo at preview size, read back through the graph's accessors so that both
// solvers get exactly the arcs and terminal capacities that the cut-out solves.
Problem load_onecut_problem(const std::filesystem::path& path, std::string& error) {
    bench::GrabcutPhoto photo;
    if (!bench::loadGrabcutPhoto(path, photo, error)) return {};
    const cv::Mat& img = photo.preview;
    cv::Mat mask(img.size(), CV_8UC1, cv::Scalar(0));
    mask(photo.previewRect).setTo(cv::Scalar(3));
    cv::Mat bins;
    int used_bins = 0;
    float variance = 0.0f;
    getBinPerPixel(bins, img, 64, used_bins);
    getEdgeVariance(img, 1, variance);

    const int pixels = static_cast<int>(img.total());
    OurGraph g(pixels + used_bins, 12 * pixels, on_graph_error);
    g.add_node(pixels + used_bins);
    addSmoothnessAndL1SeparationTerm(g, img, mask, bins, photo.previewRect, used_bins, variance, 20.0f, 1.0f,
                                     1);
    addWeights(g, img, mask);

    Problem p;
    p.nodes = g.get_node_num();
    for (int a = g.get_first_arc(); a < g.get_arc_num(); a = g.get_next_arc(g.get_next_arc(a))) {
        int i = 0, j = 0;
        g.get_arc_ends(a, i, j);
        p.edges.push_back({i, j, g.get_rcap(a), g.get_rcap(a + 1)});
    }
    p.terminal.resize(static_cast<std::size_t>(p.nodes));
    for (int i = 0; i < p.nodes; ++i) p.terminal[static_cast<std::size_t>(i)] = g.get_trcap(i);
    return p;
}

void register_onecut_cases() {
    const std::vector<std::filesystem::path> paths = bench::grabcutPhotos();
    if (paths.empty()) {
        std::printf("maxflow_bench: no photos in %s/grabcut/images; the onecut cases are skipped.\n",
                    bench::evalDir().c_str());
        return;
    }
    for (const std::filesystem::path& path : paths) {
        auto c = std::make_unique<Case>();
        c->name = "onecut/" + path.stem().string();
        c->make = [path](std::string& error) { return load_onecut_problem(path, error); };
        register_case(std::move(c), 1, 3);
    }
}

void register_random_cases() {
    struct Size {
        const char* label;
        int nodes;
        int iterations;
    };
    for (const Size& s : {Size{"100k", 100'000, 10}, Size{"1M", 1'000'000, 2}}) {
        auto c = std::make_unique<Case>();
        c->name = std::string("random/") + s.label;
        const int n = s.nodes;
        c->make = [n](std::string&) {
            return make_random_problem(n, 20240601u + static_cast<std::uint32_t>(n));
        };
        register_case(std::move(c), s.iterations, kRepetitions);
    }
}

std::string format_ms(const std::vector<double>& samples) {
    if (samples.empty()) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", bench::median(samples) * 1e3);
    return buf;
}

// The Boost graph is built once per case, so its build column is that single build.
void print_summary() {
    std::printf("\nMax-flow summary: medians over every timed solve, in ms (building excluded)\n");
    std::printf("%-16s %9s %9s %10s %7s %10s %10s %11s %11s %12s\n", "case", "nodes", "edges", "flow",
                "solves", "ours", "Boost", "ours/Boost", "ours build", "Boost build");
    std::vector<double> onecut_ratios;
    double onecut_ours = 0.0, onecut_boost = 0.0;
    int photos_measured = 0;
    bool photo_target_met = true;
    double worst_photo_ratio = 0.0;
    for (const auto& c : g_cases) {
        if (!c->prepared) continue;
        if (!c->error.empty()) {
            std::printf("%-16s %s\n", c->name.c_str(), c->error.c_str());
            if (c->is_photo) photo_target_met = false;
            continue;
        }
        const bool both = !c->ours_solve.empty() && !c->boost_solve.empty();
        const double ratio = both ? bench::median(c->ours_solve) / bench::median(c->boost_solve) : 0.0;
        char ratio_text[32] = "-";
        if (both) std::snprintf(ratio_text, sizeof ratio_text, "%.3f", ratio);
        char boost_build[32] = "-";
        if (c->boost_build >= 0.0)
            std::snprintf(boost_build, sizeof boost_build, "%.1f", c->boost_build * 1e3);
        char solves[32];
        std::snprintf(solves, sizeof solves, "%zu+%zu", c->ours_solve.size(), c->boost_solve.size());
        std::printf("%-16s %9d %9zu %10ld %7s %10s %10s %11s %11s %12s\n", c->name.c_str(), c->problem->nodes,
                    c->problem->edges.size(), c->flow, solves, format_ms(c->ours_solve).c_str(),
                    format_ms(c->boost_solve).c_str(), ratio_text, format_ms(c->ours_build).c_str(),
                    boost_build);
        if (both && c->name.rfind("onecut/", 0) == 0) {
            onecut_ratios.push_back(ratio);
            onecut_ours += bench::median(c->ours_solve);
            onecut_boost += bench::median(c->boost_solve);
        }
        if (c->is_photo && both) {
            ++photos_measured;
            worst_photo_ratio = std::max(worst_photo_ratio, ratio);
            if (ratio > 0.5) photo_target_met = false;
        }
    }
    if (!onecut_ratios.empty()) {
        std::printf("OneCut graphs at preview size: %zu photo(s), median ratio %.3f, sum of medians %.1f ms "
                    "ours against %.1f ms Boost (%.3f)\n",
                    onecut_ratios.size(), bench::median(onecut_ratios), onecut_ours * 1e3, onecut_boost * 1e3,
                    onecut_ours / onecut_boost);
    }
    if (photos_measured == 0) {
        std::printf("Target (ours at most half of Boost's solve time on the photo grids): not measured\n");
    } else {
        std::printf("Target (ours at most half of Boost's solve time on every photo grid): %s "
                    "(%d photo(s), worst ratio %.3f)\n",
                    photo_target_met ? "MET" : "NOT MET", photos_measured, worst_photo_ratio);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_photo_cases();
    register_onecut_cases();
    register_random_cases();
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_summary();
    if (g_mismatch) {
        std::fprintf(stderr, "maxflow_bench: the solvers disagreed on a flow value (see above)\n");
        return 1;
    }
    return 0;
}
