// The fallbacks of platform.hpp that run on Linux too give what Linux's own
// facilities give; ctest runs these tests once more with every fallback
// forced (ZYRT_PORTABLE_FALLBACKS=all).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "memory_budget.hpp"
#include "platform.hpp"

namespace {

// A "Name:   123 kB" line of /proc/meminfo, in bytes.
std::uint64_t meminfo_bytes(const std::string& name) {
    // The file is opened anew on each call, so each check compares the platform code with what the
    // kernel reports at that moment.
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        // rfind from position 0 matches only at the start of a line, and the appended colon keeps
        // a name from matching a longer one that shares its prefix.
        if (line.rfind(name + ":", 0) != 0) continue;
        std::istringstream fields(line.substr(name.size() + 1));
        std::uint64_t kib = 0;
        fields >> kib;
        // The shift multiplies the kB figure by 1024: "MemTotal:  16384 kB" gives 16777216 bytes.
        return kib << 10;
    }
    // A missing name fails the test but lets it go on, and 0 is returned so the caller's
    // comparison fails as well.
    ADD_FAILURE() << name << " is not in /proc/meminfo";
    return 0;
}

TEST(PortableFallbacks, PhysicalMemoryIsWhatProcTells) {
    EXPECT_EQ(zyrt::platform::physical_memory(), meminfo_bytes("MemTotal"));
}

// Without procfs, the cgroup stays unknown, and physical_and_swap is MemTotal alone, with no swap
// added. The two resource limits must equal those read the usual way.
TEST(PortableFallbacks, MemoryLimitsWithoutProcKeepTheResourceLimitsAndKnowNothingHeld) {
    const zyrt::MemoryLimits from_proc = zyrt::current_memory_limits();
    const zyrt::MemoryLimits without = zyrt::memory_limits_without_proc();
    EXPECT_EQ(without.physical_and_swap, meminfo_bytes("MemTotal"));
    EXPECT_FALSE(without.cgroup.has_value());
    EXPECT_EQ(without.address_space, from_proc.address_space);
    EXPECT_EQ(without.data, from_proc.data);
    // The three usage figures are added so that one expectation checks that none is known.
    EXPECT_EQ(without.resident + without.address_space_used + without.data_used, 0u);
}

TEST(PortableFallbacks, TheEnvironmentChoosesHowMemoryLimitsAreRead) {
    const char* setting = std::getenv("ZYRT_PORTABLE_FALLBACKS");
    // An unset variable counts as empty, so no fallback is forced.
    const std::string forced = setting ? setting : "";
    // fallback_forced("procfs") must be true exactly when the setting contains "all" or "procfs"
    // anywhere in it.
    EXPECT_EQ(zyrt::platform::fallback_forced("procfs"),
              forced.find("all") != std::string::npos || forced.find("procfs") != std::string::npos);
    const zyrt::MemoryLimits current = zyrt::current_memory_limits();
    // With procfs forced, swap is left out and no address space is known used. Read from procfs,
    // the total adds SwapTotal and the running test must show some address space in use.
    if (zyrt::platform::fallback_forced("procfs")) {
        EXPECT_EQ(current.physical_and_swap, meminfo_bytes("MemTotal"));
        EXPECT_EQ(current.address_space_used, 0u);
    } else {
        EXPECT_EQ(current.physical_and_swap, meminfo_bytes("MemTotal") + meminfo_bytes("SwapTotal"));
        EXPECT_GT(current.address_space_used, 0u);
    }
}

}  // namespace
