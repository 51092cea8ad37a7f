// A mapped file truncated while it is read: the readers go on (reading
// zeros past the new end), on any thread, and the guard says the file
// changed; a bus error outside any guard still ends the process.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "mapped_input_guard.hpp"

namespace zyrt::io {
namespace {

// A file of `pages` pages in a temporary folder, each byte 'a' + its page
// modulo 26, mapped for reading; removed and unmapped at the end.
class MappedFile {
public:
    explicit MappedFile(std::size_t pages) : size_(pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        char path[] = "/tmp/zyrt-mapped-XXXXXX";
        descriptor_ = mkstemp(path);
        EXPECT_GE(descriptor_, 0);
        unlink(path);
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        for (std::size_t p = 0; p < pages; ++p) {
            const std::string bytes(page, static_cast<char>('a' + p % 26));
            EXPECT_EQ(write(descriptor_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        data_ = static_cast<const char*>(mmap(nullptr, size_, PROT_READ, MAP_SHARED, descriptor_, 0));
        EXPECT_NE(data_, MAP_FAILED);
    }
    ~MappedFile() {
        munmap(const_cast<char*>(data_), size_);
        close(descriptor_);
    }

    void truncate(std::size_t bytes) const { EXPECT_EQ(ftruncate(descriptor_, static_cast<off_t>(bytes)), 0); }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    int descriptor_ = -1;
    const char* data_ = nullptr;
};

constexpr int kWentOn = 42;

// The sum of data[begin, end), read byte by byte, so that every page is read.
unsigned long sum_of(const char* data, std::size_t begin, std::size_t end) {
    unsigned long sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += static_cast<unsigned char>(data[i]);
    return sum;
}

TEST(MappedInputGuard, ATruncatedFileReadsAsZerosAndIsReportedChanged) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const MappedFile file(8);
    const MappedFile other(2);
    const MappedInputGuard guard(file.data(), file.size());
    const MappedInputGuard untouched(other.data(), other.size());
    EXPECT_FALSE(guard.changed());
    EXPECT_EQ(sum_of(file.data(), 0, file.size()), page * ('a' + 'b' + 'c' + 'd' + 'e' + 'f' + 'g' + 'h'));
    EXPECT_FALSE(guard.changed());

    // Pages 0 to 3 stay (page 3 reads zeros past the file's end, as the last
    // page of any file does); 4 to 7 have nothing behind them.
    file.truncate(3 * page + 100);
    EXPECT_EQ(sum_of(file.data(), 0, file.size()), page * ('a' + 'b' + 'c') + 100 * 'd');
    EXPECT_TRUE(guard.changed());
    EXPECT_FALSE(untouched.changed());
    EXPECT_EQ(sum_of(other.data(), 0, other.size()), page * ('a' + 'b'));
}

TEST(MappedInputGuard, ReadersOnSeveralThreadsAllGoOn) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 64;
    const MappedFile file(kPages);
    const MappedInputGuard guard(file.data(), file.size());
    file.truncate(10 * page);
    std::vector<unsigned long> sums(8);
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < sums.size(); ++t)
        readers.emplace_back(
            [&, t] { sums[t] = sum_of(file.data(), t * kPages / 8 * page, (t + 1) * kPages / 8 * page); });
    for (std::thread& reader : readers) reader.join();
    unsigned long expected = 0;
    for (std::size_t p = 0; p < 10; ++p) expected += page * ('a' + p % 26);
    EXPECT_EQ(sums[0] + sums[1], expected);  // pages 0 to 15: the first ten are left
    for (std::size_t t = 2; t < sums.size(); ++t) EXPECT_EQ(sums[t], 0u);
    EXPECT_TRUE(guard.changed());
}

// Killed by SIGBUS, or ended by the handler that was there before ours
// (a sanitizer's report), but never going on to exit as if all was well.
bool ended_by_the_bus_error(int status) {
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGBUS;
    return WIFEXITED(status) && WEXITSTATUS(status) != kWentOn;
}

TEST(MappedInputGuardDeathTest, ABusErrorOutsideAnyGuardStillEndsTheProcess) {
    const MappedFile guarded(2);
    const MappedInputGuard guard(guarded.data(), guarded.size());  // the handler is in place
    EXPECT_EXIT(
        {
            const MappedFile file(4);
            file.truncate(0);
            std::exit(kWentOn + static_cast<int>(sum_of(file.data(), 0, file.size()) % 2));
        },
        ended_by_the_bus_error, "");
}

}  // namespace
}  // namespace zyrt::io
