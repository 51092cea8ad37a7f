#pragma once

// IdChunks: a growing sequence of 32-bit ids kept in fixed-size chunks, so that
// growing never copies and the ids can be moved into their final array chunk
// by chunk, each chunk freed once moved.
//
// Invariants: every chunk but the last is full; the last holds
// size_ - (chunks_.size() - 1) * chunk_ids ids (between 1 and chunk_ids), or
// there are no chunks and size_ is 0.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zyrt::io {

class IdChunks {
public:
    static constexpr std::size_t chunk_ids = std::size_t{1} << 16;

    void push_back(std::uint32_t id) {
        if (fill_ == chunk_ids || chunks_.empty()) {
            chunks_.emplace_back(new std::uint32_t[chunk_ids]);
            fill_ = 0;
        }
        chunks_.back()[fill_++] = id;
        ++size_;
    }

    std::size_t size() const { return size_; }

    // Writes translate(id) for every id, in order, to out, freeing the chunks
    // as it goes; the sequence is empty afterwards.
    template <typename Translate>
    void move_to(std::int32_t* out, Translate&& translate) {
        std::size_t left = size_;
        for (auto& chunk : chunks_) {
            const std::size_t count = left < chunk_ids ? left : chunk_ids;
            for (std::size_t i = 0; i < count; ++i) out[i] = translate(chunk[i]);
            out += count;
            left -= count;
            chunk.reset();
        }
        chunks_.clear();
        size_ = 0;
        fill_ = 0;
    }

private:
    std::vector<std::unique_ptr<std::uint32_t[]>> chunks_;
    std::size_t fill_ = 0;  // ids in the last chunk
    std::size_t size_ = 0;
};

}  // namespace zyrt::io
