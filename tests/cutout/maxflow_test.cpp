// The max-flow solver against a plain Edmonds-Karp oracle, tree reuse, the stop flag, the orphan pool's
// lifetime and the fatal misuses.
//
// After a complete run the sink side is exactly the set of nodes that can reach the sink in the residual
// graph; that set is the same for every maximum flow, so it can be compared with any other algorithm.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "graph.h"
#include "graph_test_support.h"
#include "hand_over.h"

namespace {

struct Problem {
    struct Edge {
        int i, j, cap, rev_cap;
    };
    struct Terminal {
        int node, source, sink; // one add_tweights call
    };
    int n = 0;
    std::vector<Edge> edges;
    std::vector<Terminal> terminals;
};

struct Answer {
    std::int64_t flow = 0;
    std::vector<bool> sink_side; // can reach the sink in the residual graph
};

// Edmonds-Karp with 64-bit capacities over adjacency lists; node n is the source, n + 1 the sink.
Answer Oracle(const Problem& p) {
    const int s = p.n, t = p.n + 1, size = p.n + 2;
    struct Arc {
        int to;
        std::int64_t cap;
    };
    std::vector<Arc> arcs;
    std::vector<std::vector<int>> out(size);
    auto add = [&](int u, int v, std::int64_t c, std::int64_t rc) {
        out[u].push_back(static_cast<int>(arcs.size()));
        arcs.push_back({v, c});
        out[v].push_back(static_cast<int>(arcs.size()));
        arcs.push_back({u, rc});
    };
    for (const auto& e : p.edges) add(e.i, e.j, e.cap, e.rev_cap);
    for (const auto& tw : p.terminals) {
        if (tw.source) add(s, tw.node, tw.source, 0);
        if (tw.sink) add(tw.node, t, tw.sink, 0);
    }

    Answer answer;
    for (;;) {
        std::vector<int> via(size, -1);
        std::deque<int> queue{s};
        std::vector<bool> seen(size, false);
        seen[s] = true;
        while (!queue.empty() && !seen[t]) {
            int u = queue.front();
            queue.pop_front();
            for (int a : out[u]) {
                if (arcs[a].cap > 0 && !seen[arcs[a].to]) {
                    seen[arcs[a].to] = true;
                    via[arcs[a].to] = a;
                    queue.push_back(arcs[a].to);
                }
            }
        }
        if (!seen[t]) break;
        std::int64_t b = INT64_MAX;
        for (int v = t; v != s; v = arcs[via[v] ^ 1].to) b = std::min(b, arcs[via[v]].cap);
        for (int v = t; v != s; v = arcs[via[v] ^ 1].to) {
            arcs[via[v]].cap -= b;
            arcs[via[v] ^ 1].cap += b;
        }
        answer.flow += b;
    }

    // Backwards from the sink over arcs u -> v with residual capacity.
    std::vector<bool> reach(size, false);
    std::deque<int> queue{t};
    reach[t] = true;
    while (!queue.empty()) {
        int v = queue.front();
        queue.pop_front();
        for (int a : out[v]) {
            int u = arcs[a].to;
            if (!reach[u] && arcs[a ^ 1].cap > 0) {
                reach[u] = true;
                queue.push_back(u);
            }
        }
    }
    answer.sink_side.assign(reach.begin(), reach.begin() + p.n);
    return answer;
}

template <class G> void Build(G& g, const Problem& p) {
    g.add_node(p.n);
    for (const auto& e : p.edges) g.add_edge(e.i, e.j, e.cap, e.rev_cap);
    for (const auto& tw : p.terminals) g.add_tweights(tw.node, tw.source, tw.sink);
}

// Small random graphs: parallel and zero-capacity edges, nodes tied to one terminal, both or neither, now
// and then (with huge_caps) a terminal capacity of INT_MAX, only ever on one side and once, so that
// nothing overflows 32 bits.
Problem RandomProblem(std::mt19937& rng, int max_nodes, int max_cap, bool huge_caps = true) {
    std::uniform_int_distribution<int> pick(0, 99);
    Problem p;
    p.n = std::uniform_int_distribution<int>(2, max_nodes)(rng);
    int m = std::uniform_int_distribution<int>(0, 3 * p.n)(rng);
    for (int k = 0; k < m; ++k) {
        int i = std::uniform_int_distribution<int>(0, p.n - 1)(rng);
        int j = std::uniform_int_distribution<int>(0, p.n - 2)(rng);
        if (j >= i) ++j;
        p.edges.push_back({i, j, std::uniform_int_distribution<int>(0, max_cap)(rng),
                           pick(rng) < 50 ? 0 : std::uniform_int_distribution<int>(0, max_cap)(rng)});
    }
    for (int i = 0; i < p.n; ++i) {
        int r = pick(rng);
        int c1 = std::uniform_int_distribution<int>(1, 2 * max_cap)(rng);
        int c2 = std::uniform_int_distribution<int>(1, 2 * max_cap)(rng);
        if (!huge_caps && r < 10) {
            continue;
        } else if (r < 5) {
            p.terminals.push_back({i, INT_MAX, 0});
        } else if (r < 10) {
            p.terminals.push_back({i, 0, INT_MAX});
        } else if (r < 35) {
            p.terminals.push_back({i, c1, 0});
        } else if (r < 60) {
            p.terminals.push_back({i, 0, c1});
        } else if (r < 75) {
            p.terminals.push_back({i, c1, c2});
        }
    }
    return p;
}

template <class G> void ExpectMatchesOracle(const G& g, const Problem& p, const Answer& want, double flow) {
    EXPECT_EQ(flow, static_cast<double>(want.flow));
    for (int i = 0; i < p.n; ++i) {
        EXPECT_EQ(g.what_segment(i, G::SOURCE) == G::SINK, want.sink_side[i]) << "node " << i;
    }
}

class StopFlag : public ::testing::Test {
protected:
    void SetUp() override { g_bStopOneCut = 0; }
    void TearDown() override { g_bStopOneCut = 0; }
};

} // namespace

// ---- every instance against the oracle --------------------------------------------------------------

template <class G> class MaxflowOracle : public StopFlag {};
using Instances = ::testing::Types<Graph<int, int, int>, Graph<short, int, int>, Graph<float, float, float>,
                                   Graph<double, double, double>>;
TYPED_TEST_SUITE(MaxflowOracle, Instances);

TYPED_TEST(MaxflowOracle, RandomSmallGraphsGiveTheOracleFlowAndSides) {
    const bool is_int = std::is_same_v<TypeParam, Graph<int, int, int>>;
    std::mt19937 rng(20261212);
    for (int round = 0; round < 1500; ++round) {
        Problem p = RandomProblem(rng, round < 1000 ? 8 : 40, 10);
        if (!is_int) {
            // The float instances are exact only for small whole numbers.
            for (auto& tw : p.terminals) {
                if (tw.source == INT_MAX) tw.source = 1000;
                if (tw.sink == INT_MAX) tw.sink = 1000;
            }
        }
        SCOPED_TRACE(round);
        TypeParam g(p.n, static_cast<int>(p.edges.size()));
        Build(g, p);
        double flow = static_cast<double>(g.maxflow());
        g.test_consistency();
        ExpectMatchesOracle(g, p, Oracle(p), flow);
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(StopFlag, RandomGridsGiveTheOracleFlowAndSides) {
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const int w = std::uniform_int_distribution<int>(2, 30)(rng);
        const int h = std::uniform_int_distribution<int>(2, 30)(rng);
        Problem p;
        p.n = w * h;
        std::uniform_int_distribution<int> cap(0, 20);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int id = y * w + x;
                if (x + 1 < w) p.edges.push_back({id, id + 1, cap(rng), cap(rng)});
                if (y + 1 < h) p.edges.push_back({id, id + w, cap(rng), cap(rng)});
                int r = cap(rng);
                if (r < 3)
                    p.terminals.push_back({id, cap(rng) + 1, 0});
                else if (r < 6)
                    p.terminals.push_back({id, 0, cap(rng) + 1});
            }
        }
        SCOPED_TRACE(round);
        Graph<int, int, int> g(p.n, static_cast<int>(p.edges.size()));
        Build(g, p);
        double flow = g.maxflow();
        g.test_consistency();
        ExpectMatchesOracle(g, p, Oracle(p), flow);
    }
}

// ---- small cases worked by hand ---------------------------------------------------------------------

TEST_F(StopFlag, HandWorkedCases) {
    using G = Graph<int, int, int>;
    struct Case {
        const char* what;
        Problem p;
        bool stop_first;
        int flow;
        std::vector<G::termtype> side_source_default, side_sink_default;
    };
    const std::vector<Case> cases = {
        {"the sink link is the cut: node 1 is adopted by the source tree",
         {2, {{0, 1, 4, 0}}, {{0, 5, 0}, {1, 0, 3}}},
         false,
         3,
         {G::SOURCE, G::SOURCE},
         {G::SOURCE, G::SOURCE}},
        {"the edge is the cut: each node keeps its terminal's side",
         {2, {{0, 1, 2, 0}}, {{0, 5, 0}, {1, 0, 3}}},
         false,
         2,
         {G::SOURCE, G::SINK},
         {G::SOURCE, G::SINK}},
        {"no terminal capacity left: only add_tweights pushes flow",
         {3, {{0, 1, 4, 4}, {1, 2, 4, 4}}, {{0, 4, 4}, {2, 2, 2}}},
         false,
         6,
         {G::SOURCE, G::SOURCE, G::SOURCE},
         {G::SINK, G::SINK, G::SINK}},
        {"stopped before the loop: terminal nodes on their sides, the rest on the default",
         {4, {{0, 1, 9, 0}, {1, 2, 9, 0}, {2, 3, 9, 0}}, {{0, 7, 0}, {3, 2, 5}}},
         true,
         2,
         {G::SOURCE, G::SOURCE, G::SOURCE, G::SINK},
         {G::SOURCE, G::SINK, G::SINK, G::SINK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_bStopOneCut = c.stop_first ? 1 : 0;
        G g(c.p.n, static_cast<int>(c.p.edges.size()));
        Build(g, c.p);
        EXPECT_EQ(g.maxflow(), c.flow);
        EXPECT_EQ(g.run_count, 1);
        for (int i = 0; i < c.p.n; ++i) {
            EXPECT_EQ(g.what_segment(i, G::SOURCE), c.side_source_default[i]) << "node " << i;
            EXPECT_EQ(g.what_segment(i, G::SINK), c.side_sink_default[i]) << "node " << i;
        }
    }
}

TEST_F(StopFlag, AnOrphanChoosesTheFirstArcInItsListOnATie) {
    // A, B and P hang from the source; X is reached from all three and last re-hung onto P. The only path
    // saturates P -> X; X then sees A and B at equal distance and takes B, its newer edge.
    using G = Graph<int, int, int>;
    enum { A, B, P, X, T };
    G g(5, 4);
    g.add_node(5);
    g.add_edge(X, T, 1, 0);
    g.add_edge(A, X, 5, 0);
    g.add_edge(B, X, 5, 0);
    g.add_edge(P, X, 1, 0);
    g.add_tweights(A, 10, 0);
    g.add_tweights(B, 10, 0);
    g.add_tweights(P, 10, 0);
    g.add_tweights(T, 0, 1);
    EXPECT_EQ(g.maxflow(), 1);
    int parent = GraphTestAccess::parent(g, X);
    ASSERT_GE(parent, 0);
    EXPECT_EQ(GraphTestAccess::head(g, parent), B);
    EXPECT_EQ(g.what_segment(T, G::SOURCE), G::SOURCE); // T was freed
}

TEST_F(StopFlag, AnOrphanTieAtDistanceTwoGoesToTheFirstArcInItsList) {
    // A hangs from A0 and B from B0, both source-linked; X is first reached from P, whose edge to X is
    // the one path to the sink. The augmentation saturates P -> X, and X then sees A and B at distance 2
    // each: the arc met first in X's list (the newer edge) wins, whatever the order the edges came in.
    // Distance 1 cannot show this: the search ends at the first child of the terminal it meets. The run
    // stops right after the adoption, before growth can re-hang X.
    using G = Graph<int, int, int>;
    GraphTestAccess::set_augmentation_observer<G>(+[] { g_bStopOneCut = 1; });
    enum { A0, B0, P, A, B, X, T };
    for (bool a_first : {true, false}) {
        SCOPED_TRACE(a_first ? "A's edge added first" : "B's edge added first");
        G g(7, 6);
        g.add_node(7);
        g.add_edge(X, T, 1, 0);
        g.add_edge(A0, A, 5, 0);
        g.add_edge(B0, B, 5, 0);
        g.add_edge(a_first ? A : B, X, 5, 0);
        g.add_edge(a_first ? B : A, X, 5, 0);
        g.add_edge(P, X, 1, 0);
        for (int source : {A0, B0, P}) g.add_tweights(source, 10, 0);
        g.add_tweights(T, 0, 1);
        EXPECT_EQ(g.maxflow(), 1);
        const int parent = GraphTestAccess::parent(g, X);
        ASSERT_GE(parent, 0);
        EXPECT_EQ(GraphTestAccess::head(g, parent), a_first ? B : A);
        g_bStopOneCut = 0;
    }
    GraphTestAccess::set_augmentation_observer<G>(nullptr);
}

// ---- tree reuse -------------------------------------------------------------------------------------

TEST_F(StopFlag, ReusedTreesGiveAFreshSolvesAnswerAndListEveryChangedNode) {
    using G = Graph<int, int, int>;
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Problem p = RandomProblem(rng, 30, 10, false); // later calls add to the same nodes
        G g(p.n, static_cast<int>(p.edges.size()));
        Build(g, p);
        g.maxflow();
        Block<int> changed(8);
        for (int step = 0; step < 4; ++step) {
            std::vector<G::termtype> before(p.n);
            for (int i = 0; i < p.n; ++i) before[i] = g.what_segment(i);

            // New terminal capacity on a few nodes, sometimes on both sides at once.
            int count = std::uniform_int_distribution<int>(1, 4)(rng);
            for (int k = 0; k < count; ++k) {
                int i = std::uniform_int_distribution<int>(0, p.n - 1)(rng);
                int s = std::uniform_int_distribution<int>(0, 15)(rng);
                int t = std::uniform_int_distribution<int>(0, 15)(rng);
                g.add_tweights(i, s, t);
                g.mark_node(i);
                p.terminals.push_back({i, s, t});
            }
            double flow = g.maxflow(true, &changed);
            g.test_consistency();
            ExpectMatchesOracle(g, p, Oracle(p), flow);

            std::vector<bool> listed(p.n, false);
            changed.for_each([&](int i) { listed[i] = true; });
            for (int i = 0; i < p.n; ++i) {
                if (g.what_segment(i) != before[i]) {
                    EXPECT_TRUE(listed[i]) << "node " << i << " changed side";
                }
                if (listed[i]) g.remove_from_changed_list(i);
            }
            changed.reset();
        }
        if (HasFailure()) break;
    }
}

TEST_F(StopFlag, TheOrphanPoolLivesAcrossReuseRunsAndIsRenewedEvery64) {
    using G = Graph<int, int, int>;
    G g(4, 3);
    g.add_node(4);
    g.add_edge(0, 1, 3, 3);
    g.add_edge(1, 2, 3, 3);
    g.add_edge(2, 3, 3, 3);
    g.add_tweights(0, 5, 0);
    g.add_tweights(3, 0, 5);
    EXPECT_FALSE(GraphTestAccess::has_orphan_pool(g));
    g.maxflow(false);
    EXPECT_FALSE(GraphTestAccess::has_orphan_pool(g)) << "freed after a run without reuse";
    for (int call = 2; call <= 66; ++call) {
        g.add_tweights(0, 1, 0);
        g.mark_node(0);
        g.maxflow(true);
        SCOPED_TRACE(call);
        EXPECT_EQ(GraphTestAccess::has_orphan_pool(g), call != 65);
    }
    EXPECT_EQ(g.run_count, 66);
}

// ---- the stop flag from another thread --------------------------------------------------------------

// The flow after each augmentation of a full solve of g.
std::vector<int> FlowsOfAFullSolve(Graph<int, int, int>& g) {
    static std::vector<int> flows;
    static const Graph<int, int, int>* watched = nullptr;
    flows.clear();
    watched = &g;
    GraphTestAccess::set_augmentation_observer<Graph<int, int, int>>(
        +[] { flows.push_back(watched->flow_total); });
    g.maxflow();
    GraphTestAccess::set_augmentation_observer<Graph<int, int, int>>(nullptr);
    return flows;
}

TEST_F(StopFlag, AnotherThreadStopsTheMainLoopWithinOneIteration) {
    using G = Graph<int, int, int>;
    // A grid with sources on the left edge and sinks on the right: a full solve makes hundreds of
    // augmentations.
    const int w = 60, h = 60;
    auto build = [&](G& g) {
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> cap(1, 30);
        g.add_node(w * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int id = y * w + x;
                if (x + 1 < w) g.add_edge(id, id + 1, cap(rng), cap(rng));
                if (y + 1 < h) g.add_edge(id, id + w, cap(rng), cap(rng));
            }
            g.add_tweights(y * w, 1000, 0);
            g.add_tweights(y * w + w - 1, 0, 1000);
        }
    };
    G full(w * h, 2 * w * h);
    build(full);
    const std::vector<int> flows = FlowsOfAFullSolve(full);
    ASSERT_GT(flows.size(), 200u);

    for (int target : {1, 17, 200}) {
        SCOPED_TRACE(target);
        g_bStopOneCut = 0;
        G g(w * h, 2 * w * h);
        build(g);
        HandOverThread stopper([] { g_bStopOneCut = 1; });
        HandOverAtAugmentation stopAt(&stopper, target);
        g.maxflow();
        EXPECT_TRUE(stopper.Acted());
        EXPECT_EQ(stopAt.Count(), target) << "no augmentation after the stop";
        EXPECT_EQ(g.flow_total, flows[static_cast<std::size_t>(target - 1)]);
        EXPECT_LT(g.flow_total, flows.back());
        EXPECT_EQ(g.run_count, 1);
        // Terminal-linked nodes were never moved off their trees by a partial run.
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(g.what_segment(y * w, G::SINK), G::SOURCE);
            EXPECT_EQ(g.what_segment(y * w + w - 1, G::SOURCE), G::SINK);
        }
    }
}

// ---- fatal misuse -----------------------------------------------------------------------------------

TEST(MaxflowDeathTest, ReuseOnTheFirstCallAndAChangedListWithoutReuseExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using G = Graph<int, int, int>;
    EXPECT_EXIT(
        {
            G g(2, 1);
            g.add_node(2);
            g.maxflow(true);
        },
        ::testing::ExitedWithCode(1), "reuse_trees cannot be used in the first call to maxflow\\(\\)!");
    EXPECT_EXIT(
        {
            G g(2, 1);
            g.add_node(2);
            Block<int> changed(4);
            g.maxflow(false, &changed);
        },
        ::testing::ExitedWithCode(1), "changed_list cannot be used without reuse_trees!");
}

TEST(MaxflowDeathTest, ConsistencyCheckNamesABrokenInvariant) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using G = Graph<int, int, int>;
    EXPECT_DEATH(
        {
            G g(2, 1);
            g.add_node(2);
            g.add_edge(0, 1, 4, 0);
            g.add_tweights(0, 5, 0);
            g.add_tweights(1, 0, 3);
            g.maxflow();
            g.set_trcap(0, 0); // node 0 still hangs from the source
            g.test_consistency();
        },
        Literal("i->tr_cap > 0"));
}
