// The renderer's byte ring as plain logic: what comes out against a plain queue, where
// spans split at the end, full against empty, refusals and zero-length spans.
#include <Internal/ByteRing.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace {

using Velnar::Audio::Internal::ByteRing;
using Bytes = std::vector<uint8_t>;
using Parts = std::vector<std::pair<uint32_t, uint32_t>>;  // (done, count) of each part

// Bytes that don't repeat with a short period, so a part copied to the wrong place shows.
class ByteMaker {
public:
    Bytes Next(uint32_t n) {
        Bytes out(n);
        for (auto& b : out) {
            state_ = state_ * 1103515245u + 12345u;
            b = static_cast<uint8_t>(state_ >> 16);
        }
        return out;
    }

private:
    uint32_t state_ = 7;
};

// Writes and reads the ring's capacity to move both offsets to `offset`.
void MoveTo(ByteRing& ring, uint32_t offset) {
    Bytes scratch(offset);
    ASSERT_TRUE(ring.Write(scratch.data(), offset));
    ASSERT_TRUE(ring.Read(scratch.data(), offset));
}

// A pattern of steps, repeated: +n writes n bytes, -n reads n. Each step is checked
// against a plain queue: refused exactly when the queue says it can't be done, the same
// bytes out, the same counts after it.
TEST(ByteRing, ReadsBackWhatWasWrittenInOrder) {
    struct Case {
        const char* name;
        uint32_t capacity;
        std::vector<int32_t> pattern;
        int rounds;
        bool refuses;  // some step is refused on the way
    } cases[] = {
        {"writes and reads of 3 straddle the end of 10", 10, {3, -3}, 20, false},
        {"reads of 4 after writes of 3: some refused for want of bytes", 10, {3, -4}, 20, true},
        {"writes of 4, reads of 3: the ring fills and refuses", 10, {4, -3}, 20, true},
        {"the whole capacity in and out", 8, {8, -8}, 4, false},
        {"a byte at a time", 5, {1, -1}, 12, false},
        {"two writes, then one read of both across the end", 7, {3, 2, -5}, 10, false},
        {"11025 Hz renderer: 183-frame writes and blocks in a ring of 1837 frames", 7348, {732, -732}, 30, false},
        {"22050 Hz renderer: 801-frame writes, 367-frame blocks in 14700 bytes", 14700, {3204, -1468, -1468}, 60, true},
        {"six float channels: 24-byte frames, 801-frame writes, 800-frame blocks", 192000, {19224, -19200}, 30, false},
    };
    for (const Case& c : cases) {
        ByteRing ring(c.capacity);
        std::deque<uint8_t> model;
        ByteMaker maker;
        int refused = 0;
        for (int round = 0; round < c.rounds; ++round)
            for (size_t i = 0; i < c.pattern.size(); ++i) {
                const std::string where =
                    std::string(c.name) + ", round " + std::to_string(round) + ", step " + std::to_string(i);
                const int32_t step = c.pattern[i];
                if (step > 0) {
                    const Bytes in = maker.Next(uint32_t(step));
                    const bool fits = model.size() + in.size() <= c.capacity;
                    ASSERT_EQ(ring.Write(in.data(), uint32_t(in.size())), fits) << where;
                    if (fits) model.insert(model.end(), in.begin(), in.end());
                    refused += !fits;
                } else {
                    const size_t n = size_t(-step);
                    const bool held = n <= model.size();
                    Bytes out(n, 0xEE);
                    ASSERT_EQ(ring.Read(out.data(), uint32_t(n)), held) << where;
                    if (held) {
                        const Bytes expected(model.begin(), model.begin() + std::ptrdiff_t(n));
                        model.erase(model.begin(), model.begin() + std::ptrdiff_t(n));
                        ASSERT_TRUE(out == expected) << where;
                    } else {
                        ASSERT_TRUE(out == Bytes(n, 0xEE)) << where << ": a refused read wrote";
                    }
                    refused += !held;
                }
                ASSERT_EQ(ring.Size(), model.size()) << where;
                ASSERT_EQ(ring.Free(), c.capacity - model.size()) << where;
                ASSERT_EQ(ring.Empty(), model.empty()) << where;
                ASSERT_EQ(ring.Full(), model.size() == c.capacity) << where;
            }
        EXPECT_EQ(ring.Capacity(), c.capacity) << c.name;
        EXPECT_EQ(refused > 0, c.refuses) << c.name;
    }
}

// The read and write offsets meet both when the ring is empty and when it is full; the
// count held tells which.
TEST(ByteRing, FullAndEmptyAreToldApartWhereTheOffsetsMeet) {
    ByteRing ring(8);
    MoveTo(ring, 5);
    EXPECT_TRUE(ring.Empty());
    EXPECT_FALSE(ring.Full());
    EXPECT_EQ(ring.Free(), 8u);
    uint8_t byte = 0;
    EXPECT_FALSE(ring.Read(&byte, 1)) << "an empty ring gave a byte";

    ByteMaker maker;
    const Bytes in = maker.Next(8);
    ASSERT_TRUE(ring.Write(in.data(), 8)) << "the whole capacity, across the end";
    EXPECT_TRUE(ring.Full());
    EXPECT_FALSE(ring.Empty());
    EXPECT_EQ(ring.Size(), 8u);
    EXPECT_EQ(ring.Free(), 0u);
    EXPECT_FALSE(ring.Write(&byte, 1)) << "a full ring took a byte";

    Bytes out(8);
    ASSERT_TRUE(ring.Read(out.data(), 8));
    EXPECT_TRUE(out == in);
    EXPECT_TRUE(ring.Empty());
    EXPECT_FALSE(ring.Full());
}

// A span that ends exactly at the end is one part and leaves the next span at the start;
// one that crosses it is two, the second from the ring's first byte. Reads hand out the
// same parts as the writes that filled them.
TEST(ByteRing, SpansAreOnePartOrTwoAtTheEnd) {
    struct Case {
        const char* name;
        uint32_t capacity, offset, n;
        Parts parts;
    } cases[] = {
        {"inside", 10, 2, 5, {{0, 5}}},
        {"ending exactly at the end", 10, 4, 6, {{0, 6}}},
        {"across the end", 10, 7, 6, {{0, 3}, {3, 3}}},
        {"from the last byte", 10, 9, 4, {{0, 1}, {1, 3}}},
        {"the whole ring from the start", 10, 0, 10, {{0, 10}}},
        {"the whole ring from the middle", 10, 6, 10, {{0, 4}, {4, 6}}},
        {"frames of 24 bytes, the end between two", 7344, 7320, 48, {{0, 24}, {24, 24}}},
        {"nothing", 10, 7, 0, {}},
    };
    for (const Case& c : cases) {
        ByteRing ring(c.capacity);
        MoveTo(ring, c.offset);
        Parts written;
        std::vector<uint8_t*> at;
        ASSERT_TRUE(ring.WriteWith(c.n, [&](uint8_t* to, uint32_t done, uint32_t count) {
            written.emplace_back(done, count);
            at.push_back(to);
            for (uint32_t i = 0; i < count; ++i) to[i] = uint8_t(done + i);
        })) << c.name;
        EXPECT_EQ(written, c.parts) << c.name;
        if (at.size() == 2) {
            EXPECT_EQ(at[1] + c.capacity, at[0] + written[0].second) << c.name << ": the second part is not the start";
        }

        Parts read;
        std::vector<const uint8_t*> from;
        Bytes out(c.n);
        ASSERT_TRUE(ring.ReadWith(c.n, [&](const uint8_t* part, uint32_t done, uint32_t count) {
            read.emplace_back(done, count);
            from.push_back(part);
            std::memcpy(out.data() + done, part, count);
        })) << c.name;
        EXPECT_EQ(read, c.parts) << c.name;
        EXPECT_EQ(from, std::vector<const uint8_t*>(at.begin(), at.end())) << c.name;
        for (uint32_t i = 0; i < c.n; ++i) ASSERT_EQ(out[i], uint8_t(i)) << c.name << ", byte " << i;

        ByteMaker maker;
        const Bytes next = maker.Next(3);
        ASSERT_TRUE(ring.Write(next.data(), 3)) << c.name;
        Bytes back(3);
        ASSERT_TRUE(ring.Read(back.data(), 3)) << c.name;
        EXPECT_TRUE(back == next) << c.name << ": the span after";
    }
}

// Too large a span is refused whole: nothing written, nothing read, nothing called.
TEST(ByteRing, SpansThatDoNotFitAreRefusedWhole) {
    ByteRing ring(8);
    MoveTo(ring, 6);
    ByteMaker maker;
    const Bytes held = maker.Next(3);
    ASSERT_TRUE(ring.Write(held.data(), 3));

    const Bytes more = maker.Next(6);
    EXPECT_FALSE(ring.Write(more.data(), 6)) << "five free";
    int calls = 0;
    EXPECT_FALSE(ring.WriteWith(6, [&](uint8_t*, uint32_t, uint32_t) { ++calls; }));
    EXPECT_FALSE(ring.WriteWith(UINT32_MAX, [&](uint8_t*, uint32_t, uint32_t) { ++calls; }));
    Bytes out(4, 0xEE);
    EXPECT_FALSE(ring.Read(out.data(), 4)) << "three held";
    EXPECT_FALSE(ring.ReadWith(UINT32_MAX, [&](const uint8_t*, uint32_t, uint32_t) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(out == Bytes(4, 0xEE));
    EXPECT_EQ(ring.Size(), 3u);

    const Bytes fits = maker.Next(5);
    ASSERT_TRUE(ring.Write(fits.data(), 5)) << "exactly the free space";
    Bytes all(8);
    ASSERT_TRUE(ring.Read(all.data(), 8));
    Bytes expected = held;
    expected.insert(expected.end(), fits.begin(), fits.end());
    EXPECT_TRUE(all == expected);
}

// Zero-length spans succeed in every state, touch no memory (null is fine) and call
// nothing; the bytes held stay as they were.
TEST(ByteRing, ZeroLengthSpansChangeNothing) {
    struct Case {
        const char* name;
        uint32_t capacity, held;
    } cases[] = {
        {"no capacity", 0, 0},
        {"empty", 8, 0},
        {"partly filled", 8, 5},
        {"full", 8, 8},
    };
    for (const Case& c : cases) {
        ByteRing ring(c.capacity);
        if (c.capacity) MoveTo(ring, 3);
        ByteMaker maker;
        const Bytes held = maker.Next(c.held);
        ASSERT_TRUE(ring.Write(held.data(), c.held)) << c.name;
        int calls = 0;
        EXPECT_TRUE(ring.Write(nullptr, 0)) << c.name;
        EXPECT_TRUE(ring.Read(nullptr, 0)) << c.name;
        EXPECT_TRUE(ring.WriteWith(0, [&](uint8_t*, uint32_t, uint32_t) { ++calls; })) << c.name;
        EXPECT_TRUE(ring.ReadWith(0, [&](const uint8_t*, uint32_t, uint32_t) { ++calls; })) << c.name;
        EXPECT_EQ(calls, 0) << c.name;
        EXPECT_EQ(ring.Size(), c.held) << c.name;
        Bytes out(c.held);
        ASSERT_TRUE(ring.Read(out.data(), c.held)) << c.name;
        EXPECT_TRUE(out == held) << c.name;
    }
    ByteRing none;
    uint8_t byte = 0;
    EXPECT_FALSE(none.Write(&byte, 1)) << "a ring of no capacity took a byte";
    EXPECT_TRUE(none.Empty() && none.Full());
}

}  // namespace
