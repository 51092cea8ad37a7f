// Times the native core alone on one graph, without Python: construction,
// fit_predict, the number of propagation sweeps, the nanoseconds per
// adjacency entry per sweep, the bytes the built model holds, and the peak
// resident memory of the package's path (construction straight from the
// int32 edge array, then detection with the result as arrays).
//
//   core_profile GRAPH.i32 [REPEATS] [--pairs] [--threads N] [--no-map]
//
// GRAPH.i32 holds int32 values: the node count, then u0 v0 u1 v1 ... .
// --pairs builds from a vector of pairs instead, as _zyrt_core does.
// --threads N builds from the array and detects into arrays on N threads
// (fit_predict, the map, always runs on one; --no-map leaves it out, and
// fit_predict_s is then 0); with N > 1 it also describes the propagation's
// schedule: the levels' widths, the share of list entries in levels that the
// threads share, and for each sweep the entries read by the calling thread
// alone and by all threads in shared steps. Prints one JSON object.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "detection.hpp"
#include "zyrt_core.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::size_t peak_resident_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// The whole file as int32 values, read straight into one array.
std::vector<std::int32_t> read_values(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return {};
    std::fseek(file, 0, SEEK_END);
    const long bytes = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::vector<std::int32_t> values(static_cast<std::size_t>(bytes) / sizeof(std::int32_t));
    const std::size_t read = std::fread(values.data(), sizeof(std::int32_t), values.size(), file);
    std::fclose(file);
    if (read != values.size()) return {};
    return values;
}

}  // namespace

// The schedule of a shared sweep, and how the work of one detection went.
std::string schedule_json(const zyrt::ZYRT_Core& model, const zyrt::Parallelism& parallelism) {
    const std::vector<zyrt::NodeId> order = zyrt::sweep_order(model.strength);
    const auto members = static_cast<unsigned>(parallelism.threads);
    const zyrt::LevelSchedule schedule = zyrt::propagation_schedule(model, order, members, parallelism);
    std::size_t widest = 0;
    std::size_t narrow = 0;  // levels of fewer nodes than a shared level needs
    std::uint64_t narrow_entries = 0;
    std::size_t single = 0;
    for (const zyrt::LevelSchedule::Level& level : schedule.levels()) {
        widest = std::max(widest, level.nodes);
        single += level.nodes == 1;
        if (level.nodes < parallelism.min_level_nodes) {
            ++narrow;
            narrow_entries += level.entries;
        }
    }
    std::uint64_t shared_entries = 0;
    for (const zyrt::LevelSchedule::Step& step : schedule.steps()) shared_entries += step.shared ? step.entries : 0;
    const zyrt::Detection detection = zyrt::detect_labels(model, 50, nullptr, parallelism);
    std::string sweeps = "[";
    std::uint64_t alone = 0;
    std::uint64_t read = 0;
    for (const zyrt::SweepWork& sweep : detection.work.sweeps) {
        if (sweeps.size() > 1) sweeps += ", ";
        sweeps += "[" + std::to_string(sweep.alone) + ", " + std::to_string(sweep.shared) + "]";
        alone += sweep.alone;
        read += sweep.alone + sweep.shared;
    }
    sweeps += "]";
    const double entries = static_cast<double>(std::max<std::size_t>(1, model.neighbors.entry_count()));
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "{\"levels\": %zu, \"widest_level_nodes\": %zu, \"levels_of_one_node\": %zu, "
                  "\"narrow_levels\": %zu, \"narrow_level_entry_share\": %.4f, \"shared_steps\": %zu, "
                  "\"shared_entry_share\": %.4f, \"serial_read_share\": %.4f, ",
                  schedule.level_count(), widest, single, narrow, static_cast<double>(narrow_entries) / entries,
                  schedule.shared_step_count(), static_cast<double>(shared_entries) / entries,
                  read == 0 ? 0.0 : static_cast<double>(alone) / static_cast<double>(read));
    return std::string(buffer) + "\"sweeps_alone_shared\": " + sweeps + "}";
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GRAPH.i32 [REPEATS] [--pairs]\n", argv[0]);
        return 2;
    }
    int repeats = 3;
    bool pairs = false;
    bool map = true;
    zyrt::Parallelism parallelism;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pairs") == 0)
            pairs = true;
        else if (std::strcmp(argv[i], "--no-map") == 0)
            map = false;
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            parallelism.threads = std::max(1, std::atoi(argv[++i]));
        else
            repeats = std::max(1, std::atoi(argv[i]));
    }

    const std::size_t resident_at_start = peak_resident_bytes();
    std::vector<std::int32_t> values = read_values(argv[1]);
    if (values.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const zyrt::NodeId nodes = values[0];
    const std::size_t edge_count = (values.size() - 1) / 2;
    const zyrt::EdgeArray array(values.data() + 1, values.data() + 2, edge_count, 2);
    std::vector<zyrt::Edge> edge_pairs;
    if (pairs) {
        edge_pairs.resize(edge_count);
        for (std::size_t i = 0; i < edge_count; ++i) edge_pairs[i] = {values[1 + 2 * i], values[2 + 2 * i]};
        values = std::vector<std::int32_t>();
    }

    std::vector<double> construct_seconds;
    std::vector<double> arrays_seconds;
    std::vector<double> fit_seconds;
    std::size_t model_bytes = 0;
    std::size_t package_peak = 0;
    std::int32_t sweeps = 0;
    std::size_t adjacency_entries = 0;
    for (int run = 0; run < repeats; ++run) {
        const Clock::time_point started = Clock::now();
        auto model = pairs ? std::make_unique<zyrt::ZYRT_Core>(nodes, edge_pairs)
                           : std::make_unique<zyrt::ZYRT_Core>(nodes, array, nullptr, parallelism);
        construct_seconds.push_back(seconds_since(started));
        model_bytes = model->model_bytes();
        adjacency_entries = model->neighbors.entry_count();

        const Clock::time_point arrays_started = Clock::now();
        const zyrt::CommunityArrays arrays = model->fit_predict_arrays(50, nullptr, parallelism);
        arrays_seconds.push_back(seconds_since(arrays_started));
        sweeps = arrays.sweeps;
        package_peak = std::max(package_peak, peak_resident_bytes());

        if (map) {
            const Clock::time_point fit_started = Clock::now();
            const zyrt::CommunityMap result = model->fit_predict(50);
            fit_seconds.push_back(seconds_since(fit_started));
        }
    }

    std::string schedule = "null";
    if (parallelism.threads > 1) {
        const auto model = pairs ? std::make_unique<zyrt::ZYRT_Core>(nodes, edge_pairs)
                                 : std::make_unique<zyrt::ZYRT_Core>(nodes, array, nullptr, parallelism);
        schedule = schedule_json(*model, parallelism);
    }

    const double fit = median(fit_seconds);
    const double per_entry_sweep =
        sweeps > 0 && adjacency_entries > 0 ? fit * 1e9 / (static_cast<double>(sweeps) * adjacency_entries) : 0.0;
    const double per_edge = edge_count > 0 ? 1.0 / static_cast<double>(edge_count) : 0.0;
    const std::size_t package_bytes = package_peak - resident_at_start;
    std::printf(
        "{\"nodes\": %d, \"edges\": %zu, \"adjacency_entries\": %zu, \"input\": \"%s\", \"threads\": %d, "
        "\"construct_s\": %.6f, "
        "\"fit_predict_s\": %.6f, \"fit_predict_arrays_s\": %.6f, \"sweeps\": %d, \"ns_per_entry_sweep\": %.3f, "
        "\"model_bytes\": %zu, \"model_bytes_per_edge\": %.2f, \"peak_resident_to_arrays_bytes\": %zu, "
        "\"peak_resident_to_arrays_bytes_per_edge\": %.2f, \"schedule\": %s}\n",
        nodes, edge_count, adjacency_entries, pairs ? "pairs" : "int32 array", parallelism.threads,
        median(construct_seconds), fit, median(arrays_seconds), sweeps, per_entry_sweep, model_bytes,
        static_cast<double>(model_bytes) * per_edge, package_bytes, static_cast<double>(package_bytes) * per_edge,
        schedule.c_str());
    return 0;
}
