// The result map's walk order, from the growth sequence alone.

#include "result_walk_order.hpp"

#include <algorithm>
#include <cstddef>

#include "int_hash_map.hpp"

namespace zyrt {

std::vector<DisplacedKey> displaced_keys(NodeId n) {
    std::vector<DisplacedKey> displaced;
    const auto count = static_cast<std::uint64_t>(n);
    std::uint64_t buckets = 0;
    std::uint64_t size = 0;  // key `size` is the next one inserted
    while (size < count) {
        if (buckets == 0) {
            buckets = 2;
            size = 1;
        } else if (size < buckets) {
            // size + 1 <= buckets, so neither float(size + 1) exceeds
            // float(buckets) nor is the key's bucket taken.
            size = std::min(count, buckets);
        } else {
            // The map's own growth test, as it makes it.
            if (static_cast<float>(size + 1) > static_cast<float>(buckets) * 1.0f)
                buckets = smallest_prime_at_least(2 * buckets + 1);
            else
                displaced.push_back({static_cast<NodeId>(size), static_cast<NodeId>(size - buckets)});
            ++size;
        }
    }
    return displaced;
}

std::vector<NodeId> ascending_fill_walk_order(NodeId n) {
    const std::vector<DisplacedKey> displaced = displaced_keys(n);
    // Displaced keys are walked beside their partners (small keys), so the
    // descending walk passes over them; they arrive in ascending order.
    std::vector<NodeId> passed_over;
    NodeId largest_partner = -1;
    for (const DisplacedKey& d : displaced) {
        passed_over.push_back(d.key);
        largest_partner = std::max(largest_partner, d.partner);
    }
    std::vector<NodeId> order;
    order.reserve(static_cast<std::size_t>(n));
    for (NodeId key = n - 1; key >= 0; --key) {
        if (!passed_over.empty() && passed_over.back() == key) {
            passed_over.pop_back();
            continue;
        }
        if (key <= largest_partner)
            for (const DisplacedKey& d : displaced)
                if (d.partner == key) order.push_back(d.key);
        order.push_back(key);
    }
    return order;
}

}  // namespace zyrt
