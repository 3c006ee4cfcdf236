// The platform stand-in's component-model core: strings, buffers, the UI thread and
// its dispatcher, the performance counter, faults, collections and async operations.
#include <TestSupport.h>

#include <platform/Dispatcher.h>
#include <platform/Streams.h>
#include <platform/Timing.h>
#include <platform/sim/Sim.h>
#include <runtime/Async.h>
#include <runtime/Collections.h>
#include <runtime/Events.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace test;

// Duplicating an owned string adds a count to the same handle, so s and d each need their own
// delete. The text is read through d after s is deleted, which fails if the delete of one handle
// frees the text under the other.
TEST(HString, CreateDuplicateDelete) {
    HSTRING s = nullptr;
    ASSERT_EQ(WindowsCreateString(u"frame", 5, &s), S_OK);
    EXPECT_EQ(WindowsGetStringLen(s), 5u);
    HSTRING d = nullptr;
    ASSERT_EQ(WindowsDuplicateString(s, &d), S_OK);
    EXPECT_EQ(d, s) << "owned strings are shared by count";
    WindowsDeleteString(s);
    EXPECT_EQ(plat::View(d), u"frame");
    WindowsDeleteString(d);
}

// The empty string is the null handle, so the two S_OK rows expect a null result just as the
// refused ones do. A caller therefore tells failure from an empty string by the code, not by the
// handle.
TEST(HString, BadArgumentsAndEmptyStrings) {
    struct Case {
        const char* what;
        const char16_t* source;
        uint32_t length;
        HRESULT expected;
    };
    // Length 2 makes the terminator check look at element 2, the u'c', so the missing terminator
    // is found without reading past the array.
    const char16_t unterminated[3] = {u'a', u'b', u'c'};
    const Case cases[] = {
        {"null source with a length", nullptr, 3, E_POINTER},
        {"length beyond any buffer", u"x", 0x80000000u, E_INVALIDARG},
        {"empty", u"", 0, S_OK},
        {"null and empty", nullptr, 0, S_OK},
    };
    for (const Case& c : cases) {
        // A junk non-null handle goes in, so a call that returns without writing its out parameter
        // fails the null check below.
        HSTRING s = reinterpret_cast<HSTRING>(1);
        EXPECT_EQ(WindowsCreateString(c.source, c.length, &s), c.expected) << c.what;
        EXPECT_EQ(s, nullptr) << c.what;
    }
    EXPECT_EQ(WindowsCreateString(u"x", 1, nullptr), E_INVALIDARG);

    HSTRING_HEADER header;
    HSTRING r = nullptr;
    EXPECT_EQ(WindowsCreateStringReference(unterminated, 2, &header, &r), E_INVALIDARG) << "not 0-terminated";
    EXPECT_EQ(WindowsCreateStringReference(u"abc", 3, nullptr, &r), E_INVALIDARG);
    EXPECT_EQ(WindowsGetStringLen(nullptr), 0u);
    uint32_t n = 9;
    // The null handle reads as an empty string: the buffer pointer is still usable and the length
    // is overwritten from 9 to 0.
    EXPECT_NE(WindowsGetStringRawBuffer(nullptr, &n), nullptr);
    EXPECT_EQ(n, 0u);
}

// A reference string borrows the caller's characters, so a duplicate cannot share them by count as
// an owned string does; it has to copy. Changing text[0] afterwards would show through copy if it
// still pointed at the array.
TEST(HString, DuplicateOfAReferenceOutlivesItsBuffer) {
    char16_t text[] = u"temporary";
    HSTRING copy = nullptr;
    {
        plat::HStringReference ref(text, 9);
        ASSERT_EQ(WindowsDuplicateString(ref.Get(), &copy), S_OK);
        EXPECT_NE(copy, ref.Get());
    }
    text[0] = u'X';
    EXPECT_EQ(plat::View(copy), u"temporary");
    WindowsDeleteString(copy);
}

// Returns an empty pointer when the factory or the create fails. The checks are EXPECT because
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one;
// callers assert the pointer themselves.
ComPtr<plat::IBuffer> NewBuffer(uint32_t capacity) {
    ComPtr<plat::IBufferFactory> factory;
    EXPECT_EQ(GetFactory(u"Windows.Storage.Streams.Buffer", factory), S_OK);
    ComPtr<plat::IBuffer> buffer;
    if (factory) {
        EXPECT_EQ(factory->Create(capacity, buffer.Put()), S_OK);
    }
    return buffer;
}

// The capacity itself is the largest length accepted: with capacity 16, 16 passes and 17 is
// refused, leaving the earlier 16 in place.
TEST(Buffer, LengthNeverExceedsCapacity) {
    auto buffer = NewBuffer(16);
    ASSERT_TRUE(buffer);
    uint32_t value = 0;
    ASSERT_EQ(buffer->get_Capacity(&value), S_OK);
    EXPECT_EQ(value, 16u);
    EXPECT_EQ(buffer->put_Length(16), S_OK);
    EXPECT_EQ(buffer->put_Length(17), E_INVALIDARG);
    ASSERT_EQ(buffer->get_Length(&value), S_OK);
    EXPECT_EQ(value, 16u) << "a refused length changes nothing";

    auto bytes = buffer.As<plat::IBufferByteAccess>();
    uint8_t* data = nullptr;
    ASSERT_EQ(bytes->Buffer(&data), S_OK);
    ASSERT_NE(data, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(data[i], 0) << "zero-filled at " << i;
}

TEST(Buffer, ZeroCapacityAndInjectedFailure) {
    auto empty = NewBuffer(0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->put_Length(1), E_INVALIDARG);

    // Without a count the fault covers a single call. It is named after Buffer.Create, so getting
    // the factory on the way there still succeeds and only the first Create consumes it.
    plat::sim::SetFault("Buffer.Create", E_OUTOFMEMORY);
    ComPtr<plat::IBufferFactory> factory;
    ASSERT_EQ(GetFactory(u"Windows.Storage.Streams.Buffer", factory), S_OK);
    ComPtr<plat::IBuffer> buffer;
    EXPECT_EQ(factory->Create(4, buffer.Put()), E_OUTOFMEMORY);
    EXPECT_EQ(factory->Create(4, buffer.Put()), S_OK) << "the fault was for one call";
    plat::sim::ClearFaults();
}

ComPtr<plat::ICoreDispatcher> Dispatcher() {
    ComPtr<plat::ICoreDispatcher> d;
    EXPECT_EQ(PlatGetUiDispatcher(d.Put()), S_OK);
    return d;
}

// The callable is copied into a delegate whose local pointer goes away at the end of the
// statement, so the queued work lives on the reference the dispatcher holds. Callers that capture
// locals by reference must wait for the UI thread to go idle before those locals end.
template <class F>
ComPtr<plat::IAsyncAction> Post(plat::CoreDispatcherPriority priority, F f) {
    ComPtr<plat::IAsyncAction> action;
    EXPECT_EQ(Dispatcher()->RunAsync(priority, rt::MakeDelegate<plat::IDispatchedHandler>(f).Get(), action.Put()),
              S_OK);
    return action;
}

// The UI thread is kept busy in one handler while the rest are queued in a mixed order, so the
// recorded order shows the queue's choice and not the speed of the posting thread.
TEST(Dispatcher, RunsByPriorityThenOrderNeverInline) {
    std::mutex m;
    std::vector<int> order;
    auto record = [&](int v) {
        std::lock_guard lock(m);
        order.push_back(v);
    };
    // started tells the test that the first handler occupies the UI thread, and release lets it go
    // on. Without the wait for started, the High item could be queued early enough to run ahead of
    // the 0.
    std::atomic<bool> started{false}, release{false};
    // Hold the UI thread so that everything below queues up behind it.
    Post(plat::CoreDispatcherPriority::Normal, [&] {
        started = true;
        while (!release) std::this_thread::yield();
        // Posted from the UI thread itself: still a later turn.
        Post(plat::CoreDispatcherPriority::High, [&] { record(9); });
        // Recorded after 9 has been posted: if a post from the UI thread ran its handler inline, 9
        // would come before 0.
        record(0);
    });
    while (!started) std::this_thread::yield();
    Post(plat::CoreDispatcherPriority::Low, [&] { record(4); });
    Post(plat::CoreDispatcherPriority::Normal, [&] { record(2); });
    Post(plat::CoreDispatcherPriority::High, [&] { record(1); });
    Post(plat::CoreDispatcherPriority::Normal, [&] { record(3); });
    Post(plat::CoreDispatcherPriority::Idle, [&] { record(5); });
    release = true;
    // The handlers refer to order, m and the flags on this stack frame, so they must all have run
    // before the test reads the vector or returns.
    plat::sim::WaitForUiIdle();
    // 0 is the handler already running. Then High goes first in posting order: 1 was queued before
    // release and 9 after it. Next come Normal 2 and 3, then Low 4 and Idle 5, although 4 was
    // posted first.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 9, 2, 3, 4, 5}));
}

// A handler may return nothing, which counts as S_OK, or an HRESULT, which becomes the action's
// result. A failing handler does not fail RunAsync; the code shows only in GetResults and in the
// Error status.
TEST(Dispatcher, ActionReportsTheHandlersResult) {
    auto ok = Post(plat::CoreDispatcherPriority::Normal, [] {});
    auto failing = Post(plat::CoreDispatcherPriority::Normal, [] { return E_ACCESSDENIED; });
    plat::sim::WaitForUiIdle();
    EXPECT_EQ(ok->GetResults(), S_OK);
    EXPECT_EQ(failing->GetResults(), E_ACCESSDENIED);
    auto info = failing.As<plat::IAsyncInfo>();
    plat::AsyncStatus status{};
    ASSERT_EQ(info->get_Status(&status), S_OK);
    EXPECT_EQ(status, plat::AsyncStatus::Error);

    // Starts as true so that the false expected on the test thread must have been written by the
    // call. The same query on the UI thread then turns it back to true.
    bool threadAccess = true;
    ASSERT_EQ(Dispatcher()->get_HasThreadAccess(&threadAccess), S_OK);
    EXPECT_FALSE(threadAccess);
    plat::sim::RunOnUiThread([&] { Dispatcher()->get_HasThreadAccess(&threadAccess); });
    EXPECT_TRUE(threadAccess);
    ComPtr<plat::IAsyncAction> none;
    EXPECT_EQ(Dispatcher()->RunAsync(plat::CoreDispatcherPriority::Normal, nullptr, none.Put()), E_INVALIDARG);
}

// An operation completes once and takes one completed handler in its life. Reading the result
// before completion is an illegal call, and a second handler is refused even though the first has
// already run.
TEST(AsyncOperation, CompletedHandlerIsSetOnceAndRunsAtOnceWhenLate) {
    auto op = rt::Make<rt::AsyncOperation<int32_t>>();
    int32_t result = 0;
    EXPECT_EQ(op->GetResults(&result), E_ILLEGAL_METHOD_CALL);
    int calls = 0;
    auto handler = rt::MakeDelegate<plat::AsyncOperationCompletedHandler<int32_t>>(
        [&](plat::IAsyncOperation<int32_t>* o, plat::AsyncStatus s) {
            ++calls;
            EXPECT_EQ(s, plat::AsyncStatus::Completed);
            EXPECT_EQ(o->GetResults(&result), S_OK);
        });
    // Completes before any handler is set, so the call to the handler can only come from
    // put_Completed itself.
    op->Complete(41);
    ASSERT_EQ(op->put_Completed(handler.Get()), S_OK);
    EXPECT_EQ(calls, 1) << "a handler set after completion runs at once";
    EXPECT_EQ(result, 41);
    EXPECT_EQ(op->put_Completed(handler.Get()), E_ILLEGAL_DELEGATE_ASSIGNMENT);
    // Neither a second value nor a failure may replace the 41 already published.
    op->Complete(7);
    op->Fail(E_FAIL);
    ASSERT_EQ(op->GetResults(&result), S_OK) << "later completions change nothing";
    EXPECT_EQ(result, 41);
}

TEST(AsyncOperation, RacingCompletionsKeepTheResultOfTheOneThatCompleted) {
    // The handler runs on the thread whose Complete won; the result it reads must be that
    // thread's, in every round.
    for (int round = 0; round < 2000; ++round) {
        auto op = rt::Make<rt::AsyncOperation<int32_t>>();
        std::atomic<int32_t> winner{0}, seen{0};
        // Each thread has its own copy, set just before the race. The handler reads the copy of
        // the thread it runs on, which identifies the winning Complete without asking the
        // operation.
        thread_local int32_t mine = 0;
        auto handler = rt::MakeDelegate<plat::AsyncOperationCompletedHandler<int32_t>>(
            [&](plat::IAsyncOperation<int32_t>* o, plat::AsyncStatus) {
                int32_t r = 0;
                o->GetResults(&r);
                winner = mine;
                seen = r;
            });
        ASSERT_EQ(op->put_Completed(handler.Get()), S_OK);
        std::atomic<bool> go{false};
        auto complete = [&](int32_t v) {
            mine = v;
            // Both threads spin here so that they reach Complete as close together as possible;
            // otherwise the first thread would usually finish before the second began.
            while (!go.load()) {
            }
            op->Complete(v);
        };
        std::thread a(complete, 1), b(complete, 2);
        go = true;
        a.join();
        b.join();
        // Zero would mean that the handler ran on neither racing thread, or not at all. If thread
        // a wins, winner is 1 and seen must be 1 too; a 2 would mean the loser had overwritten the
        // result.
        ASSERT_NE(winner.load(), 0) << "round " << round;
        ASSERT_EQ(seen.load(), winner.load()) << "round " << round;
    }
}

TEST(PerformanceCounter, FixedFrequencyAndManualSteps) {
    int64_t f = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f, 10'000'000);
    int64_t a = 0, b = 0;
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    EXPECT_LE(a, b);
    // From here the counter moves only through AdvancePerformanceCounter, which makes the
    // difference below exactly 1234 ticks, or 123.4 microseconds at this frequency. The switch is
    // global, so it is set back before the test ends.
    plat::sim::SetManualPerformanceCounter(true);
    QueryPerformanceCounter(&a);
    EXPECT_GE(a, b) << "switching to manual never goes back";
    plat::sim::AdvancePerformanceCounter(1234);
    QueryPerformanceCounter(&b);
    EXPECT_EQ(b - a, 1234);
    plat::sim::SetManualPerformanceCounter(false);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

// RoActivateInstance gets its factory through RoGetActivationFactory, so a fault on the inner call
// surfaces as the result of the outer one. With a count of 2 the third call succeeds, and
// CallCount includes failed and successful calls: 3.
TEST(Faults, NamedCallFailsTheChosenNumberOfTimes) {
    plat::sim::ClearFaults();
    plat::sim::SetFault("RoGetActivationFactory", E_ACCESSDENIED, 2);
    plat::HString name(u"Velnar.Engine.VNTimer");
    for (HRESULT expected : {E_ACCESSDENIED, E_ACCESSDENIED, S_OK}) {
        ComPtr<IInspectable> object;
        EXPECT_EQ(RoActivateInstance(name.Get(), object.Put()), expected);
    }
    EXPECT_EQ(plat::sim::CallCount("RoGetActivationFactory"), 3);
    // A count of -1 does not run out; it holds until the faults are cleared, which must happen
    // before other tests activate anything.
    plat::sim::SetFault("RoGetActivationFactory", E_FAIL, -1);
    for (int i = 0; i < 3; ++i) {
        ComPtr<IInspectable> object;
        EXPECT_EQ(RoActivateInstance(name.Get(), object.Put()), E_FAIL);
    }
    plat::sim::ClearFaults();
}

// Only the extents are checked: a negative position such as (-3, -4) is accepted. The empty
// rectangle has infinitely negative extents, so it comes from EmptyRect and is recognised by a
// width or height below zero.
TEST(Geometry, NegativeExtentsAreRefused) {
    plat::Size size{1, 1};
    EXPECT_EQ(plat::MakeSize(-1, 2, &size), E_INVALIDARG);
    EXPECT_EQ(size.Width, 1) << "unchanged";
    plat::Rect rect{};
    EXPECT_EQ(plat::MakeRect(0, 0, 2, -0.5f, &rect), E_INVALIDARG);
    EXPECT_EQ(plat::MakeRect(-3, -4, 2, 1, &rect), S_OK);
    constexpr plat::Rect empty = plat::EmptyRect();
    EXPECT_TRUE(empty.X > 0 && std::isinf(empty.X) && std::isinf(empty.Y));
    EXPECT_TRUE(empty.Width < 0 && std::isinf(empty.Width) && std::isinf(empty.Height));
}

TEST(Collections, VectorBoundsAndViews) {
    auto v = rt::Make<rt::Vector<int32_t>>();
    ASSERT_EQ(v->Append(10), S_OK);
    ASSERT_EQ(v->Append(30), S_OK);
    ASSERT_EQ(v->InsertAt(1, 20), S_OK);
    ComPtr<plat::IVectorView<int32_t>> view;
    ASSERT_EQ(v->GetView(view.Put()), S_OK);
    ASSERT_EQ(v->Clear(), S_OK);
    uint32_t size = 0;
    ASSERT_EQ(view->get_Size(&size), S_OK);
    EXPECT_EQ(size, 3u) << "a view is a snapshot";
    int32_t items[4] = {};
    uint32_t got = 0;
    // Asks for 4 items from index 1 of {10, 20, 30}. Running short is not an error: the call
    // succeeds and got says that 2 were copied.
    ASSERT_EQ(view->GetMany(1, 4, items, &got), S_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(items[0], 20);
    EXPECT_EQ(items[1], 30);

    struct Case {
        const char* what;
        HRESULT hr;
    };
    // The calls in the table run against v after Clear, so its size is 0. InsertAt uses index 1
    // because index 0 equals the size, where inserting is still allowed.
    int32_t item = 0;
    const Case cases[] = {
        {"GetAt past the end", v->GetAt(0, &item)},   {"SetAt past the end", v->SetAt(0, 1)},
        {"InsertAt past the end", v->InsertAt(1, 1)}, {"RemoveAt past the end", v->RemoveAt(0)},
        {"RemoveAtEnd of empty", v->RemoveAtEnd()},   {"GetMany from past the end", v->GetMany(1, 1, items, &got)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hr, E_BOUNDS) << c.what;
}

// Keys go in as b, a, b. The third insert finds b present and reports a replacement, so the map
// still holds two pairs and the iteration yields each key once, sorted by text and not by
// insertion.
TEST(Collections, MapLookupAndIteration) {
    auto m = rt::Make<rt::Map<HSTRING, HSTRING>>();
    plat::HString k1(u"b"), k2(u"a"), v1(u"two"), v2(u"one");
    bool replaced = true;
    ASSERT_EQ(m->Insert(k1.Get(), v1.Get(), &replaced), S_OK);
    EXPECT_FALSE(replaced);
    ASSERT_EQ(m->Insert(k2.Get(), v2.Get(), &replaced), S_OK);
    ASSERT_EQ(m->Insert(k1.Get(), v1.Get(), &replaced), S_OK);
    EXPECT_TRUE(replaced);
    plat::HString value;
    ASSERT_EQ(m->Lookup(k2.Get(), value.Put()), S_OK);
    EXPECT_EQ(value.View(), u"one");
    plat::HString missing(u"c");
    EXPECT_EQ(m->Lookup(missing.Get(), value.Put()), E_BOUNDS);
    EXPECT_EQ(m->Remove(missing.Get()), E_BOUNDS);

    ComPtr<plat::IIterator<plat::IKeyValuePair<HSTRING, HSTRING>*>> it;
    using Pairs = plat::IIterable<plat::IKeyValuePair<HSTRING, HSTRING>*>;
    ASSERT_EQ(m.As<Pairs>()->First(it.Put()), S_OK);
    std::u16string keys;
    bool has = false;
    // get_HasCurrent comes first so that an empty map would skip the body; MoveNext then reports
    // whether there is another current pair.
    for (it->get_HasCurrent(&has); has; it->MoveNext(&has)) {
        ComPtr<plat::IKeyValuePair<HSTRING, HSTRING>> pair;
        ASSERT_EQ(it->get_Current(pair.Put()), S_OK);
        plat::HString key;
        pair->get_Key(key.Put());
        keys += key.View();
    }
    EXPECT_EQ(keys, u"ab") << "in key order";
}

}  // namespace
