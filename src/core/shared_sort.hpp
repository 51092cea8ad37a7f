#pragma once

// sort_shared: a sort on the members of a crew. Each member sorts a run of
// its own; the runs are then merged in pairs, the pairs of a round on
// different members. For an order under which no two elements are
// equivalent unless identical (a strict total order), every correct sort
// gives the same result, so the number of members changes nothing.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "crew.hpp"
#include "default_init_allocator.hpp"

namespace zyrt {

template <typename T, typename Less>
void sort_shared(std::vector<T>& values, Less less, Crew& crew) {
    const std::size_t count = values.size();
    const std::size_t runs = crew.size();
    if (runs == 1 || count < 2 * runs) {
        std::sort(values.begin(), values.end(), less);
        return;
    }
    std::vector<std::size_t> bounds(runs + 1);
    for (std::size_t r = 0; r <= runs; ++r) bounds[r] = count / runs * r + count % runs * r / runs;
    auto sort_run = [&](unsigned member) {
        std::sort(values.begin() + static_cast<std::ptrdiff_t>(bounds[member]),
                  values.begin() + static_cast<std::ptrdiff_t>(bounds[member + 1]), less);
    };
    crew.run(sort_run);

    UnsetVector<T> merged_into(count);
    T* from = values.data();
    T* to = merged_into.data();
    for (std::size_t width = 1; width < runs; width *= 2) {
        // Merge k joins the runs [2k w, 2k w + w) and [2k w + w, 2k w + 2w).
        auto merge_pairs = [&](unsigned member) {
            for (std::size_t k = member; 2 * k * width < runs; k += crew.size()) {
                const std::size_t low = bounds[2 * k * width];
                const std::size_t middle = bounds[std::min(runs, 2 * k * width + width)];
                const std::size_t high = bounds[std::min(runs, 2 * k * width + 2 * width)];
                std::merge(from + low, from + middle, from + middle, from + high, to + low, less);
            }
        };
        crew.run(merge_pairs);
        std::swap(from, to);
    }
    if (from != values.data()) std::copy(from, from + count, values.data());
}

}  // namespace zyrt
