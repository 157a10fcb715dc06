// The capacitated directed graph on which the cut-out computes a minimum s-t cut, and its max-flow solver
// (two search trees grown from the terminals, augmenting paths, adoption of orphans; graph.cpp).
//
// Design note.
//  1. Nodes and arcs live in two flat arrays that grow by half when full. Every reference between them is
//     an int index, so growth never re-bases anything. Arc ids come in adjacent pairs: arc a's reverse
//     arc (its sister) is a ^ 1, the forward arc being the even one.
//  2. A node's `parent` is NONE (free), an arc id (towards its parent in a search tree), TERMINAL (hangs
//     from its terminal) or ORPHAN (waits in the orphan list); while it is an arc, `parent_node` is that
//     arc's head, so that walks to a terminal touch nodes only. A node's `queue_next` is NONE when it is
//     not active and the node itself when it is the last of its queue.
//  3. `tr_cap` is one signed residual terminal capacity: > 0 from the source, < 0 to the sink. Capacity
//     given to both terminals cancels at once and counts as flow already pushed (`flow_total`).
//  4. One thread builds, solves and reads a graph. The only datum shared between threads is the stop flag
//     `g_bStopOneCut`, which the solver reads once before its main loop and once per iteration.
//
// Memory exhaustion calls the error callback with "Not enough memory!" and throws std::bad_alloc.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "block.h"
#include "platform/base/fatal_assert.h"

// Raised (set to 1) by any thread to end a running max-flow early; cleared by the cut that starts a run.
extern std::atomic<int> g_bStopOneCut;

struct GraphTestAccess;

// captype: edge capacities; tcaptype: terminal capacities; flowtype: the flow total. The instances
// <int,int,int>, <short,int,int>, <float,float,float> and <double,double,double> are compiled in graph.cpp.
template <typename captype, typename tcaptype, typename flowtype> class Graph {
public:
    enum termtype { SOURCE = 0, SINK = 1 };
    typedef int node_id;
    typedef int arc_id; // an arc's place in the arc array

    // node_num_max, edge_num_max: room to reserve (at least 16 of each is reserved); err_function: called
    // with a message before std::bad_alloc or an exit, or null.
    Graph(int node_num_max, int edge_num_max, void (*err_function)(const char*) = nullptr);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Appends `num` (> 0) nodes without arcs or terminal capacity; returns the id of the first.
    node_id add_node(int num = 1);

    // Appends the edge _i -> _j with capacity `cap` and reverse capacity `rev_cap` (both >= 0).
    void add_edge(node_id _i, node_id _j, captype cap, captype rev_cap);

    // Adds capacity from the source (`cap_source`) and to the sink (`cap_sink`) to node i.
    void add_tweights(node_id i, tcaptype cap_source, tcaptype cap_sink);

    // Computes the maximum flow; returns `flow_total`. With reuse_trees the search trees of the previous
    // run are the starting point (not on the first call); nodes whose terminal capacities changed since
    // must have been passed to mark_node. changed_list (only with reuse_trees, else null) receives the ids
    // of nodes whose side may have changed; the caller owns it.
    flowtype maxflow(bool reuse_trees = false, Block<node_id>* changed_list = nullptr);

    // The side of node i after maxflow: its tree, or default_segm when it is in no tree.
    termtype what_segment(node_id i, termtype default_segm = SOURCE) const {
        if (nodes[i].parent != NONE) return nodes[i].is_sink ? SINK : SOURCE;
        return default_segm;
    }

    // Flags node i for re-examination by the next maxflow(true, ...).
    void mark_node(node_id i) {
        set_active(i);
        nodes[i].rescan = 1;
    }

    // Clears node i's changed-list flag after the caller consumed the changed list.
    void remove_from_changed_list(node_id i) {
        FATAL_ASSERT_MSG(i >= 0 && i < node_num && nodes[i].is_in_changed_list,
                         "i>=0 && i<node_num && nodes[i].is_in_changed_list");
        nodes[i].is_in_changed_list = 0;
    }

    // Removes every node and edge; keeps the arrays, frees the orphan pool.
    void reset();

    arc_id get_first_arc() const { return 0; }
    arc_id get_next_arc(arc_id a) const { return a + 1; }
    int get_node_num() const { return node_num; }
    int get_arc_num() const { return arc_last; }
    // i: the node that arc a leaves; j: its head.
    void get_arc_ends(arc_id a, node_id& i, node_id& j) const {
        FATAL_ASSERT_MSG(a >= 0 && a < arc_last, "a >= arcs && a < arc_last");
        i = arcs[sister(a)].head;
        j = arcs[a].head;
    }
    tcaptype get_trcap(node_id i) const {
        FATAL_ASSERT_MSG(i >= 0 && i < node_num, "i>=0 && i<node_num");
        return nodes[i].tr_cap;
    }
    captype get_rcap(arc_id a) const {
        FATAL_ASSERT_MSG(a >= 0 && a < arc_last, "a >= arcs && a < arc_last");
        return arcs[a].r_cap;
    }
    void set_trcap(node_id i, tcaptype trcap) {
        FATAL_ASSERT_MSG(i >= 0 && i < node_num, "i>=0 && i<node_num");
        nodes[i].tr_cap = trcap;
    }
    void set_rcap(arc_id a, captype rcap) {
        FATAL_ASSERT_MSG(a >= 0 && a < arc_last, "a >= arcs && a < arc_last");
        arcs[a].r_cap = rcap;
    }

    // Checks the solver's invariants with fatal assertions; current_node is the node being grown, or
    // NONE. Diagnostic only.
    void test_consistency(node_id current_node = NONE) const;

    static constexpr int NONE = -1;

    flowtype flow_total = 0; // flow pushed so far, including what add_tweights cancelled
    int run_count = 0;       // completed maxflow calls
    int stamp_now = 0;       // the solver's time counter

private:
    friend struct GraphTestAccess;

    static constexpr arc_id TERMINAL = -2;
    static constexpr arc_id ORPHAN = -3;
    static constexpr int INFINITE_D = 2147483647; // distance through an orphan
    static constexpr int NODEPTR_BLOCK_SIZE = 128;
    static constexpr int POOL_RENEWAL_RUNS = 64;

    struct node {
        arc_id first_out;     // newest arc leaving the node, or NONE
        arc_id parent;        // see the design note
        node_id parent_node;  // the head of `parent` while it is an arc
        node_id queue_next;   // see the design note
        int TS;               // stamp_now when DIST was last confirmed
        int DIST;             // parent links to the terminal
        unsigned is_sink : 1; // tree of a node with a parent: 0 source, 1 sink
        unsigned rescan : 1;
        unsigned is_in_changed_list : 1;
        tcaptype tr_cap;
    };

    struct arc {
        node_id head;
        arc_id next_out; // next arc leaving the same node, or NONE
        captype r_cap;   // residual capacity
    };

    struct nodeptr {
        node_id orphan;
        nodeptr* ptr_next;
    };

    static arc_id sister(arc_id a) { return a ^ 1; }
    static bool is_arc(arc_id a) { return a >= 0; }

    void grow_nodes(int num);
    void grow_arcs();

    void maxflow_init();
    void maxflow_reuse_trees_init();
    node_id next_active();
    void set_active(node_id i) {
        node& n = nodes[i];
        if (n.queue_next == NONE) {
            if (queue_last[1] != NONE) {
                nodes[queue_last[1]].queue_next = i;
            } else {
                queue_first[1] = i;
            }
            queue_last[1] = i;
            n.queue_next = i;
        }
    }
    void add_to_changed_list(node_id i) {
        if (changed_list && !nodes[i].is_in_changed_list) {
            *changed_list->New(1) = i;
            nodes[i].is_in_changed_list = 1;
        }
    }
    node_id node_to_grow(node_id current_node);
    template <bool sink_tree> arc_id grow_tree(node_id i);
    void augment(arc_id middle_arc);
    void drain_orphans();
    void adopt_orphans();
    template <bool sink_tree> void process_orphan(node_id i);
    void process_source_orphan(node_id i);
    void process_sink_orphan(node_id i);
    void set_orphan_front(node_id i);
    void set_orphan_rear(node_id i);
    [[noreturn]] void fail(const char* message) const;

    node* nodes = nullptr;
    int node_num = 0;   // nodes in use
    int node_limit = 0; // nodes allocated

    arc* arcs = nullptr;
    int arc_last = 0;  // arcs in use
    int arc_limit = 0; // arcs allocated

    std::unique_ptr<DBlock<nodeptr>> orphan_pool; // created by maxflow, see graph.cpp
    void (*error_cb)(const char*);
    Block<node_id>* changed_list = nullptr;

    node_id queue_first[2] = {NONE, NONE};
    node_id queue_last[2] = {NONE, NONE};
    nodeptr* orphan_head = nullptr;
    nodeptr* orphan_tail = nullptr;

    // Test seam: when set, called on the solving thread after each augmentation and its adoption, so that
    // a test can act at a chosen point of a run. One load and an untaken branch per augmentation.
    static inline void (*augmentation_observer)() = nullptr;
};

template <typename captype, typename tcaptype, typename flowtype>
inline typename Graph<captype, tcaptype, flowtype>::node_id
Graph<captype, tcaptype, flowtype>::add_node(int num) {
    FATAL_ASSERT(num > 0);
    if (num > node_limit - node_num) grow_nodes(num);
    node_id first = node_num;
    for (node *n = nodes + node_num, *end = nodes + node_num + num; n < end; ++n) {
        n->first_out = NONE;
        n->parent = NONE;
        n->parent_node = NONE;
        n->queue_next = NONE;
        n->TS = 0;
        n->DIST = 0;
        n->is_sink = 0;
        n->rescan = 0;
        n->is_in_changed_list = 0;
        n->tr_cap = 0;
    }
    node_num += num;
    return first;
}

template <typename captype, typename tcaptype, typename flowtype>
inline void Graph<captype, tcaptype, flowtype>::add_edge(node_id _i, node_id _j, captype cap,
                                                         captype rev_cap) {
    FATAL_ASSERT(_i >= 0 && _i < node_num);
    FATAL_ASSERT(_j >= 0 && _j < node_num);
    FATAL_ASSERT(_i != _j);
    FATAL_ASSERT(cap >= 0);
    FATAL_ASSERT(rev_cap >= 0);

    if (arc_last == arc_limit) grow_arcs();

    arc_id a = arc_last;
    arc_id a_rev = a + 1;
    arc_last += 2;

    arcs[a].next_out = nodes[_i].first_out;
    nodes[_i].first_out = a;
    arcs[a_rev].next_out = nodes[_j].first_out;
    nodes[_j].first_out = a_rev;
    arcs[a].head = _j;
    arcs[a_rev].head = _i;
    arcs[a].r_cap = cap;
    arcs[a_rev].r_cap = rev_cap;
}

template <typename captype, typename tcaptype, typename flowtype>
inline void Graph<captype, tcaptype, flowtype>::add_tweights(node_id i, tcaptype cap_source,
                                                             tcaptype cap_sink) {
    FATAL_ASSERT(i >= 0 && i < node_num);
    tcaptype delta = nodes[i].tr_cap;
    if (delta > 0) {
        cap_source += delta;
    } else {
        cap_sink -= delta;
    }
    flow_total += (cap_source < cap_sink) ? cap_source : cap_sink;
    nodes[i].tr_cap = cap_source - cap_sink;
}

extern template class Graph<int, int, int>;
extern template class Graph<short, int, int>;
extern template class Graph<float, float, float>;
extern template class Graph<double, double, double>;
