// Shared helpers of the max-flow tests: a peek into a graph's allocations and regex escaping for death
// tests that match an assertion's condition text.
#pragma once

#include <string>

#include "graph.h"

struct GraphTestAccess {
    template <class G> static int node_limit(const G& g) { return g.node_limit; }
    template <class G> static int arc_limit(const G& g) { return g.arc_limit; }
    template <class G> static bool has_orphan_pool(const G& g) { return g.orphan_pool != nullptr; }
    template <class G> static int first_out(const G& g, int i) { return g.nodes[i].first_out; }
    template <class G> static int head(const G& g, int a) { return g.arcs[a].head; }
    template <class G> static int parent(const G& g, int i) { return g.nodes[i].parent; }
    // Called on the solving thread after every augmentation of any graph of type G; null removes it.
    template <class G> static void set_augmentation_observer(void (*observer)()) {
        G::augmentation_observer = observer;
    }
};

// The text as a POSIX extended regex that matches it literally.
inline std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}
