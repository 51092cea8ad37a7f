#pragma once

// IdBuffer: a growing array of 32-bit ids, in memory from malloc grown with
// realloc (which moves a large block by remapping its pages rather than
// copying them), so that it can be handed over whole as the final array.
//
// Invariants: size_ <= capacity_; data_ holds capacity_ ids (nullptr when
// capacity_ is 0), of which the first size_ are set.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace zyrt::io {

class IdBuffer {
public:
    IdBuffer() = default;
    IdBuffer(IdBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    IdBuffer& operator=(IdBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    IdBuffer(const IdBuffer&) = delete;
    IdBuffer& operator=(const IdBuffer&) = delete;
    ~IdBuffer() { std::free(data_); }

    void push_back(std::uint32_t id) {
        if (size_ == capacity_) grow();
        data_[size_++] = id;
    }

    std::size_t size() const { return size_; }
    const std::uint32_t* data() const { return data_; }

    // The ids, for the caller to free with std::free; the buffer is empty after.
    std::uint32_t* release() {
        if (data_ == nullptr) grow();  // a valid pointer even for no ids
        size_ = capacity_ = 0;
        return std::exchange(data_, nullptr);
    }

private:
    void grow() {
        const std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_ * 2;
        void* const data = std::realloc(data_, capacity * sizeof(std::uint32_t));
        if (data == nullptr) throw std::bad_alloc();
        data_ = static_cast<std::uint32_t*>(data);
        capacity_ = capacity;
    }

    std::uint32_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace zyrt::io
