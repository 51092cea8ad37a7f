#pragma once

// A repeated pair's ends at a node, as construction holds them: one entry
// with its copies while the similarities are computed, where every
// common-neighbour count then costs the distinct entries; and each copy an
// entry of its own again afterwards, as detection reads the lists. Both
// happen in place, in the storage of the sorted ends, so that construction
// holds no second array of either size; the threads share the work in blocks
// of nodes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adjacency.hpp"
#include "crew.hpp"

namespace zyrt {

// Lists from sorted lists (node u's ids[offsets[u] .. offsets[u + 1])) that
// may repeat an id: each run of one id becomes one entry, with the run's
// length as its copies. runs[u + 1] is the number of runs in node u's list
// (as the sort counted them); runs becomes the entries' offsets. ids keeps
// its storage.
AdjacencyLists entries_of_runs(std::vector<std::uint64_t> offsets, UnsetVector<NodeId> ids,
                               std::vector<std::uint64_t> runs, Crew& crew, std::size_t block_size);

// Each copy an entry of its own again, in lists and in values (aligned with
// the entries). Both grow within their storage where it has room, as it has
// in lists made by entries_of_runs and in values reserved for every edge end.
void spread_copies(AdjacencyLists& lists, UnsetVector<double>& values, Crew& crew, std::size_t block_size);

}  // namespace zyrt
