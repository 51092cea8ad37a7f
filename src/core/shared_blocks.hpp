#pragma once

// Work cut into blocks that the members of a crew take in turn, as each comes
// free: block k of [0, count) is [k * size, (k + 1) * size). The calling
// thread paces construction's checkpoint between its own blocks, and when the
// checkpoint throws, the others stop after their current block.
//
// NodeBlocks cuts the nodes into blocks of about equal work, counting each
// node and each of its list's entries as a unit, so that one long list makes
// a block of its own and a run of nodes with empty lists makes a block too.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "checkpoint.hpp"
#include "crew.hpp"

namespace zyrt {

// Threads for work on a graph of this many edges: as many as asked for, but
// no more than keep min_edges_per_thread edges each.
inline unsigned threads_for(std::size_t edges, const Parallelism& parallelism) {
    const std::size_t most = edges / std::max<std::size_t>(1, parallelism.min_edges_per_thread);
    const auto wanted = static_cast<std::size_t>(std::max(1, parallelism.threads));
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min(wanted, most)));
}

// The pacer of work that needs none (detection's short phases, which reach
// their checkpoint when they end).
struct Unpaced {
    void add(std::size_t) {}
    void pace() {}
};

// body(begin, end, member) does the items [begin, end) and returns its units
// of work, which go to pacer.add(); member 0 calls pacer.pace() after each
// of its blocks.
template <typename Pacer, typename Body>
void share_blocks(Crew& crew, std::size_t count, std::size_t block_size, Pacer& pacer, Body&& body) {
    std::atomic<std::size_t> next_block{0};
    const std::size_t blocks = count == 0 ? 0 : (count - 1) / block_size + 1;
    auto task = [&](unsigned member) {
        while (!crew.stopping()) {
            const std::size_t block = next_block.fetch_add(1, std::memory_order_relaxed);
            if (block >= blocks) return;
            crew.jitter(member).maybe_pause();
            const std::size_t begin = block * block_size;
            pacer.add(body(begin, std::min(count, begin + block_size), member));
            if (member == 0) pacer.pace();
        }
    };
    crew.run(task);
}

// Nodes in blocks of about block_size units, a node and each of its entries
// one unit each: block k holds the nodes u with offsets[u] + u in
// [k * block_size, (k + 1) * block_size).
class NodeBlocks {
public:
    NodeBlocks(const std::vector<std::uint64_t>& offsets, std::size_t block_size)
        : offsets_(offsets), block_size_(block_size) {}

    std::size_t node_count() const { return offsets_.size() - 1; }
    std::size_t units() const { return offsets_.back() + node_count(); }
    std::size_t count() const { return units() == 0 ? 0 : (units() - 1) / block_size_ + 1; }
    std::size_t block_size() const { return block_size_; }

    // The first node of the block that starts at this unit.
    std::size_t first_node_at(std::size_t unit) const {
        // The smallest u with offsets[u] + u >= unit, by halving.
        std::size_t low = 0;
        std::size_t high = node_count();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (offsets_[mid] + mid < unit)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

private:
    const std::vector<std::uint64_t>& offsets_;
    std::size_t block_size_;
};

// Work in fixed parts, part p on member p (members beyond the parts idle):
// part p of [0, count) is [count * p / parts, count * (p + 1) / parts), done
// in blocks, member 0 pacing between its blocks. body(part, begin, end).
template <typename Body>
void share_parts(Crew& crew, unsigned parts, std::size_t count, std::size_t block_size, BuildPacer& pacer,
                 Body&& body) {
    auto task = [&](unsigned member) {
        if (member >= parts) return;
        const std::size_t first = count / parts * member + count % parts * member / parts;
        const std::size_t end = count / parts * (member + 1) + count % parts * (member + 1) / parts;
        for (std::size_t begin = first; begin < end && !crew.stopping(); begin += block_size) {
            crew.jitter(member).maybe_pause();
            const std::size_t block_end = std::min(end, begin + block_size);
            body(member, begin, block_end);
            pacer.add(block_end - begin);
            if (member == 0) pacer.pace();
        }
    };
    crew.run(task);
}

// body(begin, end) for every block, in order, on the calling thread alone.
template <typename Body>
void on_caller_in_blocks(std::size_t count, std::size_t block_size, BuildPacer& pacer, Body&& body) {
    for (std::size_t begin = 0; begin < count; begin += block_size) {
        const std::size_t end = std::min(count, begin + block_size);
        body(begin, end);
        pacer.add(end - begin);
        pacer.pace();
    }
}

// body(first_node, end_node, member) for every block of nodes; returns units.
template <typename Pacer, typename Body>
void share_node_blocks(Crew& crew, const NodeBlocks& blocks, Pacer& pacer, Body&& body) {
    share_blocks(crew, blocks.count(), 1, pacer, [&](std::size_t block, std::size_t, unsigned member) {
        const std::size_t first = blocks.first_node_at(block * blocks.block_size());
        const std::size_t end = blocks.first_node_at((block + 1) * blocks.block_size());
        return body(first, end, member);
    });
}

}  // namespace zyrt
