// "Velnar.Audio.Internal.WhiteNoiseAudioSource": its format, its one buffer and what it
// writes into it.
#include "AudioTestSupport.h"

namespace audiotest {
namespace {

using Velnar::Engine::IVNAudioSource;
using Source = ComPtr<IVNAudioSource>;

Source NewSource() { return test::Activate<IVNAudioSource>(u"Velnar.Audio.Internal.WhiteNoiseAudioSource"); }

// The fields stand in the order blockAlign, bitsPerSample, while SetFormat takes bits per sample
// before block align. The row {1, 2, 48000, 4, 16} therefore means 4 bytes a frame and 16 bits a
// sample, and goes into the call as 1, 2, 48000, 16, 4.
struct Format {
    int32_t formatTag, channels, sampleRate, blockAlign, bitsPerSample;
    bool operator==(const Format&) const = default;
};

// The format starts zeroed and the checks are EXPECT, so a getter that fails is reported and the
// remaining ones are still read.
Format Read(const Source& s) {
    Format f{};
    EXPECT_EQ(s->get_FormatTag(&f.formatTag), S_OK);
    EXPECT_EQ(s->get_Channels(&f.channels), S_OK);
    EXPECT_EQ(s->get_SampleRate(&f.sampleRate), S_OK);
    EXPECT_EQ(s->get_BlockAlign(&f.blockAlign), S_OK);
    EXPECT_EQ(s->get_BitsPerSample(&f.bitsPerSample), S_OK);
    return f;
}

TEST(WhiteNoiseAudioSource, FillsItsBlocksForTheFormatSet) {
    struct Case {
        const char* name;
        std::optional<Format> set;  // none: as constructed
        // Equals the set format except in the 65538 row: 65538 is 65536 + 2, so its low 16 bits
        // read back as 2.
        Format reads;
        // The lengths are a sixtieth of a second at 4 bytes a frame for one or two channels: 48000
        // / 60 = 800 frames, 3200 bytes; 44100 / 60 = 735 frames, 2940 bytes. Six channels take 12
        // bytes a frame, 9600 in all.
        uint32_t length;  // of the buffer
        uint32_t frames;  // filled, each with the same value in every channel
    } cases[] = {
        {"as constructed", {}, {1, 2, 48000, 4, 16}, 3200, 800},
        {"44100 Hz stereo", Format{1, 2, 44100, 4, 16}, {1, 2, 44100, 4, 16}, 2940, 735},
        {"mono keeps a stereo-sized buffer, half filled", Format{1, 1, 48000, 2, 16}, {1, 1, 48000, 2, 16}, 3200, 800},
        {"a channel count of 65538 is taken as 2", Format{1, 65538, 48000, 4, 16}, {1, 2, 48000, 4, 16}, 3200, 800},
        {"six channels: a buffer for all six", Format{1, 6, 48000, 12, 16}, {1, 6, 48000, 12, 16}, 9600, 800},
        {"rate 0: nothing to write", Format{1, 2, 0, 4, 16}, {1, 2, 0, 4, 16}, 0, 0},
    };
    for (const Case& c : cases) {
        Source s = NewSource();
        ASSERT_TRUE(s);
        if (c.set) {
            bool accepted = false;
            ASSERT_EQ(s->SetFormat(c.set->formatTag, c.set->channels, c.set->sampleRate, c.set->bitsPerSample,
                                   c.set->blockAlign, &accepted),
                      S_OK)
                << c.name;
            EXPECT_TRUE(accepted) << c.name;
        }
        EXPECT_TRUE(Read(s) == c.reads) << c.name;
        // Both references are held while they are compared, and the bytes are read after the
        // second call, so the checks below look at a refill.
        ComPtr<plat::IBuffer> first, second;
        ASSERT_EQ(s->get_SampleBuffer(first.Put()), S_OK);
        ASSERT_EQ(s->get_SampleBuffer(second.Put()), S_OK);
        EXPECT_TRUE(first == second) << c.name << ": one buffer, refilled";
        Bytes bytes = BufferBytes(first.Get());
        ASSERT_EQ(bytes.size(), c.length) << c.name;
        const size_t channels = size_t(c.reads.channels);
        // Two bytes a sample. Mono fills 800 x 1 x 2 = 1600 of its 3200 bytes; in the other rows
        // this equals the whole length.
        const size_t filled = c.frames * channels * 2;
        // The inner loop starts at channel 1 and compares it with channel 0 of the same frame, so
        // a mono row has nothing to compare.
        for (size_t f = 0; f < c.frames; ++f)
            for (size_t ch = 1; ch < channels; ++ch)
                ASSERT_EQ(std::memcmp(&bytes[f * channels * 2], &bytes[(f * channels + ch) * 2], 2), 0)
                    << c.name << ", frame " << f;
        EXPECT_TRUE(std::all_of(bytes.begin() + filled, bytes.end(), [](uint8_t b) { return b == 0; }))
            << c.name << ": written past its frames";
        // all_of answers true for an empty range, so without this guard the rate 0 row would fail.
        if (filled) {
            EXPECT_FALSE(std::all_of(bytes.begin(), bytes.begin() + filled, [](uint8_t b) { return b == 0; }));
        }
        EXPECT_EQ(s.As<plat::IClosable>()->Close(), S_OK);
    }
}

// The format set is the one the source was constructed with, so even an unchanged format brings a
// new buffer. Holding before keeps the old buffer's address from being reused, which would make
// the comparison meaningless.
TEST(WhiteNoiseAudioSource, SetFormatReplacesTheBuffer) {
    Source s = NewSource();
    ComPtr<plat::IBuffer> before, after;
    ASSERT_EQ(s->get_SampleBuffer(before.Put()), S_OK);
    bool accepted = false;
    ASSERT_EQ(s->SetFormat(1, 2, 48000, 16, 4, &accepted), S_OK);
    ASSERT_EQ(s->get_SampleBuffer(after.Put()), S_OK);
    EXPECT_FALSE(before == after);
}

TEST(WhiteNoiseAudioSource, ANegativeSampleRateIsRefusedAndChangesNothing) {
    Source s = NewSource();
    // Starts true so that the check below proves the refusal wrote false. The six channels in the
    // call differ from the constructed two, so a format applied in part would show in Read.
    bool accepted = true;
    EXPECT_EQ(s->SetFormat(1, 6, -48000, 16, 12, &accepted), E_INVALIDARG);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(Read(s) == (Format{1, 2, 48000, 4, 16}));
}

TEST(WhiteNoiseAudioSource, ClosedAndProcessWide) {
    ComPtr<Velnar::Audio::Internal::IWhiteNoiseAudioSourceStatics> statics;
    ASSERT_EQ(test::GetFactory(u"Velnar.Audio.Internal.WhiteNoiseAudioSource", statics), S_OK);
    Source a, b;
    ASSERT_EQ(statics->get_Instance(a.Put()), S_OK);
    ASSERT_EQ(statics->get_Instance(b.Put()), S_OK);
    EXPECT_TRUE(a == b);
    Source made = NewSource();
    // Activation makes an object of its own, apart from the process-wide instance. The close below
    // goes to that object and leaves the shared one open.
    EXPECT_FALSE(plat::SameObject(a.Get(), made.Get()));
    EXPECT_TRUE(made.TryAs<Velnar::Audio::Internal::IWhiteNoiseAudioSourceProtectedVirtuals>());
    EXPECT_EQ(made.As<plat::IClosable>()->Close(), S_OK);
    ComPtr<plat::IBuffer> buffer;
    EXPECT_EQ(made->get_SampleBuffer(buffer.Put()), RO_E_CLOSED);
    bool accepted = true;
    EXPECT_EQ(made->SetFormat(1, 2, 48000, 16, 4, &accepted), RO_E_CLOSED);
}

// The host's loop: the renderer's format to the source, each source block to the renderer.
TEST_F(AudioTest, NoiseBlocksPlayThroughTheRenderer) {
    Renderer r = Running(plat::sim::FloatFormat(2, 44100).Format);
    Source s = NewSource();
    int32_t tag = 0, channels = 0, rate = 0, bits = 0, align = 0;
    r->get_FormatTag(&tag);
    r->get_Channels(&channels);
    r->get_SampleRate(&rate);
    r->get_BitsPerSample(&bits);
    r->get_BlockAlign(&align);
    bool accepted = false;
    ASSERT_EQ(s->SetFormat(tag, channels, rate, bits, align, &accepted), S_OK);
    Bytes all;
    for (int i = 0; i < 6; ++i) {
        ComPtr<plat::IBuffer> block;
        ASSERT_EQ(s->get_SampleBuffer(block.Put()), S_OK);
        Bytes bytes = BufferBytes(block.Get());
        ASSERT_EQ(bytes.size(), 735u * 4);
        // The bytes are copied out before the next round because the source hands back one buffer
        // and refills it.
        all.insert(all.end(), bytes.begin(), bytes.end());
        bool written = false;
        ASSERT_EQ(r->WriteSamples(block.Get(), &written), S_OK);
        EXPECT_TRUE(written);
    }
    plat::sim::DrainAudio();
    plat::WAVEFORMATEXTENSIBLE device = plat::sim::FloatFormat(2, 44100);
    // Six blocks of 735 frames make 17640 bytes; at 4 bytes a frame that is 4410 frames, which the
    // expected device bytes are built from.
    EXPECT_TRUE(plat::sim::AudioPlayed() == DeviceBytes(device.Format, all, all.size() / 4));
    EXPECT_EQ(s.As<plat::IClosable>()->Close(), S_OK);
}

}  // namespace
}  // namespace audiotest
