#pragma once

// Arrays in memory from malloc, which a reader's result hands over whole (to
// numpy, which frees them) rather than copying them:
//
// - MallocArray<T>: an owned array of a fixed size, left unfilled on creation
//   (its writer fills all of it).
// - MallocBuffer<T>: a growing array, grown with realloc (which moves a large
//   block by remapping its pages rather than copying them), that becomes a
//   MallocArray or a raw pointer when it is done.
//
// Invariants of a MallocBuffer: size_ <= capacity_; data_ holds capacity_
// values (nullptr when capacity_ is 0), of which the first size_ are set.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace zyrt::io {

struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

template <typename T>
struct MallocArray {
    std::unique_ptr<T[], FreeMemory> data;
    std::size_t size = 0;

    static MallocArray of_size(std::size_t size) {
        void* const memory = std::malloc(size == 0 ? 1 : size * sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return {std::unique_ptr<T[], FreeMemory>(static_cast<T*>(memory)), size};
    }
};

template <typename T>
class MallocBuffer {
public:
    MallocBuffer() = default;
    MallocBuffer(MallocBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    MallocBuffer& operator=(MallocBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    MallocBuffer(const MallocBuffer&) = delete;
    MallocBuffer& operator=(const MallocBuffer&) = delete;
    ~MallocBuffer() { std::free(data_); }

    void push_back(T value) {
        if (size_ == capacity_) reserve(capacity_ < 4096 ? 4096 : capacity_ * 2);
        data_[size_++] = value;
    }

    std::size_t size() const { return size_; }
    const T* data() const { return data_; }
    T* data() { return data_; }

    // The values, for the caller to free with std::free; the buffer is empty after.
    T* release() {
        if (data_ == nullptr) reserve(1);  // a valid pointer even for no values
        size_ = capacity_ = 0;
        return std::exchange(data_, nullptr);
    }

    // The memory as an array of size values, of which the first min(size,
    // size()) are the buffer's and the rest are left for the caller to fill;
    // the buffer is empty after. Neither growing nor shrinking copies a large
    // buffer's values.
    MallocArray<T> take(std::size_t size) {
        reserve(size == 0 ? 1 : size, true);
        size_ = capacity_ = 0;
        return {std::unique_ptr<T[], FreeMemory>(std::exchange(data_, nullptr)), size};
    }

private:
    void reserve(std::size_t capacity, bool shrink = false) {
        if (capacity <= capacity_ && !shrink) return;
        void* const data = std::realloc(data_, capacity * sizeof(T));
        if (data == nullptr) throw std::bad_alloc();
        data_ = static_cast<T*>(data);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

using IdArray = MallocArray<std::int32_t>;
using IdBuffer = MallocBuffer<std::uint32_t>;
using WeightArray = MallocArray<double>;
using WeightBuffer = MallocBuffer<double>;

}  // namespace zyrt::io
