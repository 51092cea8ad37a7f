// Times the native core alone on one graph, without Python: construction,
// fit_predict, the number of propagation sweeps, the nanoseconds per
// adjacency entry per sweep, and the heap bytes the built model holds.
//
//   core_profile GRAPH.i32 [REPEATS]
//
// GRAPH.i32 holds int32 values: the node count, then u0 v0 u1 v1 ... .
// Prints one JSON object.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "detection.hpp"
#include "zyrt_core.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GRAPH.i32 [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    std::ifstream file(argv[1], std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.eof() && !file.good()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::int32_t> values(bytes.size() / sizeof(std::int32_t));
    std::copy(bytes.begin(), bytes.begin() + values.size() * sizeof(std::int32_t),
              reinterpret_cast<char*>(values.data()));
    bytes = std::vector<char>();
    const zyrt::NodeId nodes = values.at(0);
    std::vector<zyrt::Edge> edges((values.size() - 1) / 2);
    for (std::size_t i = 0; i < edges.size(); ++i) edges[i] = {values[1 + 2 * i], values[2 + 2 * i]};
    values = std::vector<std::int32_t>();

    std::vector<double> construct_seconds;
    std::vector<double> fit_seconds;
    std::size_t model_bytes = 0;
    std::int32_t sweeps = 0;
    std::int64_t adjacency_entries = 0;
    for (int run = 0; run < repeats; ++run) {
        malloc_trim(0);
        const std::size_t heap_before = heap_in_use();
        const Clock::time_point started = Clock::now();
        auto model = std::make_unique<zyrt::ZYRT_Core>(nodes, edges);
        construct_seconds.push_back(seconds_since(started));
        model_bytes = heap_in_use() - heap_before;

        const Clock::time_point fit_started = Clock::now();
        const zyrt::CommunityMap result = model->fit_predict(50);
        fit_seconds.push_back(seconds_since(fit_started));

        if (run == 0) {
            sweeps = zyrt::detect_labels(*model, 50).sweeps;
            adjacency_entries = 0;
            for (const auto& list : model->neighbors) adjacency_entries += static_cast<std::int64_t>(list.size());
        }
    }

    const double fit = median(fit_seconds);
    const double per_entry_sweep =
        sweeps > 0 && adjacency_entries > 0 ? fit * 1e9 / (static_cast<double>(sweeps) * adjacency_entries) : 0.0;
    std::printf(
        "{\"nodes\": %d, \"edges\": %zu, \"adjacency_entries\": %lld, \"construct_s\": %.6f, "
        "\"fit_predict_s\": %.6f, \"sweeps\": %d, \"ns_per_entry_sweep\": %.3f, \"model_bytes\": %zu, "
        "\"model_bytes_per_edge\": %.2f}\n",
        nodes, edges.size(), static_cast<long long>(adjacency_entries), median(construct_seconds), fit, sweeps,
        per_entry_sweep, model_bytes, edges.empty() ? 0.0 : static_cast<double>(model_bytes) / edges.size());
    return 0;
}
