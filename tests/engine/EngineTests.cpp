// The engine contracts component through activation by name: the value classes, the
// stopwatch's arithmetic on a stepped counter, the placeholders' empty answers.
#include <TestSupport.h>
#include <Velnar/Engine/Contracts.h>
#include <Velnar/Engine/NotUsed.h>

#include <platform/Timing.h>
#include <platform/sim/Sim.h>
#include <runtime/Events.h>

#include <cmath>
#include <limits>

namespace {

using namespace test;
using namespace Velnar::Engine;

TEST(VNInputEventArgs, KeepsAnyCommandValue) {
    auto args = Activate<IVNInputEventArgsPublicNonVirtuals>(u"Velnar.Engine.VNInputEventArgs");
    ASSERT_TRUE(args);
    // Starts at a value other than the expected Unknown, so the check fails if the getter writes
    // nothing.
    VNInputCommands c = VNInputCommands::Home;
    ASSERT_EQ(args->get_Command(&c), S_OK);
    EXPECT_EQ(c, VNInputCommands::Unknown);
    // The values come back unchanged, -1 included: the property neither checks the range nor
    // clamps it.
    for (int32_t v : {103, 999, -1}) {
        ASSERT_EQ(args->put_Command(static_cast<VNInputCommands>(v)), S_OK);
        ASSERT_EQ(args->get_Command(&c), S_OK);
        EXPECT_EQ(static_cast<int32_t>(c), v);
    }
}

TEST(VNObjectContext, ActivatedEmptyOrCreatedWithAValue) {
    auto plain = Activate<IVNObjectContextPublicNonVirtuals>(u"Velnar.Engine.VNObjectContext");
    ASSERT_TRUE(plain);
    // Preset to 1 so that the 0 read below must have been written by the getter.
    int64_t v = 1;
    ASSERT_EQ(plain->get_Value(&v), S_OK);
    EXPECT_EQ(v, 0);

    ComPtr<IVNObjectContextFactory> factory;
    ASSERT_EQ(GetFactory(u"Velnar.Engine.VNObjectContext", factory), S_OK);
    EXPECT_EQ(ClassName(factory.Get()), u"Velnar.Engine.__VNObjectContextActivationFactory");
    ComPtr<IVNObjectContextPublicNonVirtuals> made;
    ASSERT_EQ(factory->CreateInstance(-2, made.Put()), S_OK);
    ASSERT_EQ(made->get_Value(&v), S_OK);
    EXPECT_EQ(v, -2);
    // This value needs the full width: cut to 32 bits it would be 5, and passed through a double
    // it would round to the minimum and lose the 5.
    ASSERT_EQ(made->put_Value(std::numeric_limits<int64_t>::min() + 5), S_OK);
    ASSERT_EQ(made->get_Value(&v), S_OK);
    EXPECT_EQ(v, std::numeric_limits<int64_t>::min() + 5) << "all 64 bits";
    EXPECT_EQ(factory->CreateInstance(1, nullptr), E_POINTER);
}

// A stopwatch on a counter that moves only when the test steps it (10 MHz: 1 count is 1 tick).
class VNTimerTest : public ::testing::Test {
protected:
    // Manual mode and the start value are set before activation, because the new timer must
    // already measure from the stepped counter: the first test reads 0 elapsed ticks without a
    // Restart. If the ASSERT fails, the test body is skipped but TearDown still runs.
    void SetUp() override {
        plat::sim::SetManualPerformanceCounter(true);
        plat::sim::SetPerformanceCounter(1'000'000);
        timer = Activate<IVNTimerPublicNonVirtuals>(u"Velnar.Engine.VNTimer");
        ASSERT_TRUE(timer);
    }
    // The counter mode belongs to the process, not to the timer, so it is put back for the tests
    // that follow.
    void TearDown() override { plat::sim::SetManualPerformanceCounter(false); }
    int64_t Elapsed() {
        int64_t t = 0;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in
        // a function that returns one. A failed call is reported and gives whatever t holds.
        EXPECT_EQ(timer->get_ElapsedTicks(&t), S_OK);
        return t;
    }
    ComPtr<IVNTimerPublicNonVirtuals> timer;
};

TEST_F(VNTimerTest, ElapsedTicksFollowTheCounter) {
    int64_t f = 0;
    ASSERT_EQ(timer->get_Frequency(&f), S_OK);
    // Ten million counts a second make one count 100 ns, which is one tick, so the counts and
    // ticks in these tests are the same numbers.
    EXPECT_EQ(f, 10'000'000);
    EXPECT_EQ(Elapsed(), 0);
    plat::sim::AdvancePerformanceCounter(12'345);
    EXPECT_EQ(Elapsed(), 12'345);
    ASSERT_EQ(timer->Restart(), S_OK);
    EXPECT_EQ(Elapsed(), 0);
}

TEST_F(VNTimerTest, ElapsedTicksDoNotOverflowPastTheProductRange) {
    // d x 10^7 overflows 64 bits from d = 922,337,203,686 counts on.
    struct Case {
        int64_t counts;
        int64_t ticks;
    };
    // The first two rows sit on both sides of the limit: (2^63 - 1) / 10^7 is 922,337,203,685.47,
    // so 685 still fits the product and 686 does not. The last row moves the counter backwards and
    // expects a negative span.
    const Case cases[] = {
        {922'337'203'685, 922'337'203'685},
        {922'337'203'686, 922'337'203'686},
        {5'000'000'000'000'000, 5'000'000'000'000'000},
        {-1'000'000'000'000, -1'000'000'000'000},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(timer->Restart(), S_OK);
        plat::sim::AdvancePerformanceCounter(c.counts);
        EXPECT_EQ(Elapsed(), c.ticks) << c.counts;
        // Steps the counter back, so each case starts from 1,000,000 again and the large advances
        // do not add up.
        plat::sim::AdvancePerformanceCounter(-c.counts);
    }
}

TEST_F(VNTimerTest, SetElapsedTakesMicroseconds) {
    struct Case {
        int64_t microseconds;
        int64_t ticks;
    };
    // One microsecond is 10 ticks, so 2,000,000 becomes 20,000,000. The counter stands still
    // between the two calls, which lets the span read back exactly. A negative span is accepted
    // and reads back negative.
    const Case cases[] = {{2'000'000, 20'000'000}, {1, 10}, {0, 0}, {-500'000, -5'000'000}};
    for (const Case& c : cases) {
        ASSERT_EQ(timer->SetElapsed(c.microseconds), S_OK);
        EXPECT_EQ(Elapsed(), c.ticks) << c.microseconds;
    }
    // Two seconds are 20,000,000 ticks, and 10,000 ticks make a millisecond, so counting from tick
    // 0 gives 2000.
    ASSERT_EQ(timer->SetElapsed(2'000'000), S_OK);
    int32_t ms = 0;
    ASSERT_EQ(timer->MillisecondsSince(0, &ms), S_OK);
    EXPECT_EQ(ms, 2000);
    // Elapsed time is now 20,015,000 ticks. Less the 20,000,000 passed in, 15,000 ticks remain, or
    // 1.5 ms, and the fraction is dropped.
    plat::sim::AdvancePerformanceCounter(15'000);
    ASSERT_EQ(timer->MillisecondsSince(20'000'000, &ms), S_OK);
    EXPECT_EQ(ms, 1);
}

// A span whose counts lie beyond 64 bits saturates at that sign's end of the counter
// range instead of converting an out-of-range double; the stopwatch then reads it.
TEST_F(VNTimerTest, SetElapsedBeyondTheCounterRangeSaturates) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* what;
        int64_t microseconds;
        int64_t ticks;
    };
    // At 10 counts a microsecond, 922,337,203,685,477,581 gives 9,223,372,036,854,775,810, two
    // past 2^63. The 2^64 row gives 18,446,744,073,709,551,620, four past 2^64, so plain 64-bit
    // wrapping would leave 4. The negative rows mirror these.
    const Case cases[] = {
        {"largest input", kMax, kMax},
        {"just past 2^63 counts", 922'337'203'685'477'581, kMax},
        {"2^64 counts, which would wrap to about 0", 1'844'674'407'370'955'162, kMax},
        {"smallest input", kMin, kMin},
        {"just past -2^63 counts", -922'337'203'685'477'581, kMin},
        {"-2^64 counts", -1'844'674'407'370'955'162, kMin},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(timer->SetElapsed(c.microseconds), S_OK) << c.what;
        // The end of the range must come back exactly, although the counter itself stands at
        // 1,000,000.
        EXPECT_EQ(Elapsed(), c.ticks) << c.what;
    }
}

TEST_F(VNTimerTest, MillisecondConversions) {
    struct ToTicks {
        uint32_t ms;
        int64_t ticks;
    };
    // The largest input gives 4,294,967,295 x 10,000 = 42,949,672,950,000, far beyond 32 bits, so
    // the product has to be formed in 64 bits.
    for (const ToTicks& c : {ToTicks{4'294'967'295u, 42'949'672'950'000}, ToTicks{1, 10'000}, ToTicks{0, 0}}) {
        int64_t t = 0;
        ASSERT_EQ(timer->MillisecondsToTicks(c.ms, &t), S_OK);
        EXPECT_EQ(t, c.ticks) << c.ms;
    }
    struct ToMs {
        int64_t ticks;
        int32_t ms;
    };
    // Division by 10,000 drops the fraction toward zero: 19,999 gives 1 and -9,999 gives 0, not
    // -1. The quotient is then cut to 32 bits: 2^31 turns into the smallest int32_t and 2^32 into
    // 0.
    const ToMs cases[] = {
        {19'999, 1},         {-9'999, 0},
        {-10'000, -1},       {10'000LL << 31, std::numeric_limits<int32_t>::min()},  // low 32 bits of the quotient
        {10'000LL << 32, 0},
    };
    for (const ToMs& c : cases) {
        // The 7 is none of the expected results, so an answer left unwritten fails the check.
        int32_t ms = 7;
        ASSERT_EQ(timer->TicksToMilliseconds(c.ticks, &ms), S_OK);
        EXPECT_EQ(ms, c.ms) << c.ticks;
    }
}

TEST_F(VNTimerTest, ClosedTimerRefusesEveryMember) {
    auto closable = timer.As<plat::IClosable>();
    ASSERT_EQ(closable->Close(), S_OK);
    // A second Close succeeds as well and does not report that the object is closed.
    ASSERT_EQ(closable->Close(), S_OK);
    // Both start at 5 and must be 0 at the end: a refused call clears its out value as well as
    // returning RO_E_CLOSED.
    int64_t v = 5;
    int32_t ms = 5;
    EXPECT_EQ(timer->get_Frequency(&v), RO_E_CLOSED);
    EXPECT_EQ(timer->get_ElapsedTicks(&v), RO_E_CLOSED);
    EXPECT_EQ(timer->Restart(), RO_E_CLOSED);
    EXPECT_EQ(timer->SetElapsed(1), RO_E_CLOSED);
    EXPECT_EQ(timer->MillisecondsToTicks(1, &v), RO_E_CLOSED);
    EXPECT_EQ(timer->TicksToMilliseconds(1, &ms), RO_E_CLOSED);
    EXPECT_EQ(timer->MillisecondsSince(1, &ms), RO_E_CLOSED);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ms, 0);
}

TEST(Placeholders, AnswerWhatTheirRowsList) {
    struct Case {
        std::u16string_view name;
        std::vector<GUID> answers;
        std::vector<GUID> misses;
    };
    // The misses matter as much as the answers. IClosable is answered by _VNVideoSource and
    // _VNMachineControl and refused by the other three, and none of the five answers
    // IVNInputSource.
    const Case cases[] = {
        {u"Velnar.Engine.NotUsed._VNVideoSource",
         {IVNVideoSource::iid, plat::IClosable::iid},
         {IVNAudioSource::iid, IVNInputSource::iid}},
        {u"Velnar.Engine.NotUsed._VNMachineControl",
         {IVNMachineControl::iid, plat::IClosable::iid},
         {IVNMachine::iid, IVNInputSource::iid}},
        {u"Velnar.Engine.NotUsed._VNAudioSource", {IVNAudioSource::iid}, {plat::IClosable::iid, IVNInputSource::iid}},
        {u"Velnar.Engine.NotUsed._VNVideoRenderer",
         {NotUsed::I_VNVideoRendererPublicNonVirtuals::iid, IVNVideoRenderer::iid, IVNVideoRendererContext::iid},
         {plat::IClosable::iid, IVNInputSource::iid}},
        {u"Velnar.Engine.NotUsed._VNMachine",
         {IVNMachine::iid, IVNMachineControl::iid, IVNVideoSource::iid, IVNAudioSource::iid, IVNInputSink::iid},
         {plat::IClosable::iid, IVNInputSource::iid}},
    };
    for (const Case& c : cases) {
        auto object = Activate<IInspectable>(c.name);
        ASSERT_TRUE(object) << Narrow(c.name);
        for (const GUID& iid : c.answers) {
            // Declared inside the loop, so the reference from one query is released before the
            // next one is made.
            ComPtr<IUnknown> p;
            EXPECT_EQ(object->QueryInterface(iid, p.PutVoid()), S_OK) << Narrow(c.name);
        }
        for (const GUID& iid : c.misses) {
            ComPtr<IUnknown> p;
            EXPECT_EQ(object->QueryInterface(iid, p.PutVoid()), E_NOINTERFACE) << Narrow(c.name);
        }
    }
}

TEST(Placeholders, EmptyAnswers) {
    auto machine = Activate<IVNMachine>(u"Velnar.Engine.NotUsed._VNMachine");
    ASSERT_TRUE(machine);
    // These are further interfaces of the one machine object, so the answers below all come from a
    // single instance.
    auto video = machine.As<IVNVideoSource>();
    auto audio = machine.As<IVNAudioSource>();
    auto control = machine.As<IVNMachineControl>();
    // Preset to values the placeholder should not return, so that the 0 and the false below must
    // have been written.
    int32_t i = 9;
    bool b = true;
    ComPtr<plat::IBuffer> buffer;
    EXPECT_EQ(video->get_Width(&i), S_OK);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(video->get_FrameBuffer(buffer.Put()), S_OK);
    EXPECT_FALSE(buffer);
    // The call itself succeeds and the refusal comes through the out value; the loop below then
    // shows that the format still reads as zeros.
    EXPECT_EQ(audio->SetFormat(1, 2, 48000, 16, 4, &b), S_OK);
    EXPECT_FALSE(b);
    for (auto get : {&IVNAudioSource::get_FormatTag, &IVNAudioSource::get_Channels, &IVNAudioSource::get_SampleRate,
                     &IVNAudioSource::get_BlockAlign, &IVNAudioSource::get_BitsPerSample}) {
        // Reset for each getter, or the 0 written by one would hide a later one that writes
        // nothing.
        i = 9;
        EXPECT_EQ((audio.Get()->*get)(&i), S_OK);
        EXPECT_EQ(i, 0) << "SetFormat changed nothing";
    }
    EXPECT_EQ(audio->get_SampleBuffer(buffer.Put()), S_OK);
    EXPECT_FALSE(buffer);
    b = true;
    EXPECT_EQ(control->Method3(1, 2, &b), S_OK);
    EXPECT_FALSE(b);
    EXPECT_EQ(machine.As<IVNInputSink>()->Method1(), S_OK);

    auto renderer = Activate<IVNVideoRendererContext>(u"Velnar.Engine.NotUsed._VNVideoRenderer");
    ASSERT_TRUE(renderer);
    plat::Size size{1, 1};
    ASSERT_EQ(renderer->get_LogicalSize(&size), S_OK);
    EXPECT_EQ(size.Width, 0);
    EXPECT_EQ(size.Height, 0);
    plat::Rect rect{};
    ASSERT_EQ(renderer->get_VideoRect(&rect), S_OK);
    // The empty rectangle has negative sizes and an infinite origin. It is not the all-zero
    // rectangle that rect starts as, so a getter that wrote nothing would fail here.
    EXPECT_TRUE(rect.Width < 0 && rect.Height < 0 && std::isinf(rect.X));
    ComPtr<IVNObjectContextPublicNonVirtuals> context;
    EXPECT_EQ(renderer->get_Direct2DContext(context.Put()), S_OK);
    EXPECT_FALSE(context);
    EXPECT_EQ(renderer.As<IVNVideoRenderer>()->Render(), S_OK);
}

TEST(Placeholders, EventsWorkUntilClose) {
    auto control = Activate<IVNMachineControl>(u"Velnar.Engine.NotUsed._VNMachineControl");
    ASSERT_TRUE(control);
    int calls = 0;
    auto handler =
        rt::MakeDelegate<MachineEventHandler>([&](IInspectable*, plat::IMap<HSTRING, HSTRING>*) { ++calls; });
    EventRegistrationToken token{};
    ASSERT_EQ(control->add_Event1(handler.Get(), &token), S_OK);
    EXPECT_NE(token.value, 0);
    ASSERT_EQ(control->remove_Event1(token), S_OK);
    // Registered again so that the Close below happens with a handler still attached; the first
    // registration was already removed.
    ASSERT_EQ(control->add_Event1(handler.Get(), &token), S_OK);
    ASSERT_EQ(control.As<plat::IClosable>()->Close(), S_OK);
    EXPECT_EQ(calls, 0) << "nothing raises it";

    bool b = true;
    int32_t i = 1;
    EXPECT_EQ(control->get_Property1(&b), RO_E_CLOSED);
    for (auto method : {&IVNMachineControl::Method1, &IVNMachineControl::Method2, &IVNMachineControl::Method4,
                        &IVNMachineControl::Method5})
        EXPECT_EQ((control.Get()->*method)(), RO_E_CLOSED);
    EXPECT_EQ(control->Method3(0, 0, &b), RO_E_CLOSED);
    EXPECT_EQ(control->get_Property2(&i), RO_E_CLOSED);
    EXPECT_EQ(control->add_Event1(handler.Get(), &token), RO_E_CLOSED);
    // Removing is refused after Close too, so a caller has to give its tokens back before closing.
    EXPECT_EQ(control->remove_Event1(token), RO_E_CLOSED);

    auto video = Activate<IVNVideoSource>(u"Velnar.Engine.NotUsed._VNVideoSource");
    auto videoHandler = rt::MakeDelegate<VideoFormatChangedHandler>([](IVNVideoSource*, IInspectable*) {});
    ASSERT_EQ(video.As<plat::IClosable>()->Close(), S_OK);
    EXPECT_EQ(video->add_FormatChanged(videoHandler.Get(), &token), RO_E_CLOSED);
}

TEST(Enumerations, ConvertToTheirNames) {
    struct Case {
        std::u16string_view text;
        std::u16string_view expected;
    };
    // A value without a name converts to the full name of its enumeration, not to its number: 99
    // gives Velnar.Engine.VNInputCommands. The rows check this for three enumerations, next to
    // values that do have names.
    const Case cases[] = {
        {ToText(VNInputCommands::Unknown), u"Unknown"},
        {ToText(VNInputCommands::Scroll), u"Scroll"},
        {ToText(VNInputCommands::Browse), u"Browse"},
        {ToText(static_cast<VNInputCommands>(16)), u"Velnar.Engine.VNInputCommands"},
        {ToText(static_cast<VNInputCommands>(99)), u"Velnar.Engine.VNInputCommands"},
        {ToText(VNGamepadButtons::JOYPAD_B), u"JOYPAD_B"},
        {ToText(VNGamepadButtons::JOYPAD_R3), u"JOYPAD_R3"},
        {ToText(static_cast<VNGamepadButtons>(16)), u"Velnar.Engine.VNGamepadButtons"},
        {ToText(VNKeyboardKeys::F15), u"F15"},
        {ToText(static_cast<VNKeyboardKeys>(499)), u"Velnar.Engine.VNKeyboardKeys"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << Narrow(c.expected);
}

}  // namespace
