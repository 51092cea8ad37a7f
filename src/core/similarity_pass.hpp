#pragma once

// Construction's similarity pass: the similarity of every distinct pair of
// neighbours, as a code into both of its lists, and every node's strength.

#include <vector>

#include "adjacency.hpp"
#include "checkpoint.hpp"
#include "crew.hpp"
#include "similarity_rows.hpp"

namespace zyrt {

// codes holds one code per entry of lists, all of them written here; the
// distinct similarities, returned, are ordered by their (common, degree sum)
// pairs, and an entry's code is its similarity's place among them. strength
// holds one per node. Work is handed out in blocks of block_size units.
std::vector<double> fill_similarities(const AdjacencyLists& lists, UnsetVector<SimilarityCode>& codes,
                                      std::vector<double>& strength, Crew& crew, BuildPacer& pacer,
                                      std::size_t block_size);

}  // namespace zyrt
