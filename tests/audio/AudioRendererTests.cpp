// "Velnar.Audio.AudioRenderer" as a host reaches it, against the simulated device: what
// the device plays, compared sample for sample with what was written.
#include "AudioTestSupport.h"

namespace audiotest {
namespace {

using plat::sim::ExtensibleFormat;
using plat::sim::FloatFormat;
using plat::sim::PcmFormat;

// Drives the renderer through its public interface and checks the simulated device for what
// arrived. Most tests follow one path: make a renderer, activate it, wait for the completion,
// write 16-bit stereo frames, drain the device and compare the played bytes with a copy kept by
// the test. Written data first enters a ring of ten blocks, each a sixtieth of a second, and a
// pump moves whole blocks from there to the device once two are buffered. The expected counts in
// the tables follow from those sizes. Since the simulated device is shared state, table tests that
// count frames reset it before each case.
struct Getters {
    int32_t formatTag, channels, sampleRate, blockAlign, bitsPerSample, volume;
    bool enabled;
};

Getters Read(const Renderer& r) {
    // Zeroed first, so a getter that fails is reported and leaves a 0 here. EXPECT is used because
    // ASSERT needs a function returning void.
    Getters g{};
    EXPECT_EQ(r->get_FormatTag(&g.formatTag), S_OK);
    EXPECT_EQ(r->get_Channels(&g.channels), S_OK);
    EXPECT_EQ(r->get_SampleRate(&g.sampleRate), S_OK);
    EXPECT_EQ(r->get_BlockAlign(&g.blockAlign), S_OK);
    EXPECT_EQ(r->get_BitsPerSample(&g.bitsPerSample), S_OK);
    EXPECT_EQ(r->get_Volume(&g.volume), S_OK);
    EXPECT_EQ(r->get_IsEnabled(&g.enabled), S_OK);
    return g;
}

TEST_F(AudioTest, BeforeActivationAsksForNothingAndDropsEveryBlock) {
    Renderer r = NewRenderer();
    Getters g = Read(r);
    // The tag and sample size describe the input, 16-bit PCM, and are known without a device. The
    // other three stay 0 until a format is negotiated.
    EXPECT_EQ(g.formatTag, 1);
    EXPECT_EQ(g.bitsPerSample, 16);
    EXPECT_EQ(g.channels, 0);
    EXPECT_EQ(g.sampleRate, 0);
    EXPECT_EQ(g.blockAlign, 0);
    EXPECT_EQ(g.volume, 100);
    EXPECT_TRUE(g.enabled);
    SampleMaker samples;
    // Three blocks would be enough to start a running stream, so the stream count of 0 below shows
    // that writing does not open one.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Write(r, samples.Frames(800))) << "a dropped block still answers true";
    EXPECT_EQ(plat::sim::AudioStreamCount(), 0);
}

TEST_F(AudioTest, FormatGettersFollowTheDeviceFormat) {
    // The getters mix two views: tag, bits and channels describe what the caller writes, while the
    // block align is the device's. Six float channels therefore read as 2 channels with a block
    // align of 6 * 4 = 24.
    struct Case {
        const char* name;
        plat::WAVEFORMATEXTENSIBLE device;
        int32_t channels, sampleRate, blockAlign;
    } cases[] = {
        {"preferred format accepted", PcmFormat(2, 48000), 2, 48000, 4},
        {"16-bit stereo at 22050 Hz", PcmFormat(2, 22050), 2, 22050, 4},
        {"float stereo at 44100 Hz", FloatFormat(2, 44100), 2, 44100, 8},
        {"six float channels: two asked for, the device's block align", FloatFormat(6, 48000), 2, 48000, 24},
        {"extensible float", ExtensibleFormat(2, 48000, 32, plat::KSDATAFORMAT_SUBTYPE_IEEE_FLOAT), 2, 48000, 8},
    };
    for (const Case& c : cases) {
        Renderer r = Running(c.device.Format);
        Getters g = Read(r);
        EXPECT_EQ(g.formatTag, 1) << c.name;
        EXPECT_EQ(g.bitsPerSample, 16) << c.name;
        EXPECT_EQ(g.channels, c.channels) << c.name;
        EXPECT_EQ(g.sampleRate, c.sampleRate) << c.name;
        EXPECT_EQ(g.blockAlign, c.blockAlign) << c.name;
        Close(r);
    }
}

TEST_F(AudioTest, OpensASharedStreamOfTenBlocks) {
    Running();
    plat::sim::AudioStreamState s = plat::sim::AudioStream();
    EXPECT_TRUE(s.initialized && s.started);
    EXPECT_EQ(s.shareMode, plat::AUDCLNT_SHAREMODE_SHARED);
    EXPECT_EQ(s.streamFlags, plat::AUDCLNT_STREAMFLAGS_NOPERSIST);
    // Both times are in units of 100 ns: the period is a thirtieth of a second and the buffer a
    // sixth. At 48000 Hz a sixth of a second is 8000 frames, or ten blocks of 800.
    EXPECT_EQ(s.bufferDuration, 1'666'666);
    EXPECT_EQ(s.periodicity, 333'333);
    EXPECT_EQ(s.bufferFrames, 8000u);
}

// Whatever the block size, the ring's end or the device format, the device plays the
// written frames in order, once each, converted for its format.
TEST_F(AudioTest, DevicePlaysWhatWasWritten) {
    struct Case {
        const char* name;
        plat::WAVEFORMATEXTENSIBLE device;
        uint32_t framesPerWrite;
        uint32_t writes;
        uint32_t tailBytes;  // bytes past the whole frames of each write
    } cases[] = {
        {"800-frame blocks", PcmFormat(2, 48000), 800, 24, 0},
        {"801-frame writes split at the ring end", PcmFormat(2, 48000), 801, 25, 0},
        {"22050 Hz: 367-frame blocks in a ring of 14700 bytes", PcmFormat(2, 22050), 367, 30, 0},
        {"11025 Hz: a ring of 7350 bytes rounded to whole frames", PcmFormat(2, 11025), 183, 40, 0},
        {"writes one byte past whole frames", PcmFormat(2, 48000), 800, 24, 1},
        {"writes two bytes past whole frames", PcmFormat(2, 48000), 801, 25, 2},
        {"writes three bytes past whole frames", PcmFormat(2, 11025), 183, 40, 3},
        {"float stereo at 48000 Hz", FloatFormat(2, 48000), 800, 24, 0},
        {"float stereo at 44100 Hz", FloatFormat(2, 44100), 735, 24, 0},
        {"six float channels", FloatFormat(6, 48000), 801, 25, 0},
        {"extensible float", ExtensibleFormat(2, 48000, 32, plat::KSDATAFORMAT_SUBTYPE_IEEE_FLOAT), 800, 24, 0},
        {"float, writes with an odd tail", FloatFormat(2, 44100), 736, 24, 3},
    };
    for (const Case& c : cases) {
        plat::sim::ResetAudio();
        Renderer r = Running(c.device.Format);
        // Integer division in the same two steps as the block size: 22050 Hz stereo gives 88200 /
        // 60 = 1470 bytes, and 1470 / 4 = 367 frames. Dividing the sample rate by 60 directly
        // would hide the rounding for other formats.
        const uint32_t framesPerBlock = c.device.Format.nAvgBytesPerSec / 60 / c.device.Format.nBlockAlign;
        SampleMaker samples;
        Bytes all;
        for (uint32_t i = 0; i < c.writes; ++i) {
            Bytes block = samples.Frames(c.framesPerWrite);
            // The copy is taken before the tail is added, so the expected sound holds whole frames
            // only. A tail byte that got into the ring would shift everything after it and show in
            // the comparison.
            all.insert(all.end(), block.begin(), block.end());
            block.resize(block.size() + c.tailBytes, 0x5A);
            ASSERT_TRUE(Write(r, block)) << c.name << ", write " << i;
        }
        plat::sim::DrainAudio();
        // Written frames are 4 bytes, two 16-bit channels, whatever the device format is.
        const size_t frames = all.size() / 4;
        // For 25 writes of 801 frames this is 20025 / 800 = 25 blocks, or 20000 frames, and the
        // last 25 frames stay in the ring.
        const size_t pumped = frames / framesPerBlock * framesPerBlock;  // the rest waits for a later write
        EXPECT_EQ(FramesSent(), pumped) << c.name;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both byte arrays in full.
        EXPECT_TRUE(plat::sim::AudioPlayed() == DeviceBytes(c.device.Format, all, pumped)) << c.name;
        EXPECT_EQ(plat::sim::AudioUnderrunFrames(), 0u) << c.name;
        Close(r);
    }
}

TEST_F(AudioTest, NothingReachesTheDeviceUntilTwoBlocksAreBuffered) {
    // Only whole 800-frame blocks leave the ring. With 801-frame writes the second makes 1602
    // frames, of which 1600 go out. With 400-frame writes the fourth is the first to reach 1600,
    // the fifth leaves half a block waiting, and the sixth completes it, giving 2400.
    struct Case {
        const char* name;
        uint32_t framesPerWrite;
        std::vector<uint64_t> sentAfterEachWrite;
    } cases[] = {
        {"800-frame blocks", 800, {0, 1600, 2400, 3200}},
        {"801-frame writes", 801, {0, 1600, 2400, 3200}},
        {"400-frame halves", 400, {0, 0, 0, 1600, 1600, 2400}},
    };
    for (const Case& c : cases) {
        plat::sim::ResetAudio();
        Renderer r = Running();
        SampleMaker samples;
        for (size_t i = 0; i < c.sentAfterEachWrite.size(); ++i) {
            ASSERT_TRUE(Write(r, samples.Frames(c.framesPerWrite)));
            EXPECT_EQ(FramesSent(), c.sentAfterEachWrite[i]) << c.name << ", write " << i;
        }
        Close(r);
    }
}

TEST_F(AudioTest, RebuffersAfterTheDeviceRanDry) {
    struct Case {
        const char* name;
        uint32_t playedBeforeThirdWrite;  // UINT32_MAX: everything queued
        uint64_t sentAfterThird, sentAfterFourth;
    } cases[] = {
        {"device played everything: waits for two blocks again", UINT32_MAX, 1600, 3200},
        {"device underran: waits for two blocks again", 5000, 1600, 3200},
        {"device still playing: the next block goes at once", 800, 2400, 3200},
    };
    for (const Case& c : cases) {
        plat::sim::ResetAudio();
        Renderer r = Running();
        SampleMaker samples;
        Bytes all;
        for (int i = 0; i < 4; ++i) {
            // The first two writes have put 1600 frames into the device. Playing 5000 runs it dry,
            // while playing 800 leaves one block queued, so the third block can follow without a
            // new wait.
            if (i == 2) {
                if (c.playedBeforeThirdWrite == UINT32_MAX)
                    plat::sim::DrainAudio();
                else
                    plat::sim::PlayAudioFrames(c.playedBeforeThirdWrite);
            }
            Bytes block = samples.Frames(800);
            all.insert(all.end(), block.begin(), block.end());
            ASSERT_TRUE(Write(r, block));
            if (i == 2) {
                // After running dry, the third block stays alone in the ring and the count stays
                // at 1600. The fourth makes two blocks, and both go out together, giving 3200.
                EXPECT_EQ(FramesSent(), c.sentAfterThird) << c.name;
            }
            if (i == 3) {
                EXPECT_EQ(FramesSent(), c.sentAfterFourth) << c.name;
            }
        }
        plat::sim::DrainAudio();
        // The wait delays blocks but loses none: all four are played in order in every case.
        EXPECT_TRUE(plat::sim::AudioPlayed() == all) << c.name;
        Close(r);
    }
}

// An input enters the ring whole or not at all, and only while a frame stays free. The
// pump is kept from the device by a failing GetBuffer while the ring fills.
TEST_F(AudioTest, InputThatDoesNotFitIsDroppedWhole) {
    // The ring holds 8000 frames here. Nine blocks take 7200 and leave 800 free, so an 800-frame
    // input would fill it completely and is dropped, while 799 frames leave the one free frame and
    // are taken.
    struct Case {
        const char* name;
        uint32_t prefillBlocks;
        uint32_t inputFrames;
        bool accepted;
        bool writeResult;  // with the pump failing, the write reports the failure
    } cases[] = {
        {"free space exactly one block: a block is dropped", 9, 800, false, false},
        {"free space exactly one block: a frame fewer fits", 9, 799, true, false},
        {"first input as large as the ring", 0, 8000, false, true},
        {"first input larger than the ring", 0, 8001, false, true},
        {"first input a frame smaller than the ring", 0, 7999, true, true},
    };
    for (const Case& c : cases) {
        plat::sim::ResetAudio();
        Renderer r = Running();
        SampleMaker samples;
        Bytes kept;
        // The count of -1 keeps GetBuffer failing until ClearFaults, so none of the prefilled
        // blocks can leave the ring.
        if (c.prefillBlocks) plat::sim::SetFault("IAudioRenderClient.GetBuffer", E_FAIL, -1);
        for (uint32_t i = 0; i < c.prefillBlocks; ++i) {
            Bytes block = samples.Frames(800);
            kept.insert(kept.end(), block.begin(), block.end());
            // The result is left unchecked because it varies: the first block only waits for a
            // second, and the later ones run into the failing GetBuffer.
            Write(r, block);
        }
        Bytes input = samples.Frames(c.inputFrames);
        // The result tells how the pump fared, not whether the input was taken. The 799 frames
        // enter the ring although the write answers false, and the oversized first inputs are
        // dropped although it answers true.
        EXPECT_EQ(Write(r, input), c.writeResult) << c.name;
        if (c.accepted) kept.insert(kept.end(), input.begin(), input.end());
        plat::sim::ClearFaults();
        // An empty write adds nothing but lets the pump run now that the fault is gone. Without it
        // the ring holding 7999 frames would have no room for the single frame written next.
        EXPECT_TRUE(Write(r, {})) << c.name;
        Bytes last = samples.Frames(1);
        kept.insert(kept.end(), last.begin(), last.end());
        EXPECT_TRUE(Write(r, last)) << c.name;
        plat::sim::DrainAudio();
        // Only whole blocks of 3200 bytes are played. The single frame completes the tenth block
        // where 7999 frames were taken (7999 + 1 = 8000); after a dropped input it is left over,
        // as in 7201 frames, of which 7200 play.
        kept.resize(kept.size() / 3200 * 3200);
        EXPECT_TRUE(plat::sim::AudioPlayed() == kept)
            << c.name << ": played " << plat::sim::AudioPlayed().size() << " bytes, expected " << kept.size();
        Close(r);
    }
}

TEST_F(AudioTest, FloatConversionValues) {
    // The expected value is the sample divided by 32768, so 16384 gives 0.5 and 32767 falls just
    // short of 1. These quotients are exact in a float, which is why they can be compared with
    // EXPECT_EQ.
    struct Case {
        int16_t sample;
        float expected;
    } cases[] = {
        {-32768, -1.0f},         {32767, 0.999969482421875f}, {0, 0.0f},
        {1, 0.000030517578125f}, {-1, -0.000030517578125f},   {16384, 0.5f},
        {-16384, -0.5f},
    };
    for (uint16_t channels : {2, 6}) {
        plat::sim::ResetAudio();
        Renderer r = Running(FloatFormat(channels, 48000).Format);
        // 1600 frames are two blocks, the least that reaches the device. All frames after the
        // table's samples are silence.
        Bytes block(1600 * 4, 0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            std::memcpy(&block[i * 4], &cases[i].sample, 2);  // left
            // The right channel takes the table backwards, so frame 0 has -32768 on the left and
            // -16384 on the right. Swapped or doubled channels would show.
            int16_t right = cases[std::size(cases) - 1 - i].sample;
            std::memcpy(&block[i * 4 + 2], &right, 2);
        }
        ASSERT_TRUE(Write(r, block));
        plat::sim::DrainAudio();
        Bytes played = plat::sim::AudioPlayed();
        // Each output sample is a 4-byte float, so a frame is 8 bytes for two channels and 24 for
        // six.
        ASSERT_EQ(played.size(), size_t(1600) * channels * 4);
        for (size_t i = 0; i < std::size(cases); ++i) {
            float frame[6];
            std::memcpy(frame, &played[i * channels * 4], channels * 4u);
            EXPECT_EQ(frame[0], cases[i].expected) << "sample " << cases[i].sample;
            EXPECT_EQ(frame[1], cases[std::size(cases) - 1 - i].expected);
            for (int ch = 2; ch < channels; ++ch) {
                // The bits are compared because -0.0f equals 0.0f as a float; the unused channels
                // must hold zero bytes.
                uint32_t bits;
                std::memcpy(&bits, &frame[ch], 4);
                EXPECT_EQ(bits, 0u) << "channel " << ch + 1 << " of a six-channel frame";
            }
        }
        Close(r);
    }
}

TEST_F(AudioTest, VolumeIsKeptAndReachesTheStream) {
    // The level is the percent divided by 100. A value the stream refuses, such as 150 or -5,
    // leaves the level as it was but is still what the getter returns, so the last two columns can
    // disagree.
    struct Case {
        const char* name;
        std::optional<int32_t> before, after;
        float level;
        int32_t reads;
    } cases[] = {
        {"untouched", {}, {}, 1.0f, 100},
        {"40 before activation", 40, {}, 0.4f, 40},
        {"40 after activation", {}, 40, 0.4f, 40},
        {"150 refused by the stream, still read back", {}, 150, 1.0f, 150},
        {"40 before, then 150 refused", 40, 150, 0.4f, 150},
        {"-5 refused", {}, -5, 1.0f, -5},
        {"0 after activation", {}, 0, 0.0f, 0},
        {"150 before activation: refused at start", 150, {}, 1.0f, 150},
    };
    for (const Case& c : cases) {
        plat::sim::ResetAudio();
        Renderer r = NewRenderer();
        int32_t volume = 0;
        if (c.before) {
            EXPECT_EQ(r->put_Volume(*c.before), S_OK) << c.name;
            EXPECT_EQ(r->get_Volume(&volume), S_OK);
            EXPECT_EQ(volume, *c.before) << c.name;
        }
        bool started = false;
        ASSERT_EQ(r->Activate(&started), S_OK);
        ASSERT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
        if (c.after) {
            // The setter answers S_OK even for a refused value, so the refusal can be seen only in
            // the stream's level.
            EXPECT_EQ(r->put_Volume(*c.after), S_OK) << c.name;
        }
        EXPECT_EQ(plat::sim::AudioStream().volume, c.level) << c.name;
        EXPECT_EQ(r->get_Volume(&volume), S_OK);
        EXPECT_EQ(volume, c.reads) << c.name;
        Close(r);
    }
}

TEST_F(AudioTest, IsEnabledTakesEffectOnlyOnceTheStreamRuns) {
    // Unlike the volume, a value set before the stream runs is not kept: the getter still reads
    // true, and the stream starts unmuted. In the last case it is therefore the second false that
    // mutes.
    struct Case {
        const char* name;
        std::vector<bool> before, after;
        bool muted, reads;
    } cases[] = {
        {"false before activation is ignored", {false}, {}, false, true},
        {"false after activation mutes", {}, {false}, true, false},
        {"false then true after activation", {}, {false, true}, false, true},
        {"false before, false after", {false}, {false}, true, false},
    };
    for (const Case& c : cases) {
        plat::sim::ResetAudio();
        Renderer r = NewRenderer();
        bool enabled = false;
        for (bool v : c.before) {
            EXPECT_EQ(r->put_IsEnabled(v), S_OK);
            EXPECT_EQ(r->get_IsEnabled(&enabled), S_OK);
            EXPECT_TRUE(enabled) << c.name << ": reads what it read before";
        }
        bool started = false;
        ASSERT_EQ(r->Activate(&started), S_OK);
        ASSERT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
        for (bool v : c.after) EXPECT_EQ(r->put_IsEnabled(v), S_OK);
        // The stream stores the opposite of the property: muted is true when IsEnabled is false.
        EXPECT_EQ(plat::sim::AudioStream().muted, c.muted) << c.name;
        EXPECT_EQ(r->get_IsEnabled(&enabled), S_OK);
        EXPECT_EQ(enabled, c.reads) << c.name;
        Close(r);
    }
}

TEST_F(AudioTest, ActivatedIsRaisedOnceOnAWorkerThreadWithTheRenderer) {
    Renderer r = NewRenderer();
    ActivatedLog log;
    // The handler is attached before Activate because the event comes from another thread and
    // could otherwise be raised before anyone listens.
    Watch(r, log);
    bool started = false;
    ASSERT_EQ(r->Activate(&started), S_OK);
    EXPECT_TRUE(started);
    // The wait must come before the log is read, since the handler fills it on the worker thread.
    ASSERT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
    EXPECT_EQ(log.count, 1);
    EXPECT_TRUE(log.onOtherThread);
    EXPECT_TRUE(plat::SameObject(log.sender.Get(), r.Get()));
}

TEST_F(AudioTest, AFailingActivatedHandlerDoesNotStopTheStream) {
    Renderer r = NewRenderer();
    ActivatedLog log;
    Watch(r, log, E_FAIL);
    bool started = false;
    ASSERT_EQ(r->Activate(&started), S_OK);
    // The handler answers E_FAIL, yet the completion must still report success.
    EXPECT_EQ(plat::sim::WaitForAudioActivations(), S_OK) << "the handler's failure reached the completion";
    EXPECT_EQ(log.count, 1);
    SampleMaker samples;
    // 1600 frames are two blocks, so they go out in this one write if the stream is really
    // running.
    EXPECT_TRUE(Write(r, samples.Frames(1600)));
    EXPECT_EQ(FramesSent(), 1600u);
}

// Every failure on the way to a running stream leaves the renderer silent for good: no
// event, every block dropped (and answered true), no second activation.
TEST_F(AudioTest, AFailedActivationStaysSilent) {
    // The rows follow the order of the activation steps. Failures up to the format query leave the
    // channels at 0, and later ones leave the negotiated 2. In the first two rows no completion
    // runs, so the wait answers S_OK and a retry is allowed.
    struct Case {
        const char* name;
        const char* call;
        HRESULT code;
        HRESULT activateMember;  // the code of the Activate member itself
        bool activateResult;
        HRESULT completion;  // what the completion answered
        int32_t channels;    // the format getters report a negotiated format
        bool retrySucceeds;  // no completion ran: a later Activate may start one
    } cases[] = {
        {"default device missing", "MediaDevice.GetDefaultAudioRenderId", plat::E_NOTFOUND, plat::E_NOTFOUND, false,
         S_OK, 0, true},
        {"activation call fails", "ActivateAudioInterfaceAsync", E_OUTOFMEMORY, S_OK, false, S_OK, 0, true},
        {"activation code fails", "ActivateAudioInterfaceAsync.Activation", E_ACCESSDENIED, S_OK, true, E_FAIL, 0,
         false},
        {"activation result unreadable", "IActivateAudioInterfaceAsyncOperation.GetActivateResult", E_UNEXPECTED, S_OK,
         true, E_FAIL, 0, false},
        {"format query fails", "IAudioClient.IsFormatSupported", plat::AUDCLNT_E_DEVICE_INVALIDATED, S_OK, true,
         plat::AUDCLNT_E_DEVICE_INVALIDATED, 0, false},
        {"Initialize fails", "IAudioClient.Initialize", E_OUTOFMEMORY, S_OK, true, E_OUTOFMEMORY, 2, false},
        {"GetService fails", "IAudioClient.GetService", E_NOINTERFACE, S_OK, true, E_NOINTERFACE, 2, false},
        {"Start fails", "IAudioClient.Start", plat::AUDCLNT_E_DEVICE_INVALIDATED, S_OK, true,
         plat::AUDCLNT_E_DEVICE_INVALIDATED, 2, false},
    };
    for (const Case& c : cases) {
        plat::sim::ResetAudio();
        plat::sim::ClearFaults();
        Renderer r = NewRenderer();
        ActivatedLog log;
        Watch(r, log);
        plat::sim::SetFault(c.call, c.code);
        // Started with the opposite of the expected answer, so the check below passes only if
        // Activate wrote the value.
        bool started = !c.activateResult;
        EXPECT_EQ(r->Activate(&started), c.activateMember) << c.name;
        EXPECT_EQ(started, c.activateResult) << c.name;
        EXPECT_EQ(plat::sim::WaitForAudioActivations(), c.completion) << c.name;
        EXPECT_EQ(log.count, 0) << c.name;
        Getters g = Read(r);
        EXPECT_EQ(g.channels, c.channels) << c.name;
        SampleMaker samples;
        // Three blocks are more than the two a running stream needs, so the count of 0 below means
        // they were dropped and not merely waiting.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Write(r, samples.Frames(800))) << c.name;
        EXPECT_EQ(FramesSent(), 0u) << c.name;
        EXPECT_TRUE(plat::sim::AudioPlayed().empty()) << c.name;

        plat::sim::ClearFaults();
        EXPECT_EQ(r->Activate(&started), S_OK) << c.name;
        EXPECT_EQ(started, c.retrySucceeds) << c.name;
        HRESULT retried = plat::sim::WaitForAudioActivations();
        if (c.retrySucceeds) {
            EXPECT_EQ(retried, S_OK) << c.name;
        }
        // The log covers both attempts: the failed one raised nothing, so a successful retry
        // brings the count to exactly 1.
        EXPECT_EQ(log.count, c.retrySucceeds ? 1 : 0) << c.name;
        Close(r);
    }
}

// A device format that neither copy path fits is refused by the completion instead of
// being written past the ring (or divided by).
TEST_F(AudioTest, FormatsTheCopyPathsDoNotFitAreRefused) {
    // Each helper takes a copy of a format that is otherwise accepted and changes one field, so
    // the refusal can be put down to that field.
    auto withBlockAlign = [](plat::WAVEFORMATEXTENSIBLE f, uint16_t blockAlign) {
        f.Format.nBlockAlign = blockAlign;
        return f;
    };
    auto withByteRate = [](plat::WAVEFORMATEXTENSIBLE f, uint32_t bytesPerSecond) {
        f.Format.nAvgBytesPerSec = bytesPerSecond;
        return f;
    };
    constexpr GUID kUnknownSubFormat{0x12345678, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    // The rows break different conditions: sample type, channel count, or the sizes derived from
    // them. Stereo float needs a block align of 2 * 4 = 8, so 4 is refused. A byte rate of 400
    // gives 400 / 60 = 6 bytes per block, less than one 8-byte frame, so a block would hold no
    // frames.
    struct Case {
        const char* name;
        plat::WAVEFORMATEXTENSIBLE device;
    } cases[] = {
        {"8-bit stereo PCM", plat::sim::AudioFormat(plat::WAVE_FORMAT_PCM, 2, 48000, 8)},
        {"24-bit stereo PCM", plat::sim::AudioFormat(plat::WAVE_FORMAT_PCM, 2, 48000, 24)},
        {"16-bit mono PCM", PcmFormat(1, 48000)},
        {"16-bit six-channel PCM", PcmFormat(6, 48000)},
        {"extensible with a PCM sub-format", ExtensibleFormat(2, 44100, 16, plat::KSDATAFORMAT_SUBTYPE_PCM)},
        {"extensible with an unknown sub-format", ExtensibleFormat(2, 48000, 32, kUnknownSubFormat)},
        {"16-bit samples under the float tag", plat::sim::AudioFormat(plat::WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 16)},
        {"float mono", FloatFormat(1, 48000)},
        {"frame size 0: 4-bit samples", plat::sim::AudioFormat(plat::WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 4)},
        {"block align other than the frame size", withBlockAlign(FloatFormat(2, 48000), 4)},
        {"a block shorter than a frame", withByteRate(FloatFormat(2, 48000), 400)},
        {"ADPCM", plat::sim::AudioFormat(2, 2, 48000, 4)},
    };
    for (const Case& c : cases) {
        plat::sim::ResetAudio();
        plat::sim::SetAudioMixFormat(c.device.Format);
        Renderer r = NewRenderer();
        ActivatedLog log;
        Watch(r, log);
        bool started = false;
        // Activate itself still answers true, because the format is looked at only in the
        // completion, where the refusal appears.
        ASSERT_EQ(r->Activate(&started), S_OK);
        EXPECT_EQ(plat::sim::WaitForAudioActivations(), plat::AUDCLNT_E_UNSUPPORTED_FORMAT) << c.name;
        EXPECT_EQ(log.count, 0) << c.name;
        EXPECT_FALSE(plat::sim::AudioStream().started) << c.name;
        SampleMaker samples;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(Write(r, samples.Frames(800))) << c.name;
        EXPECT_EQ(FramesSent(), 0u) << c.name;
        Close(r);
    }
}

TEST_F(AudioTest, ARemovedDeviceMakesWritesFailWithoutHolding) {
    Renderer r = Running();
    SampleMaker samples;
    ASSERT_TRUE(Write(r, samples.Frames(1600)));
    plat::sim::RemoveAudioDevice();
    // The two blocks sent earlier are gone with the device, so this one waits alone in the ring
    // and the write succeeds. From the next write on there are two blocks, and each attempt to
    // send them fails.
    EXPECT_TRUE(Write(r, samples.Frames(800))) << "rebuffering: nothing asked of the device yet";
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Write(r, samples.Frames(800))) << "write " << i;
}

TEST_F(AudioTest, AFailingDeviceBufferKeepsTheUnreadBlocks) {
    Renderer r = Running();
    SampleMaker samples;
    Bytes all;
    for (int i = 0; i < 8; ++i) {
        // The count of 2 makes GetBuffer fail for writes 3 and 4 only. Both blocks are in the ring
        // by then, so false does not mean the data was lost, and a caller that wrote them again
        // would be heard twice.
        if (i == 3) plat::sim::SetFault("IAudioRenderClient.GetBuffer", plat::AUDCLNT_E_DEVICE_INVALIDATED, 2);
        Bytes block = samples.Frames(800);
        all.insert(all.end(), block.begin(), block.end());
        EXPECT_EQ(Write(r, block), i != 3 && i != 4) << "write " << i;
    }
    plat::sim::DrainAudio();
    // The write after the fault sends the held blocks first, so all eight are played once and in
    // order.
    EXPECT_TRUE(plat::sim::AudioPlayed() == all);
}

TEST_F(AudioTest, AStalledDeviceEndsThePumpsWaitAndLosesNothing) {
    Renderer r = Running();
    SampleMaker samples;
    Bytes all;
    plat::sim::SetAudioDeviceStalled(true);
    for (int i = 0; i < 11; ++i) {
        Bytes block = samples.Frames(800);
        all.insert(all.end(), block.begin(), block.end());
        // Ten writes fill the device buffer of 8000 frames. The eleventh finds no room, and
        // because the device does not play, the pump gives up waiting and answers false, keeping
        // the block in the ring.
        EXPECT_EQ(Write(r, block), i < 10) << "write " << i << ": the device buffer holds ten blocks";
    }
    plat::sim::SetAudioDeviceStalled(false);
    Bytes block = samples.Frames(800);
    all.insert(all.end(), block.begin(), block.end());
    // With the device playing again, this write sends the held eleventh block and then its own.
    EXPECT_TRUE(Write(r, block));
    plat::sim::DrainAudio();
    EXPECT_TRUE(plat::sim::AudioPlayed() == all);
}

// A second Activate is refused, so the running stream and its positions stay as they are.
TEST_F(AudioTest, ASecondActivateIsRefused) {
    for (bool pending : {false, true}) {
        const char* name = pending ? "while the first activation is pending" : "while the stream runs";
        plat::sim::ResetAudio();
        Renderer r = NewRenderer();
        ActivatedLog log;
        Watch(r, log);
        SampleMaker samples;
        // 1200 frames are one and a half blocks, too few to be sent. In the running case they are
        // still in the ring when the second Activate comes, so resetting the ring's positions
        // would lose them.
        Bytes all = samples.Frames(1200);
        // Holding keeps the first activation unfinished across the second call; the wait further
        // down lets it complete.
        if (pending) plat::sim::HoldAudioActivations(true);
        bool started = false;
        ASSERT_EQ(r->Activate(&started), S_OK);
        if (!pending) {
            ASSERT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
            ASSERT_TRUE(Write(r, all));
        }
        EXPECT_EQ(r->Activate(&started), S_OK) << name;
        // The first call left this true, so false must have been written by the refused one.
        EXPECT_FALSE(started) << name;
        EXPECT_EQ(plat::sim::WaitForAudioActivations(), S_OK) << name;
        EXPECT_EQ(log.count, 1) << name;
        EXPECT_EQ(plat::sim::AudioStreamCount(), 1) << name;
        // In the pending case the frames are written only after the wait, since blocks written
        // before the stream runs are dropped.
        if (pending) {
            ASSERT_TRUE(Write(r, all));
        }
        Bytes more = samples.Frames(2000);
        all.insert(all.end(), more.begin(), more.end());
        ASSERT_TRUE(Write(r, more));
        plat::sim::DrainAudio();
        // 1200 + 2000 frames are exactly four blocks, so nothing is cut off here and every written
        // frame must be heard.
        all.resize(all.size() / 3200 * 3200);
        EXPECT_TRUE(plat::sim::AudioPlayed() == all) << name;
        Close(r);
    }
}

// A fake buffer that offers no raw byte access.
class OpaqueBuffer final : public rt::Object<OpaqueBuffer, plat::IBuffer> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.OpaqueBuffer";
    HRESULT get_Capacity(uint32_t* v) override {
        // It claims a full block's size, so it is refused for its lack of bytes and not for being
        // empty.
        return Call(v, [] { return 3200u; });
    }
    HRESULT get_Length(uint32_t* v) override {
        return Call(v, [] { return 3200u; });
    }
    HRESULT put_Length(uint32_t) override { return E_NOTIMPL; }
};

TEST_F(AudioTest, ABufferWithoutBytesIsRefusedAndWritesNothing) {
    struct Case {
        const char* name;
        ComPtr<plat::IBuffer> buffer;
    } cases[] = {
        {"no buffer", nullptr},
        {"no byte access", rt::Make<OpaqueBuffer>()},
    };
    // Both cases share one renderer, so whatever either of them left in the ring would turn up in
    // the sound checked at the end.
    Renderer r = Running();
    for (const Case& c : cases) {
        bool written = true;
        // A refused buffer is reported through the Boolean alone; the call itself succeeds.
        EXPECT_EQ(r->WriteSamples(c.buffer.Get(), &written), S_OK) << c.name;
        EXPECT_FALSE(written) << c.name;
    }
    SampleMaker samples;
    // Exactly two blocks: the device plays all of them and nothing else, unless earlier bytes
    // pushed them back.
    Bytes all = samples.Frames(1600);
    ASSERT_TRUE(Write(r, all));
    plat::sim::DrainAudio();
    EXPECT_TRUE(plat::sim::AudioPlayed() == all) << "something of the refused buffers entered the ring";
}

TEST_F(AudioTest, CloseEndsTheMutualReference) {
    Renderer r = test::Activate<IAudioRendererPublicNonVirtuals>(u"Velnar.Audio.AudioRenderer");
    ASSERT_TRUE(r);
    bool started = false;
    ASSERT_EQ(r->Activate(&started), S_OK);
    ASSERT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
    EXPECT_EQ(plat::sim::AudioStreamCount(), 1);
    auto closable = r.As<plat::IClosable>();
    EXPECT_EQ(closable->Close(), S_OK);
    // Closing twice is allowed, and the second call succeeds too.
    EXPECT_EQ(closable->Close(), S_OK);
    int32_t v = 0;
    EXPECT_EQ(r->get_Volume(&v), RO_E_CLOSED);
    EXPECT_EQ(r->Activate(&started), RO_E_CLOSED);
    // Set to true so that the check below shows a closed renderer still writes false to the out
    // value.
    bool written = true;
    EXPECT_EQ(r->WriteSamples(MakeBuffer(Bytes(3200)).Get(), &written), RO_E_CLOSED);
    EXPECT_FALSE(written);
    // These are the test's own references. If Close had left the renderer and its native client
    // holding each other, releasing them would free neither, and the stream count would stay at 1.
    closable = nullptr;
    r = nullptr;
    EXPECT_EQ(plat::sim::AudioStreamCount(), 0) << "the stream ends with the native client";
}

TEST_F(AudioTest, CloseWhileTheActivationIsPending) {
    Renderer r = test::Activate<IAudioRendererPublicNonVirtuals>(u"Velnar.Audio.AudioRenderer");
    ASSERT_TRUE(r);
    ActivatedLog log;
    Watch(r, log);
    // The activation is held so that Close and the last release here come before its completion.
    plat::sim::HoldAudioActivations(true);
    bool started = false;
    ASSERT_EQ(r->Activate(&started), S_OK);
    EXPECT_EQ(r.As<plat::IClosable>()->Close(), S_OK);
    r = nullptr;
    // The completion still runs after the renderer was closed and must end without an error,
    // without an event and without leaving a stream behind.
    EXPECT_EQ(plat::sim::WaitForAudioActivations(), S_OK);
    EXPECT_EQ(log.count, 0) << "a closed renderer raised Activated";
    EXPECT_EQ(plat::sim::AudioStreamCount(), 0);
}

TEST_F(AudioTest, InstanceIsOneProcessWideObject) {
    ComPtr<IAudioRendererStatics> statics;
    ASSERT_EQ(test::GetFactory(u"Velnar.Audio.AudioRenderer", statics), S_OK);
    EXPECT_EQ(test::ClassName(statics.Get()), u"Velnar.Audio.__AudioRendererActivationFactory");
    ComPtr<IAudioRendererPublicNonVirtuals> a, b;
    ASSERT_EQ(statics->get_Instance(a.Put()), S_OK);
    ASSERT_EQ(statics->get_Instance(b.Put()), S_OK);
    EXPECT_TRUE(a == b);
    Renderer made = NewRenderer();
    // Activating the class by name makes a new object each time, separate from the shared
    // instance, so closing one does not close the other.
    EXPECT_FALSE(plat::SameObject(made.Get(), a.Get()));
    EXPECT_EQ(test::ClassName(a.Get()), u"Velnar.Audio.AudioRenderer");
    EXPECT_TRUE(a.TryAs<IAudioRendererProtectedNonVirtuals>());
    // The process-wide renderer holds its native client until closed.
    EXPECT_EQ(a.As<plat::IClosable>()->Close(), S_OK);
}

}  // namespace
}  // namespace audiotest
