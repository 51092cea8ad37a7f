// The memory a model needs, counted before it is built, and the room a
// process has, from the limits on it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "memory_budget.hpp"
#include "zyrt_core.hpp"

namespace {

using zyrt::MemoryLimits;
using zyrt::room_within;

// This is one gibibyte, 2^30 bytes.
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// The cases are an empty graph, nodes without edges, a repeated edge with a self-loop, and a cycle
// with a self-loop on 300 nodes. model_bytes_needed sees only the node and edge counts, yet it
// must equal what the built model reports for each case.
TEST(MemoryBudget, TheNeedOfAModelIsWhatTheBuiltModelHolds) {
    // The need must never exceed what a model takes (or models that fit
    // would be refused), and counts all of it.
    const std::vector<std::pair<zyrt::NodeId, std::vector<zyrt::Edge>>> graphs = {
        {0, {}},
        {5, {}},
        {4, {{0, 1}, {1, 2}, {0, 1}, {2, 2}}},
        {300, {{0, 299}, {7, 7}, {1, 2}, {2, 3}, {3, 1}}},
    };
    for (const auto& [n, edges] : graphs) {
        const zyrt::ZYRT_Core model(n, edges);
        EXPECT_EQ(zyrt::model_bytes_needed(static_cast<std::uint64_t>(n), edges.size()), model.model_bytes()) << n;
    }
}

TEST(MemoryBudget, TheRoomIsTheLeastOfTheLimitsLessWhatIsHeld) {
    MemoryLimits limits;
    limits.physical_and_swap = 24 * kGiB;
    limits.resident = 1 * kGiB;
    limits.address_space_used = 3 * kGiB;
    limits.data_used = 2 * kGiB;
    // The room is each limit less the use it counts against, with the least taken. Physical memory
    // and swap give 24 − 1 resident = 23 GiB.
    EXPECT_EQ(room_within(limits).bytes, 23 * kGiB);
    EXPECT_STREQ(room_within(limits).bound, "physical memory and swap");

    struct Case {
        std::optional<std::uint64_t> cgroup, address_space, data;
        std::uint64_t room;
        const char* bound;
    };
    // The cgroup limit counts against resident use (8 − 1 = 7), RLIMIT_AS against address space
    // used (8 − 3 = 5) and RLIMIT_DATA against data used (8 − 2 = 6). The mixed case takes the
    // least of 7, 5 and 28. With every limit at 64 GiB, physical memory's 23 GiB is least. An
    // address-space limit of 2 GiB below the 3 GiB in use gives 0.
    const Case cases[] = {
        {8 * kGiB, std::nullopt, std::nullopt, 7 * kGiB, "the memory cgroup's limit"},
        {std::nullopt, 8 * kGiB, std::nullopt, 5 * kGiB, "the address-space limit, RLIMIT_AS"},
        {std::nullopt, std::nullopt, 8 * kGiB, 6 * kGiB, "the data limit, RLIMIT_DATA"},
        {8 * kGiB, 8 * kGiB, 30 * kGiB, 5 * kGiB, "the address-space limit, RLIMIT_AS"},
        {64 * kGiB, 64 * kGiB, 64 * kGiB, 23 * kGiB, "physical memory and swap"},
        {std::nullopt, 2 * kGiB, std::nullopt, 0, "the address-space limit, RLIMIT_AS"},  // past it already
    };
    for (const Case& c : cases) {
        // The copy keeps physical memory, swap and the three use figures, and only the optional
        // limits are replaced.
        MemoryLimits limited = limits;
        limited.cgroup = c.cgroup;
        limited.address_space = c.address_space;
        limited.data = c.data;
        EXPECT_EQ(room_within(limited).bytes, c.room) << c.bound;
        EXPECT_STREQ(room_within(limited).bound, c.bound);
    }
}

// A cgroup's folder in a temporary folder, holding the given files.
class CgroupFolder {
public:
    explicit CgroupFolder(const std::vector<std::pair<std::string, std::string>>& files) {
        char path[] = "/tmp/zyrt-cgroup-XXXXXX";
        EXPECT_NE(mkdtemp(path), nullptr);
        path_ = path;
        // Each file gets its text followed by a newline, as the kernel's files end.
        for (const auto& [name, text] : files) std::ofstream(path_ + "/" + name) << text << "\n";
        names_ = files;
    }
    // Only the files that were written are removed, then the folder itself.
    ~CgroupFolder() {
        for (const auto& file : names_) std::remove((path_ + "/" + file.first).c_str());
        rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<std::pair<std::string, std::string>> names_;
};

TEST(MemoryBudget, CgroupLimitsWithTheirSwap) {
    // Swap is passed in, not read, and it is added wherever the folder sets a memory limit without
    // capping swap.
    constexpr std::uint64_t swap = 4 * kGiB;
    struct Case {
        bool version_2;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::uint64_t> limit;
    };
    // For version 2, "max" means no limit, memory.swap.max of 0 leaves only the memory limit, and
    // a missing swap file counts as unlimited swap. For version 1, 9223372036854771712 is read as
    // no limit, and memory.memsw.limit_in_bytes, when below that value, caps memory and swap
    // together, giving 3 GiB here. An empty folder gives no limit.
    const Case cases[] = {
        {true, {{"memory.max", "max"}, {"memory.swap.max", "max"}}, std::nullopt},
        {true, {{"memory.max", "1073741824"}, {"memory.swap.max", "0"}}, kGiB},
        {true, {{"memory.max", "1073741824"}, {"memory.swap.max", "max"}}, kGiB + swap},
        {true, {{"memory.max", "1073741824"}}, kGiB + swap},  // no swap accounting
        {false, {{"memory.limit_in_bytes", "9223372036854771712"}}, std::nullopt},
        {false, {{"memory.limit_in_bytes", "2147483648"}}, 2 * kGiB + swap},
        {false,
         {{"memory.limit_in_bytes", "2147483648"}, {"memory.memsw.limit_in_bytes", "9223372036854771712"}},
         2 * kGiB + swap},
        {false, {{"memory.limit_in_bytes", "2147483648"}, {"memory.memsw.limit_in_bytes", "3221225472"}}, 3 * kGiB},
        {false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const CgroupFolder folder(c.files);
        // The first file's text names the failing case.
        EXPECT_EQ(zyrt::cgroup_limit_in(folder.path(), c.version_2, swap), c.limit)
            << (c.files.empty() ? "no files" : c.files[0].second);
    }
}

TEST(MemoryBudget, ThisProcessHasLimitsAndHoldsMemory) {
    const MemoryLimits limits = zyrt::current_memory_limits();
    // These are figures for the running process, so only loose bounds can be checked: more than 64
    // MiB of memory and swap, and some memory resident.
    EXPECT_GT(limits.physical_and_swap, 64u << 20);
    EXPECT_GT(limits.resident, 0u);
    EXPECT_GE(limits.address_space_used, limits.resident);
}

TEST(MemoryBudget, AModelThatCannotFitIsRefusedWithBothFigures) {
    try {
        // 2^40 nodes and no edges need 16.0 TiB, which is 16 bytes per node, far beyond any
        // machine this runs on.
        zyrt::check_memory_for_model(std::uint64_t{1} << 40, 0);
        FAIL() << "a model of 2^40 nodes was let through";
    } catch (const zyrt::NotEnoughMemory& refusal) {
        const std::string message = refusal.what();
        // rfind with position 0 finds the text only at the start, so this checks that the message
        // begins with it. The room that follows varies by machine.
        EXPECT_EQ(message.rfind("the graph model of 1099511627776 nodes and 0 edges needs at least 16.0 TiB, but "
                                "this process can have ",
                                0),
                  0u)
            << message;
        // NotEnoughMemory is a std::bad_alloc, and its what() gives the same message through the
        // base class.
        const std::bad_alloc& as_bad_alloc = refusal;  // what pybind11 turns into MemoryError
        EXPECT_EQ(std::string(as_bad_alloc.what()), message);
    }
    EXPECT_NO_THROW(zyrt::check_memory_for_model(1000, 1000));
}

TEST(MemoryBudget, Figures) {
    // Below 1024, bytes are shown whole. Above that, binary units are shown with one decimal, so
    // 1536 is 1536 / 1024 = 1.5 KiB.
    EXPECT_EQ(zyrt::memory_figure(800), "800 bytes");
    EXPECT_EQ(zyrt::memory_figure(1536), "1.5 KiB");
    EXPECT_EQ(zyrt::memory_figure(512u << 20), "512.0 MiB");
    EXPECT_EQ(zyrt::memory_figure(std::uint64_t{32} << 30), "32.0 GiB");
}

}  // namespace
