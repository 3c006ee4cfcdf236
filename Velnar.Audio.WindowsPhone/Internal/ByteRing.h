#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Velnar::Audio::Internal {

// A ring of bytes of a fixed capacity: bytes are read back once each, in the order they
// were written. The count held tells full from empty, so the whole capacity is usable.
// No lock: one thread at a time.
//
// The ...With forms hand out the ring's own memory, one contiguous part at a time (two
// when the span wraps at the end): part(bytes, done, count), done being the bytes of the
// span before this part. A span that doesn't fit is refused whole: false, nothing called.
class ByteRing {
public:
    ByteRing() = default;
    explicit ByteRing(uint32_t capacity) : bytes_(capacity, 0) {}

    uint32_t Capacity() const noexcept { return static_cast<uint32_t>(bytes_.size()); }
    uint32_t Size() const noexcept { return size_; }
    uint32_t Free() const noexcept { return Capacity() - size_; }
    bool Empty() const noexcept { return size_ == 0; }
    bool Full() const noexcept { return size_ == Capacity(); }

    bool Write(const uint8_t* from, uint32_t n);
    bool Read(uint8_t* to, uint32_t n);

    // fill(uint8_t* to, uint32_t done, uint32_t count) writes the bytes of each part.
    template <class Fill>
    bool WriteWith(uint32_t n, Fill&& fill) {
        if (n > Free()) return false;
        Split(write_, n, fill);
        write_ = Advance(write_, n);
        size_ += n;
        return true;
    }

    // drain(const uint8_t* from, uint32_t done, uint32_t count) takes the bytes of each part.
    template <class Drain>
    bool ReadWith(uint32_t n, Drain&& drain) {
        if (n > size_) return false;
        Split(read_, n, [&](uint8_t* part, uint32_t done, uint32_t count) {
            drain(static_cast<const uint8_t*>(part), done, count);
        });
        read_ = Advance(read_, n);
        size_ -= n;
        return true;
    }

private:
    // The n bytes from offset at, as their part before the end and the part from the start.
    template <class Part>
    void Split(uint32_t at, uint32_t n, Part&& part) {
        const uint32_t first = std::min(n, Capacity() - at);
        if (first) part(bytes_.data() + at, 0u, first);
        if (n > first) part(bytes_.data(), first, n - first);
    }

    // position + n, wrapped; n is at most the capacity, so nothing overflows.
    uint32_t Advance(uint32_t position, uint32_t n) const noexcept {
        const uint32_t toEnd = Capacity() - position;
        return n < toEnd ? position + n : n - toEnd;
    }

    std::vector<uint8_t> bytes_;
    uint32_t read_ = 0;   // offset of the oldest byte held
    uint32_t write_ = 0;  // offset the next byte goes to
    uint32_t size_ = 0;   // bytes held
};

}  // namespace Velnar::Audio::Internal
