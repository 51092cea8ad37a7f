/*
 * Works out how much more memory this process can have, and refuses large needs that would not
 * fit. The machine's memory and swap and the memory cgroups the process sits in are read from
 * /proc once and kept in a function-local static. Each call to current_memory_limits adds the
 * resource limits and the process's present usage from /proc/self/statm. room_within then picks
 * the tightest of these bounds, and check_memory_for compares a need with it, throwing
 * NotEnoughMemory with sizes written by memory_figure.
 */
#include "memory_budget.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform.hpp"

namespace zyrt {

namespace {

// 4 << 20 is 4,194,304 bytes; check_memory_for returns before reading any limit when a need is
// below it.
constexpr std::uint64_t kUnaskedBytes = std::uint64_t{4} << 20;

// A cgroup v1 limit this large stands for none (the kernel's "unlimited" is
// just below 2^63, rounded to pages).
constexpr std::uint64_t kNoCgroupLimit = std::uint64_t{1} << 62;

// Only the first field is read; a missing file or a non-number such as version 2's "max" gives
// nullopt.
std::optional<std::uint64_t> read_number(const std::string& path) {
    std::ifstream file(path);
    std::uint64_t value = 0;
    if (file >> value) return value;
    return std::nullopt;
}

// "Name:   123 kB" lines of /proc/meminfo.
std::uint64_t meminfo_bytes(const std::string& text, std::string_view name) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The name must be followed at once by a colon, so a line whose name only begins with the
        // wanted one is skipped.
        if (line.compare(0, name.size(), name) != 0 || line.size() <= name.size() || line[name.size()] != ':') continue;
        std::istringstream fields(line.substr(name.size() + 1));
        std::uint64_t kib = 0;
        fields >> kib;
        // kB are shifted into bytes, e.g. 16384 kB gives 16,777,216; an unreadable number gives 0,
        // as does a missing name below.
        return kib << 10;
    }
    return 0;
}

std::string read_all(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// nullopt stands for no limit, so when one side is absent the other is the least.
std::optional<std::uint64_t> least(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

// Empty fields between repeated separators are kept; callers skip them.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) parts.push_back(part);
    return parts;
}

// A mounted cgroup hierarchy: where it is mounted, and which cgroup of it
// is mounted there.
struct CgroupMount {
    std::string point;
    std::string root;
};

// The hierarchy of version 2 (controller "memory" is empty then) or the
// version 1 hierarchy holding the memory controller.
std::optional<CgroupMount> cgroup_mount(bool version_2) {
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        // id parent major:minor root point options [optional fields] - type source super-options
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        const std::vector<std::string> before = split(line.substr(0, dash), ' ');
        const std::vector<std::string> after = split(line.substr(dash + 3), ' ');
        // before[3] is the mounted cgroup's root and before[4] its mount point; shorter lines
        // cannot be read and are skipped.
        if (before.size() < 5 || after.size() < 3) continue;
        // Wrapping the super-options in commas makes ",memory," match only a whole option; the
        // first matching mount is returned.
        const bool memory_v1 = after[0] == "cgroup" && ("," + after[2] + ",").find(",memory,") != std::string::npos;
        if (version_2 ? after[0] == "cgroup2" : memory_v1) return CgroupMount{before[4], before[3]};
    }
    return std::nullopt;
}

// A cgroup whose memory limit applies to the process.
struct CgroupFolder {
    std::string path;
    bool version_2 = false;
};

// The process's cgroups and the cgroups above them (those that can be seen
// from here), in each hierarchy that limits memory.
std::vector<CgroupFolder> cgroup_folders() {
    std::vector<CgroupFolder> folders;
    std::ifstream membership("/proc/self/cgroup");
    std::string line;
    while (std::getline(membership, line)) {
        // id:controllers:path, and "0::path" for version 2
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        // Only "0::path" is version 2; every other line is version 1 and is kept only when its
        // controllers name memory.
        const bool version_2 = line.compare(0, first, "0") == 0 && controllers.empty();
        if (!version_2 && ("," + controllers + ",").find(",memory,") == std::string::npos) continue;
        const std::optional<CgroupMount> mount = cgroup_mount(version_2);
        if (!mount) continue;
        std::string path = line.substr(second + 1);
        // Strips the hierarchy root so the path is relative to the mount point, e.g. root "/a",
        // path "/a/b/c" gives the mount point, then point/b, then point/b/c: every level is
        // listed, since any of them may set a limit.
        if (path.compare(0, mount->root.size(), mount->root) == 0) path.erase(0, mount->root.size());
        std::string folder = mount->point;
        folders.push_back({folder, version_2});
        for (const std::string& part : split(path, '/')) {
            if (part.empty()) continue;
            folder += "/" + part;
            folders.push_back({folder, version_2});
        }
    }
    return folders;
}

// Physical memory, where /proc cannot tell it: what the system says, and
// when it cannot tell either, no bound at all.
std::uint64_t machine_memory() {
    // With the largest uint64 as the bound, room_under never lets this bound win over a real
    // limit.
    return platform::physical_memory().value_or(std::numeric_limits<std::uint64_t>::max());
}

void read_resource_limits(MemoryLimits& limits) {
    limits.address_space = platform::soft_limit(platform::MemoryLimit::address_space);
    limits.data = platform::soft_limit(platform::MemoryLimit::data);
}

// What does not change while the process runs, read once.
struct Machine {
    std::uint64_t physical_and_swap = 0;
    std::uint64_t swap = 0;
    std::vector<CgroupFolder> cgroups;
};

const Machine& machine() {
    static const Machine machine = [] {
        Machine read;
        const std::string meminfo = read_all("/proc/meminfo");
        read.swap = meminfo_bytes(meminfo, "SwapTotal");
        read.physical_and_swap = meminfo_bytes(meminfo, "MemTotal") + read.swap;
        // MemTotal missing or unreadable leaves 0 here.
        if (read.physical_and_swap == 0) read.physical_and_swap = machine_memory();  // no /proc/meminfo
        read.cgroups = cgroup_folders();
        return read;
    }();
    return machine;
}

// What the process maps and holds now, from /proc/self/statm (in pages:
// size resident shared text lib data dirty).
void read_usage(MemoryLimits& limits) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
    // If any of the first six fields cannot be read, all usage stays 0.
    if (!(statm >> size >> resident >> shared >> text >> lib >> data)) return;
    const std::uint64_t page = platform::page_size();
    limits.address_space_used = size * page;
    // Resident less shared pages, clamped at zero, e.g. 1000 resident and 300 shared with
    // 4096-byte pages give 2,867,200 bytes.
    limits.resident = (resident - std::min(resident, shared)) * page;
    limits.data_used = data * page;
}

// An exceeded limit gives 0 room rather than wrapping around.
std::uint64_t room_under(std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; }

}  // namespace

std::optional<std::uint64_t> cgroup_limit_in(const std::string& folder, bool version_2, std::uint64_t swap) {
    if (version_2) {
        const std::optional<std::uint64_t> memory = read_number(folder + "/memory.max");  // "max": none
        if (!memory) return std::nullopt;
        // At most the machine's swap is added; a missing or "max" memory.swap.max adds all of it,
        // e.g. memory.max 2 GiB, swap.max 1 GiB and 4 GiB of swap give 3 GiB.
        return *memory + std::min(swap, read_number(folder + "/memory.swap.max").value_or(swap));
    }
    const auto set = [](std::optional<std::uint64_t> limit) {
        return limit && *limit < kNoCgroupLimit ? limit : std::nullopt;
    };
    const std::optional<std::uint64_t> memory = set(read_number(folder + "/memory.limit_in_bytes"));
    const std::optional<std::uint64_t> with_swap = set(read_number(folder + "/memory.memsw.limit_in_bytes"));
    // Version 1: the memory limit plus the machine's swap, or the memory-and-swap limit when that
    // is smaller.
    return least(memory ? std::optional<std::uint64_t>(*memory + swap) : std::nullopt, with_swap);
}

MemoryLimits current_memory_limits() {
    if (platform::fallback_forced("procfs")) return memory_limits_without_proc();
    MemoryLimits limits;
    const Machine& known = machine();
    limits.physical_and_swap = known.physical_and_swap;
    for (const CgroupFolder& folder : known.cgroups)
        limits.cgroup = least(limits.cgroup, cgroup_limit_in(folder.path, folder.version_2, known.swap));
    read_resource_limits(limits);
    read_usage(limits);
    return limits;
}

MemoryLimits memory_limits_without_proc() {
    MemoryLimits limits;
    limits.physical_and_swap = machine_memory();
    read_resource_limits(limits);
    return limits;
}

MemoryRoom room_within(const MemoryLimits& limits) {
    // Each later limit replaces this only when strictly smaller, so on a tie the earlier bound
    // keeps the name.
    MemoryRoom room{room_under(limits.physical_and_swap, limits.resident), "physical memory and swap"};
    const auto consider = [&room](const std::optional<std::uint64_t>& limit, std::uint64_t used, const char* bound) {
        if (limit && room_under(*limit, used) < room.bytes) room = {room_under(*limit, used), bound};
    };
    consider(limits.cgroup, limits.resident, "the memory cgroup's limit");
    consider(limits.address_space, limits.address_space_used, "the address-space limit, RLIMIT_AS");
    consider(limits.data, limits.data_used, "the data limit, RLIMIT_DATA");
    return room;
}

std::uint64_t model_bytes_needed(std::uint64_t nodes, std::uint64_t edges) {
    // E.g. 1000 nodes and 5000 edges: 8,008 + 120,000 + 8,000 = 136,008 bytes.
    return 8 * (nodes + 1) + 2 * edges * (sizeof(std::int32_t) + sizeof(double)) + 8 * nodes;
}

void check_memory_for(const std::string& what, std::uint64_t bytes) {
    if (bytes < kUnaskedBytes) return;
    const MemoryRoom room = room_within(current_memory_limits());
    // A need equal to the room is let through.
    if (bytes > room.bytes)
        throw NotEnoughMemory(what + " needs at least " + memory_figure(bytes) + ", but this process can have " +
                              memory_figure(room.bytes) + " more (" + room.bound + ")");
}

void check_memory_for_model(std::uint64_t nodes, std::uint64_t edges) {
    check_memory_for("the graph model of " + std::to_string(nodes) + " nodes and " + std::to_string(edges) + " edges",
                     model_bytes_needed(nodes, edges));
}

std::string memory_figure(std::uint64_t bytes) {
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Divides until below 1024 or at TiB, e.g. 1536 bytes gives "1.5 KiB"; larger sizes stay in
    // TiB.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace zyrt
