#pragma once

// Construction's similarity pass: the similarity of every distinct pair of
// neighbours, into both of its lists, and every node's strength.

#include <vector>

#include "adjacency.hpp"
#include "checkpoint.hpp"
#include "crew.hpp"

namespace zyrt {

// similarities holds one value per entry of lists, all of them written here;
// strength one per node. Work is handed out in blocks of block_size units.
void fill_similarities(const AdjacencyLists& lists, UnsetVector<double>& similarities, std::vector<double>& strength,
                       Crew& crew, BuildPacer& pacer, std::size_t block_size);

}  // namespace zyrt
