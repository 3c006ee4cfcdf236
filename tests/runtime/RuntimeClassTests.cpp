// The runtime-class machinery as a host meets it: through activation by name of the
// built libraries (the engine component and the test component).
#include <TestComponent.h>
#include <TestSupport.h>
#include <Velnar/Engine/Contracts.h>

#include <platform/Activation.h>
#include <platform/Xaml.h>
#include <platform/sim/Sim.h>
#include <runtime/Events.h>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace test;
using Velnar::Testing::IComposed;
using Velnar::Testing::IWidget;
using Velnar::Testing::IWidgetStatics;
using Velnar::Testing::WidgetChangedHandler;

ComPtr<IWidget> NewWidget() { return Activate<IWidget>(u"Velnar.Testing.Widget"); }

// The derived name keeps the namespace and puts two underscores before the class name. A class
// that already starts with one gets three: _VNMachine becomes ___VNMachineActivationFactory.
TEST(Factories, ReportTheirDerivedNames) {
    struct Case {
        std::u16string_view className;
        std::u16string_view factoryName;
    };
    const Case cases[] = {
        {u"Velnar.Engine.VNInputEventArgs", u"Velnar.Engine.__VNInputEventArgsActivationFactory"},
        {u"Velnar.Engine.NotUsed._VNMachine", u"Velnar.Engine.NotUsed.___VNMachineActivationFactory"},
        {u"Velnar.Engine.NotUsed._VNVideoRenderer", u"Velnar.Engine.NotUsed.___VNVideoRendererActivationFactory"},
        {u"Velnar.Engine.NotUsed._VNAudioSource", u"Velnar.Engine.NotUsed.___VNAudioSourceActivationFactory"},
        {u"Velnar.Engine.NotUsed._VNMachineControl", u"Velnar.Engine.NotUsed.___VNMachineControlActivationFactory"},
        {u"Velnar.Engine.NotUsed._VNVideoSource", u"Velnar.Engine.NotUsed.___VNVideoSourceActivationFactory"},
        {u"Velnar.Engine.VNObjectContext", u"Velnar.Engine.__VNObjectContextActivationFactory"},
        {u"Velnar.Engine.VNTimer", u"Velnar.Engine.__VNTimerActivationFactory"},
        {u"Velnar.Testing.Widget", u"Velnar.Testing.__WidgetActivationFactory"},
    };
    for (const Case& c : cases) {
        ComPtr<plat::IActivationFactory> factory;
        ASSERT_EQ(GetFactory(c.className, factory), S_OK) << Narrow(c.className);
        EXPECT_EQ(ClassName(factory.Get()), c.factoryName);
        ComPtr<IInspectable> object;
        ASSERT_EQ(factory->ActivateInstance(object.Put()), S_OK) << Narrow(c.className);
        EXPECT_EQ(ClassName(object.Get()), c.className);
        // Starts at a value other than the expected BaseTrust, so a call that wrote nothing would
        // be noticed.
        TrustLevel trust = FullTrust;
        EXPECT_EQ(factory->GetTrustLevel(&trust), S_OK);
        EXPECT_EQ(trust, BaseTrust);
    }
}

// Each row stops at a later stage of activation: the name itself, the registration, loading the
// library, its class table, and finally the factory. The distinct codes tell a host which stage
// failed.
TEST(Activation, FailuresByName) {
    struct Case {
        const char* what;
        std::u16string_view name;
        HRESULT expected;
    };
    // Registering succeeds although the library cannot be loaded; the load is tried only when the
    // class is activated. The second registration names a library that does load but has no entry
    // for the class.
    ASSERT_EQ(RoRegisterActivatableClass(u"Velnar.Testing.Missing", "libVelnar.NoSuchLibrary.so"), S_OK);
    ASSERT_EQ(RoRegisterActivatableClass(u"Velnar.Testing.NotInTable", "libVelnar.Testing.Component.so"), S_OK);
    const Case cases[] = {
        {"empty name", u"", E_INVALIDARG},
        {"unregistered name", u"Velnar.Engine.NoSuchClass", REGDB_E_CLASSNOTREG},
        {"library that does not load", u"Velnar.Testing.Missing", E_MOD_NOT_FOUND},
        {"name the library's table lacks", u"Velnar.Testing.NotInTable", CLASS_E_CLASSNOTAVAILABLE},
        {"abstract base", u"Velnar.Testing.Abstract", E_NOTIMPL},
    };
    for (const Case& c : cases) {
        ComPtr<IInspectable> object;
        plat::HString name(c.name);
        EXPECT_EQ(RoActivateInstance(name.Get(), object.Put()), c.expected) << c.what;
        EXPECT_FALSE(object) << c.what;
    }
    ComPtr<IInspectable> object;
    // The null handle is the empty string, so it gets the same answer as the first row.
    EXPECT_EQ(RoActivateInstance(nullptr, object.Put()), E_INVALIDARG);
    plat::HString name(u"Velnar.Engine.VNTimer");
    EXPECT_EQ(RoActivateInstance(name.Get(), nullptr), E_POINTER);
}

// An abstract class is still known by name and its factory can be fetched. Only ActivateInstance
// refuses, so the factory's other interfaces remain reachable.
TEST(Activation, RefusingFactoryStillAnswersItsInterfaces) {
    ComPtr<plat::IActivationFactory> factory;
    ASSERT_EQ(GetFactory(u"Velnar.Testing.Abstract", factory), S_OK);
    EXPECT_TRUE(factory.TryAs<Velnar::Testing::IAbstractFactory>());
    ComPtr<IInspectable> object;
    EXPECT_EQ(factory->ActivateInstance(object.Put()), E_NOTIMPL);
}

// The class is found and its factory made, but that factory lacks the interface asked for. The
// code is therefore E_NOINTERFACE and not one of the class lookup codes, and the out pointer stays
// empty.
TEST(Activation, UnsupportedFactoryInterfaceIsAMiss) {
    ComPtr<Velnar::Engine::IVNObjectContextFactory> wrong;
    EXPECT_EQ(GetFactory(u"Velnar.Engine.VNTimer", wrong), E_NOINTERFACE);
    EXPECT_FALSE(wrong);
}

TEST(Objects, InterfaceMissAndNullOut) {
    auto widget = NewWidget();
    ASSERT_TRUE(widget);
    // A junk non-null pointer shows that a missed query clears its out parameter and does not
    // merely return a failure.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(widget->QueryInterface(Velnar::Engine::IVNTimerPublicNonVirtuals::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(widget->QueryInterface(IWidget::iid, nullptr), E_POINTER);
    EXPECT_EQ(widget->get_Value(nullptr), E_POINTER);
    // With both arguments null the missing token decides the code. Only once there is somewhere to
    // write the token does the null handler give E_INVALIDARG.
    EXPECT_EQ(widget->add_Changed(nullptr, nullptr), E_POINTER);
    EventRegistrationToken token{};
    EXPECT_EQ(widget->add_Changed(nullptr, &token), E_INVALIDARG);
}

// Whichever interface is asked for, the pointer must lead back to the same object, or hosts that
// compare identities would see several objects where there is one.
TEST(Objects, AnswerTheCommonInterfacesWithOneIdentity) {
    auto widget = NewWidget();
    ASSERT_TRUE(widget);
    for (const GUID& iid : {IUnknown::iid, IInspectable::iid, plat::IWeakReferenceSource::iid, plat::IAgileObject::iid,
                            plat::IMarshal::iid, plat::IClosable::iid}) {
        ComPtr<IUnknown> p;
        ASSERT_EQ(widget->QueryInterface(iid, p.PutVoid()), S_OK);
        EXPECT_TRUE(plat::SameObject(p.Get(), widget.Get()));
    }
    // GetIids lists fewer interfaces than the object answers: IUnknown, IInspectable, IAgileObject
    // and IMarshal were all answered above but are not among the three.
    uint32_t count = 0;
    GUID* iids = nullptr;
    ASSERT_EQ(widget->GetIids(&count, &iids), S_OK);
    // The array belongs to the caller. It is copied and freed before the first assertion on it,
    // because a failing ASSERT returns from the test at once and would leak it.
    std::vector<GUID> listed(iids, iids + count);
    CoTaskMemFree(iids);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], IWidget::iid);
    EXPECT_EQ(listed[1], plat::IClosable::iid);
    EXPECT_EQ(listed[2], plat::IWeakReferenceSource::iid);
}

// A code thrown inside the component comes back from the method as the same code, with no mapping
// to a general failure. The object stays usable afterwards: its value is still the initial 0.
TEST(Objects, ExceptionsBecomeTheirCodes) {
    auto widget = NewWidget();
    ASSERT_TRUE(widget);
    for (HRESULT code : {E_FAIL, E_ACCESSDENIED, E_BOUNDS, static_cast<HRESULT>(0x887A0005)})
        EXPECT_EQ(widget->Fail(code), code);
    EXPECT_EQ(widget->put_Value(-1), E_INVALIDARG);
    int32_t value = 5;
    EXPECT_EQ(widget->get_Value(&value), S_OK);
    EXPECT_EQ(value, 0) << "a refused put changes nothing";
}

// Collects what the boundary reports while it lives.
class FailureLog {
public:
    // The observer keeps a pointer to this object, so the log must stay where it was built. The
    // destructor removes the observer before the members it writes to go away.
    FailureLog() {
        plat::sim::SetFailureObserver([this](const plat::FailureInfo& f) {
            std::lock_guard lock(mutex_);
            seen_.push_back({f.code, f.file, f.line, f.message ? f.message : ""});
        });
    }
    ~FailureLog() { plat::sim::SetFailureObserver(nullptr); }
    // The file and message are copied into strings, so an entry does not depend on the reported
    // pointers lasting beyond the callback. A null message becomes an empty kind.
    struct Entry {
        HRESULT code;
        std::string file;
        uint32_t line;
        std::string kind;
    };
    // Returns a copy taken under the lock, so the caller can go through it while further failures
    // are being recorded.
    std::vector<Entry> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::vector<Entry> seen_;
};

TEST(Failures, TheBoundaryReportsTheCodeAndWhereItArose) {
    auto widget = NewWidget();
    ASSERT_TRUE(widget);
    // Installed after the widget is made, so the log covers the two Fail calls and nothing from
    // activation.
    FailureLog log;
    EXPECT_EQ(widget->Fail(E_ACCESSDENIED), E_ACCESSDENIED);
    EXPECT_EQ(widget->Fail(Velnar::Testing::kFailUnknown), E_FAIL) << "an unknown exception is a failure";
    auto seen = log.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].code, E_ACCESSDENIED);
    // Searched for as a part of the path, because what precedes it depends on where the build ran.
    EXPECT_NE(seen[0].file.find("component/Module.cpp"), std::string::npos) << seen[0].file;
    EXPECT_GT(seen[0].line, 0u);
    EXPECT_EQ(seen[1].code, E_FAIL);
    EXPECT_EQ(seen[1].kind, "unknown exception") << "never silently a code";
    EXPECT_NE(seen[1].file.find("component/Module.cpp"), std::string::npos) << "the boundary it crossed";
}

// Closing splits the object in two: its own members answer RO_E_CLOSED, while queries, class name,
// interface list and reference counting go on working. The latter must, or holders could not
// release a closed object properly.
TEST(Close, EveryMemberKindFailsButIdentityStillWorks) {
    auto widget = NewWidget();
    ASSERT_TRUE(widget);
    auto closable = widget.As<plat::IClosable>();
    ASSERT_EQ(closable->Close(), S_OK);
    EXPECT_EQ(closable->Close(), S_OK) << "second Close";

    // Out parameters start with values that are not zero, 42 here and 99 in the token below, to
    // prove that a closed member still clears them before failing.
    int32_t value = 42;
    EXPECT_EQ(widget->get_Value(&value), RO_E_CLOSED);
    EXPECT_EQ(value, 0) << "out value emptied";
    EXPECT_EQ(widget->put_Value(1), RO_E_CLOSED);
    EXPECT_EQ(widget->RaiseChanged(), RO_E_CLOSED);
    auto handler = rt::MakeDelegate<WidgetChangedHandler>([](IWidget*, IInspectable*) {});
    EventRegistrationToken token{99};
    EXPECT_EQ(widget->add_Changed(handler.Get(), &token), RO_E_CLOSED);
    EXPECT_EQ(token.value, 0);
    EXPECT_EQ(widget->remove_Changed({1}), RO_E_CLOSED);
    // No new weak reference can be taken from a closed object, so one that is needed later has to
    // be taken before Close.
    ComPtr<plat::IWeakReference> weak;
    EXPECT_EQ(widget.As<plat::IWeakReferenceSource>()->GetWeakReference(weak.Put()), RO_E_CLOSED);

    EXPECT_TRUE(widget.TryAs<IInspectable>());
    EXPECT_EQ(ClassName(widget.Get()), u"Velnar.Testing.Widget");
    uint32_t count = 0;
    GUID* iids = nullptr;
    EXPECT_EQ(widget->GetIids(&count, &iids), S_OK);
    EXPECT_EQ(count, 3u);
    CoTaskMemFree(iids);
    // A balanced pair: counting on a closed object must work and must leave the count as it was.
    widget->AddRef();
    widget->Release();
}

// A resolved pointer is itself a strong reference, so alive has to be dropped as well as widget
// before the object can go.
TEST(WeakReferences, ResolveOnlyWhileAStrongReferenceExists) {
    auto widget = NewWidget();
    ASSERT_TRUE(widget);
    ComPtr<plat::IWeakReference> weak;
    ASSERT_EQ(widget.As<plat::IWeakReferenceSource>()->GetWeakReference(weak.Put()), S_OK);
    ComPtr<IInspectable> alive;
    ASSERT_EQ(weak->Resolve(IWidget::iid, alive.Put()), S_OK);
    EXPECT_TRUE(plat::SameObject(alive.Get(), widget.Get()));
    alive = nullptr;
    widget = nullptr;
    // Resolving a dead object succeeds with S_OK and a null pointer. Callers have to test the
    // pointer; the code alone does not tell them that the object is gone.
    ASSERT_EQ(weak->Resolve(IWidget::iid, alive.Put()), S_OK);
    EXPECT_FALSE(alive);
}

// At the final release the strong count is already spent while the close body still runs. If the
// weak reference resolved then, a handler could walk away with a pointer to an object about to be
// destroyed.
TEST(WeakReferences, DoNotResolveDuringFinalRelease) {
    auto widget = NewWidget();
    ASSERT_TRUE(widget);
    ComPtr<plat::IWeakReference> weak;
    ASSERT_EQ(widget.As<plat::IWeakReferenceSource>()->GetWeakReference(weak.Put()), S_OK);
    // The close body of the final release raises Changed; the handler probes the weak reference.
    int calls = 0;
    // Starts as true, so only a probe that ran and got nothing makes the last check pass; calls
    // confirms that it ran once.
    bool resolved = true;
    auto probe = rt::MakeDelegate<WidgetChangedHandler>([&](IWidget*, IInspectable*) {
        ++calls;
        ComPtr<IInspectable> p;
        weak->Resolve(IInspectable::iid, p.Put());
        resolved = bool(p);
    });
    EventRegistrationToken token{};
    ASSERT_EQ(widget->add_Changed(probe.Get(), &token), S_OK);
    ASSERT_EQ(widget->put_RaiseOnClose(true), S_OK);
    // Drops the last strong reference. That runs the close body, which raises Changed because
    // RaiseOnClose is set, and so calls the probe before this statement ends.
    widget = nullptr;
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(resolved);
}

// The constructor hooks a handler onto the shared instance and then fails with E_ACCESSDENIED, so
// that registration outlives the object it was made for. The raise must pass over it and still
// return S_OK.
TEST(WeakReferences, AnObjectWhoseConstructorFailedNeverResolves) {
    ComPtr<IWidgetStatics> statics;
    ASSERT_EQ(GetFactory(u"Velnar.Testing.Widget", statics), S_OK);
    ComPtr<IWidget> instance;
    ASSERT_EQ(statics->get_Instance(instance.Put()), S_OK);
    // The instance is shared by the whole process and may carry handlers from elsewhere, so the
    // test compares counts before and after and does not expect zero.
    int32_t before = 0;
    ASSERT_EQ(instance->get_HandlerCount(&before), S_OK);
    ComPtr<plat::IActivationFactory> factory;
    ASSERT_EQ(GetFactory(u"Velnar.Testing.FailingWatcher", factory), S_OK);
    ComPtr<IInspectable> made;
    EXPECT_EQ(factory->ActivateInstance(made.Put()), E_ACCESSDENIED);
    // The handler registered by the failed constructor is found disconnected and dropped.
    EXPECT_EQ(instance->RaiseChanged(), S_OK);
    int32_t after = -1;
    ASSERT_EQ(instance->get_HandlerCount(&after), S_OK);
    EXPECT_EQ(after, before);
}

// The handler's failure travels from the raise through the close body to the caller of Close. The
// event source must be emptied all the same, or handlers and what they capture would stay alive
// with the closed object.
TEST(Close, AFailingCloseBodyStillEndsEveryEventSource) {
    auto widget = NewWidget();
    ASSERT_TRUE(widget);
    // Works as a reference probe: the lambda's copy raises the use count, and the count returns to
    // 1 only when the delegate holding that copy is destroyed.
    auto held = std::make_shared<int>(0);
    auto failing = rt::MakeDelegate<WidgetChangedHandler>([held](IWidget*, IInspectable*) { return E_FAIL; });
    EventRegistrationToken token{};
    ASSERT_EQ(widget->add_Changed(failing.Get(), &token), S_OK);
    // Leaves the source as the delegate's only holder, so the count checked after Close depends on
    // the source alone.
    failing = nullptr;
    ASSERT_EQ(widget->put_RaiseOnClose(true), S_OK);
    EXPECT_EQ(widget.As<plat::IClosable>()->Close(), E_FAIL) << "the close body's raise failed";
    EXPECT_EQ(held.use_count(), 1) << "the handler was dropped all the same";
}

// The watcher that goes away is the middle one, so dropping its handler during the raise must
// neither skip the third nor call the first twice. After two raises both survivors have seen 2,
// and the count has fallen from 3 to 2.
TEST(Events, DisconnectedHandlerIsDroppedAndTheOthersRun) {
    auto source = NewWidget();
    auto first = NewWidget(), second = NewWidget(), third = NewWidget();
    for (auto* w : {&first, &second, &third}) ASSERT_EQ((*w)->Watch(source.Get()), S_OK);
    second = nullptr;  // its handler now answers RPC_E_DISCONNECTED

    ASSERT_EQ(source->RaiseChanged(), S_OK);
    int32_t count = 0;
    ASSERT_EQ(source->get_HandlerCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(source->RaiseChanged(), S_OK);
    int32_t seen1 = 0, seen3 = 0;
    first->get_Seen(&seen1);
    third->get_Seen(&seen3);
    EXPECT_EQ(seen1, 2);
    EXPECT_EQ(seen3, 2);
}

// Two outcomes are checked for each code. With RPC_E_DISCONNECTED the raise returns S_OK, the
// recorder runs once and one handler is left. With E_FAIL the raise returns E_FAIL, the recorder
// never runs and both handlers stay registered.
TEST(Events, OtherFailureEndsTheRaiseAndReachesTheRaiser) {
    struct Case {
        HRESULT answer;
        bool dropped;
    };
    // One handler per code, each followed by a recorder; disconnection codes are
    // dropped silently, the rest stop the raise.
    const Case cases[] = {{RPC_S_SERVER_UNAVAILABLE, true},
                          {RPC_E_DISCONNECTED, true},
                          {JSCRIPT_E_CANTEXECUTE, true},
                          {E_FAIL, false},
                          {E_ACCESSDENIED, false}};
    for (const Case& c : cases) {
        // A fresh widget for each code, since a handler that is not dropped would otherwise stop
        // the raises of the later cases.
        auto s = NewWidget();
        int after = 0;
        auto failing = rt::MakeDelegate<WidgetChangedHandler>([&](IWidget*, IInspectable*) { return c.answer; });
        auto recorder = rt::MakeDelegate<WidgetChangedHandler>([&](IWidget*, IInspectable*) { ++after; });
        EventRegistrationToken t1{}, t2{};
        ASSERT_EQ(s->add_Changed(failing.Get(), &t1), S_OK);
        // Added second, because handlers run in the order they were added: the recorder shows
        // whether the raise went on past the failing one.
        ASSERT_EQ(s->add_Changed(recorder.Get(), &t2), S_OK);
        EXPECT_NE(t1.value, t2.value);
        EXPECT_EQ(s->RaiseChanged(), c.dropped ? S_OK : c.answer) << std::hex << c.answer;
        EXPECT_EQ(after, c.dropped ? 1 : 0) << std::hex << c.answer;
        int32_t count = 0;
        s->get_HandlerCount(&count);
        EXPECT_EQ(count, c.dropped ? 1 : 2) << std::hex << c.answer;
    }
}

// Registering one delegate twice makes two registrations with a token each. Removing a leaves b in
// place, so the raise calls the handler once, not twice and not never.
TEST(Events, RemoveByTokenAndCloseEndsTheSource) {
    auto source = NewWidget();
    int calls = 0;
    // Captures source by reference. A counted copy inside the handler would form a cycle, the
    // source holding the delegate and the delegate the source.
    auto h = rt::MakeDelegate<WidgetChangedHandler>([&](IWidget* sender, IInspectable* args) {
        EXPECT_TRUE(plat::SameObject(sender, source.Get()));
        EXPECT_EQ(args, nullptr);
        ++calls;
    });
    EventRegistrationToken a{}, b{};
    ASSERT_EQ(source->add_Changed(h.Get(), &a), S_OK);
    ASSERT_EQ(source->add_Changed(h.Get(), &b), S_OK);
    ASSERT_EQ(source->remove_Changed(a), S_OK);
    ASSERT_EQ(source->remove_Changed(a), S_OK) << "an unknown token is ignored";
    ASSERT_EQ(source->RaiseChanged(), S_OK);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(source.As<plat::IClosable>()->Close(), S_OK);
    // Only our reference to the delegate is left once the source dropped its own.
    EXPECT_EQ(h->AddRef(), 2u);
    h->Release();
}

// The factory also serves the class's statics. get_Instance answers the same object on each call,
// while activation makes a new one each time and never hands out the shared one.
TEST(Statics, InstanceIsOneObjectApartFromActivatedOnes) {
    ComPtr<IWidgetStatics> statics;
    ASSERT_EQ(GetFactory(u"Velnar.Testing.Widget", statics), S_OK);
    ComPtr<IWidget> a, b;
    ASSERT_EQ(statics->get_Instance(a.Put()), S_OK);
    ASSERT_EQ(statics->get_Instance(b.Put()), S_OK);
    EXPECT_TRUE(plat::SameObject(a.Get(), b.Get()));
    auto made1 = NewWidget(), made2 = NewWidget();
    EXPECT_FALSE(plat::SameObject(made1.Get(), made2.Get()));
    EXPECT_FALSE(plat::SameObject(made1.Get(), a.Get()));
    // A closed process-wide object stays the one Instance answers.
    ComPtr<IWidgetStatics> again;
    ASSERT_EQ(GetFactory(u"Velnar.Testing.Widget", again), S_OK);
    ComPtr<IWidget> c;
    ASSERT_EQ(again->get_Instance(c.Put()), S_OK);
    EXPECT_TRUE(plat::SameObject(a.Get(), c.Get()));
}

// A library may be unloaded only when nothing made by it is alive, and factories count just as
// objects do. The checks rely on earlier tests having released everything they took from the
// engine library.
TEST(Module, CanUnloadOnlyWithoutLiveObjects) {
    {
        auto timer = Activate<IInspectable>(u"Velnar.Engine.VNTimer");
        ASSERT_TRUE(timer);
        EXPECT_EQ(CanUnloadNow("libVelnar.Engine.WindowsPhone.so"), S_FALSE);
        ComPtr<plat::IActivationFactory> factory;
        ASSERT_EQ(GetFactory(u"Velnar.Engine.VNObjectContext", factory), S_OK);
        // With the timer gone the factory is the only thing this test still holds, so the next
        // S_FALSE is due to it alone.
        timer = nullptr;
        EXPECT_EQ(CanUnloadNow("libVelnar.Engine.WindowsPhone.so"), S_FALSE) << "a live factory counts";
    }
    EXPECT_EQ(CanUnloadNow("libVelnar.Engine.WindowsPhone.so"), S_OK);

    ComPtr<IWidgetStatics> statics;
    ASSERT_EQ(GetFactory(u"Velnar.Testing.Widget", statics), S_OK);
    ComPtr<IWidget> instance;
    ASSERT_EQ(statics->get_Instance(instance.Put()), S_OK);
    // Both local pointers are dropped first, so what keeps the library loaded is the reference it
    // holds itself on its shared instance. Once get_Instance has been called, releasing every
    // outside pointer is not enough to unload it.
    instance = nullptr;
    statics = nullptr;
    EXPECT_EQ(CanUnloadNow("libVelnar.Testing.Component.so"), S_FALSE) << "the process-wide object lives";
}

// Composed gets its IDependencyObject from an inner object. A pointer to that interface must still
// behave as the outer object: same identity, same class name, and a way back to IComposed.
TEST(Composition, InnerAnswersWhatTheOuterDoesNot) {
    auto composed = Activate<IComposed>(u"Velnar.Testing.Composed");
    ASSERT_TRUE(composed);
    auto dependency = composed.TryAs<plat::IDependencyObject>();
    ASSERT_TRUE(dependency);
    ComPtr<plat::ICoreDispatcher> dispatcher;
    ASSERT_EQ(dependency->get_Dispatcher(dispatcher.Put()), S_OK);
    EXPECT_TRUE(dispatcher);
    // The inner object's interface leads back to the outer object.
    EXPECT_TRUE(plat::SameObject(dependency.Get(), composed.Get()));
    auto back = dependency.TryAs<IComposed>();
    ASSERT_TRUE(back);
    EXPECT_EQ(ClassName(dependency.Get()), u"Velnar.Testing.Composed");

    // All three pointers count as references on the outer object, the one to the inner interface
    // included, so each must be cleared before the weak reference can come up empty. A strong
    // reference from inner to outer would be a cycle and keep both alive.
    ComPtr<plat::IWeakReference> weak;
    ASSERT_EQ(composed.As<plat::IWeakReferenceSource>()->GetWeakReference(weak.Put()), S_OK);
    composed = nullptr;
    back = nullptr;
    dependency = nullptr;
    ComPtr<IInspectable> gone;
    ASSERT_EQ(weak->Resolve(IInspectable::iid, gone.Put()), S_OK);
    EXPECT_FALSE(gone) << "the inner object holds no reference on the outer";
}

// The inner object is created while the outer one is being constructed. When that fails, its code
// reaches the activating host unchanged and no half-built object is handed out.
TEST(Composition, FailureOfTheBaseFailsConstruction) {
    plat::sim::SetFault("DependencyObject.CreateInstance", E_OUTOFMEMORY);
    ComPtr<IInspectable> object;
    plat::HString name(u"Velnar.Testing.Composed");
    EXPECT_EQ(RoActivateInstance(name.Get(), object.Put()), E_OUTOFMEMORY);
    EXPECT_FALSE(object);
    plat::sim::ClearFaults();
}

// get_Tag is called through the base interface but answers 2 from the derived override, while
// get_Level is the derived class's own. Close on the derived object ends its members, yet queries
// for interfaces keep working.
TEST(Derivation, DerivedClassAnswersBothLevelsAndOverridesHooks) {
    auto derived = Activate<Velnar::Testing::ILevel>(u"Velnar.Testing.Derived");
    ASSERT_TRUE(derived);
    EXPECT_EQ(ClassName(derived.Get()), u"Velnar.Testing.Derived");
    auto base = derived.As<IComposed>();
    int32_t tag = 0, level = 0;
    ASSERT_EQ(base->get_Tag(&tag), S_OK);
    EXPECT_EQ(tag, 2) << "the derived hook answers";
    ASSERT_EQ(derived->get_Level(&level), S_OK);
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(derived.TryAs<plat::IDependencyObject>()) << "the base's inner object still answers";
    uint32_t count = 0;
    GUID* iids = nullptr;
    ASSERT_EQ(derived->GetIids(&count, &iids), S_OK);
    // Asserted before the array is indexed. The list runs from the most derived class to its base,
    // so ILevel comes ahead of IComposed.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(iids[0], Velnar::Testing::ILevel::iid);
    EXPECT_EQ(iids[1], IComposed::iid);
    CoTaskMemFree(iids);
    ASSERT_EQ(derived.As<plat::IClosable>()->Close(), S_OK);
    EXPECT_EQ(derived->get_Level(&level), RO_E_CLOSED);
    EXPECT_TRUE(derived.TryAs<plat::IWeakReferenceSource>());
}

// The derived object is gone by the time of the check, so its close body has to leave a trace
// elsewhere. It closes the widget it was given, and that widget then answers RO_E_CLOSED.
TEST(Derivation, ClosableAddedOneLevelUpClosesOnFinalRelease) {
    auto probe = NewWidget();
    ASSERT_TRUE(probe);
    {
        auto derived = Activate<Velnar::Testing::IProbed>(u"Velnar.Testing.ClosableDerived");
        ASSERT_TRUE(derived);
        ASSERT_EQ(derived->put_Probe(probe.As<plat::IClosable>().Get()), S_OK);
    }  // released without Close
    int32_t value = 0;
    EXPECT_EQ(probe->get_Value(&value), RO_E_CLOSED) << "the derived close body ran at the final release";
}

// Two queries must give the very same pointer, which shows that the marshaler is kept after the
// first query and not made anew. It answers the widget's own interfaces too.
TEST(Marshaler, IsMadeOnceAndLeadsBack) {
    auto widget = NewWidget();
    ComPtr<plat::IMarshal> m1, m2;
    ASSERT_EQ(widget->QueryInterface(plat::IMarshal::iid, m1.PutVoid()), S_OK);
    ASSERT_EQ(widget->QueryInterface(plat::IMarshal::iid, m2.PutVoid()), S_OK);
    EXPECT_EQ(m1.Get(), m2.Get());
    EXPECT_TRUE(m1.TryAs<IWidget>());
}

}  // namespace
