// The max-flow graph's storage: growth, arc order, terminal capacities, reset, the two block stores,
// precondition assertions and memory exhaustion.
#include <sys/resource.h>

#include <climits>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "block.h"
#include "graph.h"
#include "graph_test_support.h"

using GraphInt = Graph<int, int, int>;

// Big allocations in this binary are expected to fail, not to abort the sanitizer build.
extern "C" const char* __asan_default_options() {
    // Sanitizer options read at startup: allocator_may_return_null lets an allocation that cannot
    // be met fail without aborting the process, and max_allocation_size_mb caps a single request
    // at 16384 MiB, so the exhaustion test below can see the failure under AddressSanitizer too.
    return "allocator_may_return_null=1:max_allocation_size_mb=16384";
}

// Each case starts a graph at the given capacities, runs its build and reads both limits back.
// Node growth adds half the current limit (16 to 24, 24 to 36) unless the request needs more, and
// arc limits count two arcs per edge (16 edges fill 32, the 17th grows 32 to 48).
TEST(GraphStorage, GrowthFollowsTheHalfRuleWithExactRoomForLargeRequests) {
    struct Case {
        const char* what;
        int node_cap, edge_cap;
        std::function<void(GraphInt&)> build;
        // The limits expected once build has run.
        int node_limit, arc_limit;
    };
    auto nodes = [](int n) {
        return [n](GraphInt& g) {
            // One node per call, so each call past the limit grows by the half rule.
            for (int k = 0; k < n; ++k) g.add_node();
        };
    };
    auto chain = [](int edges) {
        return [edges](GraphInt& g) {
            // All nodes in one call: chain(25) asks for 26 nodes at once, more than the 16 + 8 =
            // 24 of the half rule, so its node limit is exactly 26.
            g.add_node(edges + 1);
            for (int k = 0; k < edges; ++k) g.add_edge(k, k + 1, 1, 1);
        };
    };
    const std::vector<Case> cases = {
        {"small capacities reserve 16 nodes and 16 edges", 0, 0, nodes(16), 16, 32},
        {"negative capacities reserve the same", -5, -5, nodes(1), 16, 32},
        {"the 17th node grows 16 to 24", 4, 4, nodes(17), 24, 32},
        {"the 25th node grows 24 to 36", 4, 4, nodes(25), 36, 32},
        {"16 edges fit in 32 arcs", 0, 0, chain(16), 24, 32},
        {"the 17th edge grows 32 to 48 arcs", 0, 0, chain(17), 24, 48},
        {"the 25th edge grows 48 to 72 arcs", 0, 0, chain(25), 26, 72},
        {"a large count gets exactly node_num + num", 16, 16,
         [](GraphInt& g) {
             g.add_node(10);
             // 10 nodes fit in the 16 reserved; 90 more need 100 in all, beyond the half rule's
             // 24, so the limit becomes exactly 100.
             g.add_node(90);
         },
         100, 32},
        {"a count within half growth takes the half rule", 16, 16,
         [](GraphInt& g) {
             g.add_node(10);
             // 20 nodes in all lie within 24, so the half rule applies and the limit is 24, not
             // 20.
             g.add_node(10);
         },
         24, 32},
        {"reserved room is not grown", 1000, 500, chain(500), 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphInt g(c.node_cap, c.edge_cap);
        c.build(g);
        EXPECT_EQ(GraphTestAccess::node_limit(g), c.node_limit);
        EXPECT_EQ(GraphTestAccess::arc_limit(g), c.arc_limit);
    }
}

TEST(GraphStorage, ArcsListNewestFirstAndComeInPairs) {
    GraphInt g(3, 3);
    EXPECT_EQ(g.add_node(3), 0);
    g.add_edge(0, 1, 5, 6);
    g.add_edge(0, 2, 7, 8);
    g.add_edge(2, 1, 9, 0);
    EXPECT_EQ(g.get_node_num(), 3);
    EXPECT_EQ(g.get_arc_num(), 6);

    // Node 0's first arc is the newest edge's, towards node 2.
    EXPECT_EQ(GraphTestAccess::head(g, GraphTestAccess::first_out(g, 0)), 2);

    struct Arc {
        int from, to, rcap;
    };
    // Walked from get_first_arc, the arcs come in creation order, each edge's forward arc
    // (capacity cap) then its reverse (rev_cap); only a node's own out-list runs newest first.
    const Arc expected[] = {{0, 1, 5}, {1, 0, 6}, {0, 2, 7}, {2, 0, 8}, {2, 1, 9}, {1, 2, 0}};
    int a = g.get_first_arc();
    for (const Arc& e : expected) {
        int i = -1, j = -1;
        g.get_arc_ends(a, i, j);
        EXPECT_EQ(i, e.from);
        EXPECT_EQ(j, e.to);
        EXPECT_EQ(g.get_rcap(a), e.rcap);
        a = g.get_next_arc(a);
    }
    // set_rcap writes one arc's residual capacity in place.
    g.set_rcap(g.get_first_arc(), 11);
    EXPECT_EQ(g.get_rcap(g.get_first_arc()), 11);
}

TEST(GraphStorage, TerminalWeightsKeepOneSignedCapacityAndCountTheCommonPartAsFlow) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> calls; // (source, sink) added in order
        int tr_cap;
        int flow;
    };
    // A positive tr_cap is residual towards the source and a negative one towards the sink;
    // whatever both sides share goes to flow_total. Source 5 then sink 3 leaves 5 - 3 = 2 with
    // flow 3; (2, 7) leaves -5 with flow 2.
    const std::vector<Case> cases = {
        {"equal amounts cancel", {{4, 4}}, 0, 4},
        {"source then sink", {{5, 0}, {0, 3}}, 2, 3},
        {"sink then source", {{0, 3}, {5, 0}}, 2, 3},
        {"sink wins", {{2, 7}}, -5, 2},
        {"sink residual grows", {{0, 3}, {0, 4}}, -7, 0},
        {"source accumulates", {{3, 0}, {3, 0}}, 6, 0},
        {"nothing", {{0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphInt g(1, 0);
        g.add_node();
        for (auto [s, t] : c.calls) g.add_tweights(0, s, t);
        EXPECT_EQ(g.get_trcap(0), c.tr_cap);
        EXPECT_EQ(g.flow_total, c.flow);
    }
    GraphInt g(1, 0);
    g.add_node();
    // set_trcap stores the signed value as given, negative included.
    g.set_trcap(0, -9);
    EXPECT_EQ(g.get_trcap(0), -9);
}

TEST(GraphStorage, ANodeNoTreeReachedTakesTheDefaultSide) {
    GraphInt g(3, 1);
    g.add_node(3);
    g.add_tweights(0, 1, 0);
    g.maxflow();
    EXPECT_EQ(g.what_segment(0), GraphInt::SOURCE);
    // Nodes 1 and 2 have no terminal capacity and no edge, so no search tree reaches them and
    // what_segment answers with the side it is passed.
    EXPECT_EQ(g.what_segment(1, GraphInt::SOURCE), GraphInt::SOURCE);
    EXPECT_EQ(g.what_segment(2, GraphInt::SINK), GraphInt::SINK);
}

TEST(GraphStorage, ResetKeepsTheArraysAndFreesThePool) {
    GraphInt g(0, 0);
    g.add_node(40);
    for (int k = 0; k < 39; ++k) g.add_edge(k, k + 1, 3, 3);
    g.add_tweights(0, 10, 0);
    g.add_tweights(39, 0, 10);
    // Every chain edge carries 3, below the terminals' 10, so the maximum flow is 3.
    EXPECT_EQ(g.maxflow(false), 3);
    Block<int> changed(16);
    // A second run that reuses the trees and reports changed nodes leaves an orphan pool
    // allocated; reset has to release it.
    g.maxflow(true, &changed);
    ASSERT_TRUE(GraphTestAccess::has_orphan_pool(g));
    const int node_limit = GraphTestAccess::node_limit(g);
    const int arc_limit = GraphTestAccess::arc_limit(g);

    g.reset();
    EXPECT_FALSE(GraphTestAccess::has_orphan_pool(g));
    EXPECT_EQ(g.get_node_num(), 0);
    EXPECT_EQ(g.get_arc_num(), 0);
    EXPECT_EQ(g.flow_total, 0);
    EXPECT_EQ(g.run_count, 0);
    EXPECT_EQ(GraphTestAccess::node_limit(g), node_limit);
    EXPECT_EQ(GraphTestAccess::arc_limit(g), arc_limit);

    // The graph is as good as new: the same problem gives the same answer.
    g.add_node(2);
    g.add_edge(0, 1, 4, 0);
    g.add_tweights(0, 5, 0);
    g.add_tweights(1, 0, 3);
    // Edge 0 to 1 carries 4 between a source link of 5 and a sink link of 3, so the sink link
    // bounds the flow at 3.
    EXPECT_EQ(g.maxflow(), 3);
}

TEST(BlockStores, BlockReusesChainedBlocksAfterReset) {
    // Blocks of 4 ints: the 10 single slots below fill two blocks and half of a third.
    Block<int> list(4);
    std::vector<int*> first_round;
    for (int k = 0; k < 10; ++k) {
        int* p = list.New(1);
        *p = k;
        first_round.push_back(p);
    }
    std::vector<int> seen;
    list.for_each([&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // reset empties the list but keeps its blocks chained for reuse.
    list.reset();
    seen.clear();
    list.for_each([&](int v) { seen.push_back(v); });
    EXPECT_TRUE(seen.empty());

    // The same slots come back, in the same order: no new block was needed.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(list.New(1), first_round[k]);

    // A run of 3 that does not fit in the last block's remaining room starts the next block.
    Block<int> runs(4);
    int* a = runs.New(3);
    // The first run takes 3 of the block's 4 slots; the 1 left cannot hold 3, so b starts a new
    // block and does not follow a.
    int* b = runs.New(3);
    EXPECT_NE(a + 3, b);
}

TEST(BlockStores, DBlockHandsOutRecordsInAddressOrderAndReusesFreedOnesFirst) {
    struct rec {
        int x;
        rec* p;
    };
    DBlock<rec> pool(3);
    rec* r0 = pool.New();
    rec* r1 = pool.New();
    rec* r2 = pool.New();
    EXPECT_LT(r0, r1);
    EXPECT_LT(r1, r2);
    pool.Delete(r1);
    pool.Delete(r0);
    // Freed records form a stack: r0, freed last, is taken first.
    EXPECT_EQ(pool.New(), r0); // last given back, first taken
    EXPECT_EQ(pool.New(), r1);
    // r0 and r1 are back in use and r2 was never freed, so the block of 3 is full and a fourth
    // record needs a new block.
    rec* r3 = pool.New(); // a new block
    EXPECT_NE(r3, nullptr);
    EXPECT_NE(r3, r2);
}

// ---- precondition assertions -------------------------------------------------------------------------

TEST(GraphDeathTest, PreconditionsStopNamingTheCondition) {
    // The threadsafe style re-runs the test binary for each death test, which suits a process that
    // may hold threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* condition;
        std::function<void(GraphInt&)> call;
    };
    // Each call runs on a graph of nodes 0 and 1 and one edge, that is arcs 0 and 1, so node 2,
    // arc 2 and negative ids are out of range; node 0 was never put on the changed list.
    const std::vector<Case> cases = {
        {"num > 0", [](GraphInt& g) { g.add_node(0); }},
        {"_i >= 0 && _i < node_num", [](GraphInt& g) { g.add_edge(-1, 1, 1, 1); }},
        {"_i >= 0 && _i < node_num", [](GraphInt& g) { g.add_edge(2, 1, 1, 1); }},
        {"_j >= 0 && _j < node_num", [](GraphInt& g) { g.add_edge(0, 2, 1, 1); }},
        {"_i != _j", [](GraphInt& g) { g.add_edge(1, 1, 1, 1); }},
        {"cap >= 0", [](GraphInt& g) { g.add_edge(0, 1, -1, 1); }},
        {"rev_cap >= 0", [](GraphInt& g) { g.add_edge(0, 1, 1, -1); }},
        {"i >= 0 && i < node_num", [](GraphInt& g) { g.add_tweights(2, 1, 1); }},
        {"a >= arcs && a < arc_last",
         [](GraphInt& g) {
             int i, j;
             g.get_arc_ends(2, i, j);
         }},
        {"a >= arcs && a < arc_last", [](GraphInt& g) { g.get_rcap(-1); }},
        {"a >= arcs && a < arc_last", [](GraphInt& g) { g.set_rcap(2, 1); }},
        {"i>=0 && i<node_num", [](GraphInt& g) { g.get_trcap(2); }},
        {"i>=0 && i<node_num", [](GraphInt& g) { g.set_trcap(-1, 0); }},
        {"i>=0 && i<node_num && nodes[i].is_in_changed_list",
         [](GraphInt& g) { g.remove_from_changed_list(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // Literal escapes the condition text, since its parentheses, ampersands and comparisons
        // must match as written inside the regex.
        EXPECT_DEATH(
            {
                GraphInt g(2, 1);
                g.add_node(2);
                g.add_edge(0, 1, 1, 1);
                c.call(g);
            },
            "Assertion failed: \\(" + Literal(c.condition) + "\\), file .*graph\\.h, line [0-9]+");
    }
}

// ---- memory exhaustion -------------------------------------------------------------------------------

namespace {

// Plain globals, because the graph's error callback is a plain function pointer with no context.
int g_error_calls = 0;
std::string g_error_text;
void record_error(const char* text) {
    ++g_error_calls;
    g_error_text = text;
}

// Runs `body` in a child process whose address space is capped, so that a large allocation fails the same
// way on every machine; the sanitizer build caps allocations through its own options instead.
void with_small_address_space(const std::function<void()>& body) {
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the allocation cap comes from __asan_default_options, so the body
    // runs in this process.
    body();
#else
    // rlim_t(4) << 30 limits the child's address space to 4 GiB; the child exits with 1 when any
    // expectation inside it failed, so a failure there shows up as the wrong exit code.
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(4) << 30;
            setrlimit(RLIMIT_AS, &limit);
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

} // namespace

TEST(GraphMemoryDeathTest, ExhaustionCallsTheCallbackThenThrowsAndKeepsTheGraph) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's shadow memory does not fit under an address-space limit";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    with_small_address_space([] {
        g_error_calls = 0;
        // The first allocation: room for 2^31 - 1 nodes cannot be had.
        EXPECT_THROW(GraphInt(INT_MAX, 16, record_error), std::bad_alloc);
        // The callback runs once, before bad_alloc is thrown.
        EXPECT_EQ(g_error_calls, 1);
        EXPECT_EQ(g_error_text, "Not enough memory!");

        // An arc count beyond the id range fails the same way, before any allocation.
        EXPECT_THROW(GraphInt(16, INT_MAX, record_error), std::bad_alloc);
        // The count rises from 1 to 2: one callback call for this failure as well.
        EXPECT_EQ(g_error_calls, 2);

        // Growth that fails leaves the graph as it was, still usable; no callback is fine too.
        GraphInt g(2, 1, record_error);
        g.add_node(2);
        g.add_edge(0, 1, 4, 0);
        EXPECT_THROW(g.add_node(INT_MAX - 10), std::bad_alloc);
        EXPECT_EQ(g_error_calls, 3);
        // The failed growth added no node, and the graph still solves: source 5, edge 4, sink 3
        // give a flow of 3.
        EXPECT_EQ(g.get_node_num(), 2);
        g.add_tweights(0, 5, 0);
        g.add_tweights(1, 0, 3);
        EXPECT_EQ(g.maxflow(), 3);

        GraphInt quiet(2, 1);
        quiet.add_node(2);
        EXPECT_THROW(quiet.add_node(INT_MAX - 10), std::bad_alloc);
        // Without a callback the same failure only throws, so the count stays at 3.
        EXPECT_EQ(g_error_calls, 3);
    });
}
