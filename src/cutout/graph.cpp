// The max-flow graph's storage and its solver.
//
// The solver keeps a source tree and a sink tree. Growth takes active nodes from two FIFO queues (queue 0
// is consumed while queue 1 collects) and extends a tree through arcs with residual capacity; when the
// trees touch, augment() pushes the bottleneck along the path and makes the nodes whose parent arc
// saturated orphans; adoption then finds each orphan the parent with the shortest way to its terminal or
// frees it. Distances are cached per node under the time stamp `stamp_now`, so a walk to the terminal
// stops at the first node confirmed in the current step. The order of queues, orphans and ties decides
// the trees, and with them the state of a stopped run, so it is kept as designed; the one shortcut (an
// orphan's search ends at a child of its terminal, see process_orphan) chooses the same parents.
#include "graph.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

std::atomic<int> g_bStopOneCut{0};

namespace {

bool stop_requested() { return g_bStopOneCut.load(std::memory_order_relaxed) != 0; }

// realloc that reports failure instead of losing the old block.
template <class T> T* resize_array(T* old, std::int64_t count) {
    return static_cast<T*>(std::realloc(old, static_cast<std::size_t>(count) * sizeof(T)));
}

} // namespace

template <typename captype, typename tcaptype, typename flowtype>
Graph<captype, tcaptype, flowtype>::Graph(int node_num_max, int edge_num_max,
                                          void (*err_function)(const char*))
    : error_cb(err_function) {
    std::int64_t node_room = node_num_max < 16 ? 16 : node_num_max;
    std::int64_t arc_room = 2 * static_cast<std::int64_t>(edge_num_max < 16 ? 16 : edge_num_max);
    if (arc_room > INT_MAX - 1) cutout_detail::out_of_memory(error_cb);

    nodes = resize_array<node>(nullptr, node_room);
    if (!nodes) cutout_detail::out_of_memory(error_cb);
    arcs = resize_array<arc>(nullptr, arc_room);
    if (!arcs) {
        std::free(nodes);
        nodes = nullptr;
        cutout_detail::out_of_memory(error_cb);
    }
    node_limit = static_cast<int>(node_room);
    arc_limit = static_cast<int>(arc_room);
}

template <typename captype, typename tcaptype, typename flowtype>
Graph<captype, tcaptype, flowtype>::~Graph() {
    std::free(nodes);
    std::free(arcs);
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::grow_nodes(int num) {
    std::int64_t wanted = static_cast<std::int64_t>(node_num) + num;
    std::int64_t room = static_cast<std::int64_t>(node_limit) + node_limit / 2;
    if (room < wanted) room = wanted;
    if (room > INT_MAX) cutout_detail::out_of_memory(error_cb);
    node* grown = resize_array<node>(nodes, room);
    if (!grown) cutout_detail::out_of_memory(error_cb);
    nodes = grown;
    node_limit = static_cast<int>(room);
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::grow_arcs() {
    std::int64_t room = static_cast<std::int64_t>(arc_limit) + arc_limit / 2;
    room += room & 1; // arcs come in pairs
    if (room > INT_MAX - 1) cutout_detail::out_of_memory(error_cb);
    arc* grown = resize_array<arc>(arcs, room);
    if (!grown) cutout_detail::out_of_memory(error_cb);
    arcs = grown;
    arc_limit = static_cast<int>(room);
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::reset() {
    node_num = 0;
    arc_last = 0;
    orphan_pool.reset();
    run_count = 0;
    flow_total = 0;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::fail(const char* message) const {
    if (error_cb) {
        error_cb(message);
    } else {
        std::fprintf(stderr, "%s\n", message);
    }
    std::exit(1);
}

// ---- queues and orphans ----------------------------------------------------------------------------

template <typename captype, typename tcaptype, typename flowtype>
typename Graph<captype, tcaptype, flowtype>::node_id Graph<captype, tcaptype, flowtype>::next_active() {
    for (;;) {
        node_id i = queue_first[0];
        if (i == NONE) {
            queue_first[0] = i = queue_first[1];
            queue_last[0] = queue_last[1];
            queue_first[1] = NONE;
            queue_last[1] = NONE;
            if (i == NONE) return NONE;
        }
        node& n = nodes[i];
        if (n.queue_next == i) {
            queue_first[0] = queue_last[0] = NONE;
        } else {
            queue_first[0] = n.queue_next;
        }
        n.queue_next = NONE;
        if (n.parent != NONE) return i;
    }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::set_orphan_front(node_id i) {
    nodes[i].parent = ORPHAN;
    nodeptr* np = orphan_pool->New();
    np->orphan = i;
    np->ptr_next = orphan_head;
    orphan_head = np;
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::set_orphan_rear(node_id i) {
    nodes[i].parent = ORPHAN;
    nodeptr* np = orphan_pool->New();
    np->orphan = i;
    np->ptr_next = nullptr;
    if (orphan_tail) {
        orphan_tail->ptr_next = np;
    } else {
        orphan_head = np;
    }
    orphan_tail = np;
}

// ---- initialisation ----------------------------------------------------------------------------------

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::maxflow_init() {
    queue_first[0] = queue_last[0] = NONE;
    queue_first[1] = queue_last[1] = NONE;
    orphan_head = orphan_tail = nullptr;
    stamp_now = 0;

    for (node_id i = 0; i < node_num; ++i) {
        node& n = nodes[i];
        n.queue_next = NONE;
        n.rescan = 0;
        n.is_in_changed_list = 0;
        n.TS = stamp_now;
        if (n.tr_cap > 0) {
            n.is_sink = 0;
            n.parent = TERMINAL;
            set_active(i);
            n.DIST = 1;
        } else if (n.tr_cap < 0) {
            n.is_sink = 1;
            n.parent = TERMINAL;
            set_active(i);
            n.DIST = 1;
        } else {
            n.parent = NONE;
        }
    }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::maxflow_reuse_trees_init() {
    node_id queue_start = queue_first[1];
    queue_first[0] = queue_last[0] = NONE;
    queue_first[1] = queue_last[1] = NONE;
    orphan_head = orphan_tail = nullptr;
    ++stamp_now;

    node_id i;
    while ((i = queue_start) != NONE) {
        queue_start = nodes[i].queue_next;
        if (queue_start == i) queue_start = NONE;
        nodes[i].queue_next = NONE;
        nodes[i].rescan = 0;
        set_active(i);

        if (nodes[i].tr_cap == 0) {
            if (nodes[i].parent != NONE) set_orphan_rear(i);
            continue;
        }

        if (nodes[i].tr_cap > 0) {
            if (nodes[i].parent == NONE || nodes[i].is_sink) {
                nodes[i].is_sink = 0;
                for (arc_id a = nodes[i].first_out; a != NONE; a = arcs[a].next_out) {
                    node_id j = arcs[a].head;
                    if (nodes[j].rescan) continue;
                    if (nodes[j].parent == sister(a)) set_orphan_rear(j);
                    if (nodes[j].parent != NONE && nodes[j].is_sink && arcs[a].r_cap > 0) set_active(j);
                }
                add_to_changed_list(i);
            }
        } else {
            if (nodes[i].parent == NONE || !nodes[i].is_sink) {
                nodes[i].is_sink = 1;
                for (arc_id a = nodes[i].first_out; a != NONE; a = arcs[a].next_out) {
                    node_id j = arcs[a].head;
                    if (nodes[j].rescan) continue;
                    if (nodes[j].parent == sister(a)) set_orphan_rear(j);
                    if (nodes[j].parent != NONE && !nodes[j].is_sink && arcs[sister(a)].r_cap > 0)
                        set_active(j);
                }
                add_to_changed_list(i);
            }
        }
        nodes[i].parent = TERMINAL;
        nodes[i].TS = stamp_now;
        nodes[i].DIST = 1;
    }

    drain_orphans();
}

// ---- augmentation and adoption -----------------------------------------------------------------------

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::augment(arc_id middle_arc) {
    // The bottleneck: the meeting arc, the source-tree path and the sink-tree path.
    tcaptype bottleneck = arcs[middle_arc].r_cap;
    node_id i;
    arc_id a;
    for (i = arcs[sister(middle_arc)].head;; i = arcs[a].head) {
        a = nodes[i].parent;
        if (a == TERMINAL) break;
        if (bottleneck > arcs[sister(a)].r_cap) bottleneck = arcs[sister(a)].r_cap;
    }
    if (bottleneck > nodes[i].tr_cap) bottleneck = nodes[i].tr_cap;
    for (i = arcs[middle_arc].head;; i = arcs[a].head) {
        a = nodes[i].parent;
        if (a == TERMINAL) break;
        if (bottleneck > arcs[a].r_cap) bottleneck = arcs[a].r_cap;
    }
    if (bottleneck > -nodes[i].tr_cap) bottleneck = -nodes[i].tr_cap;

    arcs[sister(middle_arc)].r_cap += bottleneck;
    arcs[middle_arc].r_cap -= bottleneck;

    // The next node is read from the parent arc before the node may become an orphan.
    for (i = arcs[sister(middle_arc)].head;; i = arcs[a].head) {
        a = nodes[i].parent;
        if (a == TERMINAL) break;
        arcs[a].r_cap += bottleneck;
        arcs[sister(a)].r_cap -= bottleneck;
        if (!arcs[sister(a)].r_cap) set_orphan_front(i);
    }
    nodes[i].tr_cap -= bottleneck;
    if (!nodes[i].tr_cap) set_orphan_front(i);

    for (i = arcs[middle_arc].head;; i = arcs[a].head) {
        a = nodes[i].parent;
        if (a == TERMINAL) break;
        arcs[sister(a)].r_cap += bottleneck;
        arcs[a].r_cap -= bottleneck;
        if (!arcs[a].r_cap) set_orphan_front(i);
    }
    nodes[i].tr_cap += bottleneck;
    if (!nodes[i].tr_cap) set_orphan_front(i);

    flow_total += bottleneck;
}

// Processes the orphan list first in, first out, orphans appended on the way included, until it is empty.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::drain_orphans() {
    while (nodeptr* np = orphan_head) {
        orphan_head = np->ptr_next;
        node_id o = np->orphan;
        orphan_pool->Delete(np);
        if (!orphan_head) orphan_tail = nullptr;
        if (nodes[o].is_sink) {
            process_sink_orphan(o);
        } else {
            process_source_orphan(o);
        }
    }
}

// Handles the orphans of one augmentation one at a time in list order, each followed, first in first out,
// by the orphans that its own processing created.
template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::adopt_orphans() {
    while (nodeptr* first = orphan_head) {
        nodeptr* rest = first->ptr_next;
        first->ptr_next = nullptr;
        drain_orphans();
        orphan_head = rest;
    }
}

// An orphan of the source tree (sink_tree false) or of the sink tree looks for the parent with the
// shortest way to its terminal among its neighbours in its own tree, through arcs with residual capacity
// towards it; the first arc in list order wins a tie. Failing that it becomes free, wakes the neighbours
// that could grow into it and orphans its children.
//
// The search ends at the first neighbour that hangs straight from the terminal: no later arc can offer a
// shorter way, so the parent chosen is the one a full scan would choose. The later neighbours only miss a
// refresh of their cached distances. This matters on OneCut's colour-bin nodes, which have thousands of
// arcs and become orphans again after nearly every unit of flow through them.
template <typename captype, typename tcaptype, typename flowtype>
template <bool sink_tree>
void Graph<captype, tcaptype, flowtype>::process_orphan(node_id i) {
    // Residual capacity from j towards i along i's arc a0 (source tree), or from i to j (sink tree).
    auto open = [this](arc_id a0) { return sink_tree ? arcs[a0].r_cap : arcs[sister(a0)].r_cap; };

    arc_id best = NONE;
    int d_min = INFINITE_D;

    for (arc_id a0 = nodes[i].first_out; a0 != NONE; a0 = arcs[a0].next_out) {
        if (!open(a0)) continue;
        node_id j = arcs[a0].head;
        if (nodes[j].is_sink != sink_tree || nodes[j].parent == NONE) continue;

        // j's distance to the terminal, through nodes confirmed in this step where possible.
        int d = 0;
        for (;;) {
            if (nodes[j].TS == stamp_now) {
                d += nodes[j].DIST;
                break;
            }
            arc_id a = nodes[j].parent;
            ++d;
            if (a == TERMINAL) {
                nodes[j].TS = stamp_now;
                nodes[j].DIST = 1;
                break;
            }
            if (a == ORPHAN) {
                d = INFINITE_D;
                break;
            }
            j = nodes[j].parent_node;
        }
        if (d < INFINITE_D) {
            if (d < d_min) {
                best = a0;
                d_min = d;
            }
            for (j = arcs[a0].head; nodes[j].TS != stamp_now; j = nodes[j].parent_node) {
                nodes[j].TS = stamp_now;
                nodes[j].DIST = d--;
            }
            if (d_min == 1) break; // nothing is closer than the terminal's own children
        }
    }

    nodes[i].parent = best;
    if (best != NONE) {
        nodes[i].parent_node = arcs[best].head;
        nodes[i].TS = stamp_now;
        nodes[i].DIST = d_min + 1;
        return;
    }

    add_to_changed_list(i);
    for (arc_id a0 = nodes[i].first_out; a0 != NONE; a0 = arcs[a0].next_out) {
        node_id j = arcs[a0].head;
        arc_id a = nodes[j].parent;
        if (nodes[j].is_sink != sink_tree || a == NONE) continue;
        if (open(a0)) set_active(j);
        if (is_arc(a) && nodes[j].parent_node == i) set_orphan_rear(j);
    }
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::process_source_orphan(node_id i) {
    process_orphan<false>(i);
}

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::process_sink_orphan(node_id i) {
    process_orphan<true>(i);
}

// ---- the solver --------------------------------------------------------------------------------------

// The node to grow next: the current node while it still has a parent (it met the other tree and may meet
// it again), else the next active node; NONE when none is left.
template <typename captype, typename tcaptype, typename flowtype>
typename Graph<captype, tcaptype, flowtype>::node_id
Graph<captype, tcaptype, flowtype>::node_to_grow(node_id current_node) {
    if (current_node != NONE) {
        nodes[current_node].queue_next = NONE;
        if (nodes[current_node].parent != NONE) return current_node;
    }
    return next_active();
}

// Growth of node i's tree (the source tree when sink_tree is false) through arcs with residual capacity
// away from its terminal: a free neighbour joins the tree, a neighbour of the same tree is re-hung onto i
// when that shortens its way to the terminal, and a neighbour of the other tree ends the scan. Returns the
// arc from the source-tree node to the sink-tree node where the trees meet, or NONE.
template <typename captype, typename tcaptype, typename flowtype>
template <bool sink_tree>
typename Graph<captype, tcaptype, flowtype>::arc_id Graph<captype, tcaptype, flowtype>::grow_tree(node_id i) {
    const node& ni = nodes[i];
    for (arc_id a = ni.first_out; a != NONE; a = arcs[a].next_out) {
        if (!(sink_tree ? arcs[sister(a)].r_cap : arcs[a].r_cap)) continue;
        node_id j = arcs[a].head;
        node& nj = nodes[j];
        if (nj.parent == NONE) {
            nj.is_sink = sink_tree;
            nj.parent = sister(a);
            nj.parent_node = i;
            nj.TS = ni.TS;
            nj.DIST = ni.DIST + 1;
            set_active(j);
            add_to_changed_list(j);
        } else if (nj.is_sink != sink_tree) {
            return sink_tree ? sister(a) : a;
        } else if (nj.TS <= ni.TS && nj.DIST > ni.DIST) {
            nj.parent = sister(a);
            nj.parent_node = i;
            nj.TS = ni.TS;
            nj.DIST = ni.DIST + 1;
        }
    }
    return NONE;
}

template <typename captype, typename tcaptype, typename flowtype>
flowtype Graph<captype, tcaptype, flowtype>::maxflow(bool reuse_trees, Block<node_id>* _changed_list) {
    if (!orphan_pool) orphan_pool = std::make_unique<DBlock<nodeptr>>(NODEPTR_BLOCK_SIZE, error_cb);

    changed_list = _changed_list;
    if (run_count == 0 && reuse_trees) fail("reuse_trees cannot be used in the first call to maxflow()!");
    if (changed_list && !reuse_trees) fail("changed_list cannot be used without reuse_trees!");

    if (reuse_trees) {
        maxflow_reuse_trees_init();
    } else {
        maxflow_init();
    }

    node_id current_node = NONE;
    while (!stop_requested()) {
        const node_id i = node_to_grow(current_node);
        if (i == NONE) break;
        const arc_id path = nodes[i].is_sink ? grow_tree<true>(i) : grow_tree<false>(i);
        ++stamp_now;
        if (path == NONE) {
            current_node = NONE;
            continue;
        }
        nodes[i].queue_next = i; // i stays the current node, active in neither queue
        current_node = i;
        augment(path);
        adopt_orphans();
        if (augmentation_observer) augmentation_observer();
    }

    if (!reuse_trees || (run_count % POOL_RENEWAL_RUNS) == 0) orphan_pool.reset();
    ++run_count;
    return flow_total;
}

// ---- diagnostics -------------------------------------------------------------------------------------

template <typename captype, typename tcaptype, typename flowtype>
void Graph<captype, tcaptype, flowtype>::test_consistency(node_id current_node) const {
    // Every node with queue_next set, and the current node, stands exactly once in the queues.
    int num1 = 0;
    for (node_id i = 0; i < node_num; ++i) {
        if (nodes[i].queue_next != NONE || i == current_node) ++num1;
    }
    int num2 = 0;
    for (int r = 0; r < 3; ++r) {
        node_id i = (r == 2) ? current_node : queue_first[r];
        if (i == NONE) continue;
        for (;; i = nodes[i].queue_next) {
            ++num2;
            if (nodes[i].queue_next == i) {
                if (r < 2) {
                    FATAL_ASSERT(i == queue_last[r]);
                } else {
                    FATAL_ASSERT(i == current_node);
                }
                break;
            }
        }
    }
    FATAL_ASSERT(num1 == num2);

    for (node_id i = 0; i < node_num; ++i) {
        const node& n = nodes[i];
        // Tree links are never saturated.
        if (n.parent == TERMINAL) {
            if (!n.is_sink) {
                FATAL_ASSERT_MSG(n.tr_cap > 0, "i->tr_cap > 0");
            } else {
                FATAL_ASSERT_MSG(n.tr_cap < 0, "i->tr_cap < 0");
            }
        } else if (is_arc(n.parent)) {
            if (!n.is_sink) {
                FATAL_ASSERT_MSG(arcs[sister(n.parent)].r_cap > 0, "i->parent->sister->r_cap > 0");
            } else {
                FATAL_ASSERT_MSG(arcs[n.parent].r_cap > 0, "i->parent->r_cap > 0");
            }
        }
        // A passive node in a tree has every unsaturated neighbour in its own tree.
        if (n.parent != NONE && n.queue_next == NONE) {
            if (!n.is_sink) {
                FATAL_ASSERT_MSG(n.tr_cap >= 0, "i->tr_cap >= 0");
                for (arc_id a = n.first_out; a != NONE; a = arcs[a].next_out) {
                    if (arcs[a].r_cap > 0) {
                        const node& h = nodes[arcs[a].head];
                        FATAL_ASSERT_MSG(h.parent != NONE && !h.is_sink,
                                         "a->head->parent && !a->head->is_sink");
                    }
                }
            } else {
                FATAL_ASSERT_MSG(n.tr_cap <= 0, "i->tr_cap <= 0");
                for (arc_id a = n.first_out; a != NONE; a = arcs[a].next_out) {
                    if (arcs[sister(a)].r_cap > 0) {
                        const node& h = nodes[arcs[a].head];
                        FATAL_ASSERT_MSG(h.parent != NONE && h.is_sink,
                                         "a->head->parent && a->head->is_sink");
                    }
                }
            }
        }
        // Cached distances: a child was confirmed no later than its parent, and lies further down.
        if (is_arc(n.parent)) {
            FATAL_ASSERT_MSG(n.parent_node == arcs[n.parent].head, "i->parent_node == i->parent->head");
            const node& p = nodes[arcs[n.parent].head];
            FATAL_ASSERT_MSG(n.TS <= p.TS, "i->TS <= i->parent->head->TS");
            if (n.TS == p.TS) FATAL_ASSERT_MSG(n.DIST > p.DIST, "i->DIST > i->parent->head->DIST");
        }
    }
}

template class Graph<int, int, int>;
template class Graph<short, int, int>;
template class Graph<float, float, float>;
template class Graph<double, double, double>;
