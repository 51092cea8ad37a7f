#pragma once

// The message for the first edge with an endpoint outside 0 .. n - 1, shared
// by the core and the bindings that check ids of other widths before it. The
// ids come as text, so a value beyond int32 is shown as it was given.

#include <string>

#include "adjacency.hpp"

namespace zyrt {

inline std::string edge_refusal(const std::string& edge, const std::string& u, const std::string& v, NodeId n) {
    std::string message = "edge " + edge + " is (" + u + ", " + v + "), but ";
    if (n == 0) return message + "the graph has no nodes (n = 0)";
    return message + "node ids must lie in 0 .. " + std::to_string(n - 1) + " (n = " + std::to_string(n) + ")";
}

}  // namespace zyrt
