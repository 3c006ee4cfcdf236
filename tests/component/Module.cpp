// The test component's classes and class table.
#include "TestComponent.h"

#include <platform/Xaml.h>
#include <runtime/Events.h>
#include <runtime/Factories.h>

namespace Velnar::Testing {
namespace {

// Members report errors by throwing inside the lambda given to Call, whose result is the HRESULT
// returned; in the getters the lambda's value is what goes to the out pointer.
class Widget final : public rt::Object<Widget, IWidget, plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.Widget";
    using Factory = rt::StaticsFactory<Widget, IWidgetStatics>;

    HRESULT get_Value(int32_t* value) override {
        return Call(value, [&] { return value_; });
    }
    HRESULT put_Value(int32_t value) override {
        return Call([&] {
            // The check comes before the assignment, so a refused negative leaves the old value in
            // place. Zero is accepted.
            if (value < 0) plat::Throw(E_INVALIDARG);
            value_ = value;
        });
    }
    HRESULT add_Changed(WidgetChangedHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return changed_.Add(handler); });
    }
    HRESULT remove_Changed(EventRegistrationToken token) override {
        return Call([&] { changed_.Remove(token); });
    }
    HRESULT RaiseChanged() override {
        return Call([&] { changed_.Raise(static_cast<IWidget*>(this), nullptr); });
    }
    HRESULT get_HandlerCount(int32_t* count) override {
        return Call(count, [&] { return static_cast<int32_t>(changed_.Count()); });
    }
    HRESULT Watch(IWidget* other) override {
        return Call([&] {
            // Tested here because the virtual call below would go through the null pointer.
            if (!other) plat::Throw(E_POINTER);
            // The token is dropped, so this widget does not take the registration back. The weak
            // handler is what allows the widget to go away before other does.
            EventRegistrationToken token;
            plat::ThrowIfFailed(
                other->add_Changed(rt::WeakHandler<WidgetChangedHandler>(this, &Widget::OnChanged).Get(), &token));
        });
    }
    HRESULT get_Seen(int32_t* count) override {
        return Call(count, [&] { return seen_; });
    }
    HRESULT Fail(HRESULT code) override {
        return Call([&] {
            // An int derives from no exception class, so it gets past handlers for specific types.
            // The code that selects it, 0x7E57FFFF, has its top bit clear and so cannot clash with
            // a real failure code.
            if (code == kFailUnknown) throw 42;  // no exception type the boundary knows
            plat::Throw(code);
        });
    }
    HRESULT put_RaiseOnClose(bool value) override {
        return Call([&] { raiseOnClose_ = value; });
    }

    // Runs as part of closing, so with the flag set the handlers are called while the widget is in
    // the middle of its Close.
    void OnClose() override {
        if (raiseOnClose_) changed_.Raise(static_cast<IWidget*>(this), nullptr);
    }

private:
    void OnChanged(IWidget*, IInspectable*) { ++seen_; }

    int32_t value_ = 0;
    int32_t seen_ = 0;
    bool raiseOnClose_ = false;
    rt::EventSource<WidgetChangedHandler> changed_{this};
};

// An abstract base: activation is refused.
class Abstract final : public rt::Object<Abstract, IComposed> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.Abstract";
    using Factory = rt::RefusingFactory<Abstract, IAbstractFactory>;
    HRESULT get_Tag(int32_t* value) override {
        return Call(value, [] { return 0; });
    }
};

// Composed over DependencyObject; no Close.
class Composed final : public rt::Object<Composed, IComposed, rt::Composable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.Composed";
    using Factory = rt::PlainFactory<Composed>;
    // Composing in the constructor puts the inner object in place before a caller can reach a
    // member.
    Composed() { ComposeOver<plat::IDependencyObjectFactory>(plat::kDependencyObjectClass); }
    HRESULT get_Tag(int32_t* value) override {
        return Call(value, [] { return 7; });
    }
};

// A base class and one derived from it, as the input sources and video renderer are.
class Base : public rt::Object<Base, IComposed, plat::IClosable, rt::Composable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.Base";
    Base() { ComposeOver<plat::IDependencyObjectFactory>(plat::kDependencyObjectClass); }
    HRESULT get_Tag(int32_t* value) override {
        // Goes through the virtual Tag, so the one get_Tag answers 1 for a plain Base and 2 for
        // Derived.
        return Call(value, [&] { return Tag(); });
    }
    void OnClose() override {}

protected:
    virtual int32_t Tag() { return 1; }
};

// Composition comes from Base's constructor, so this class composes nothing itself. Its OnClose
// replaces Base's empty one.
class Derived final : public rt::Extends<Derived, Base, ILevel> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.Derived";
    using Factory = rt::PlainFactory<Derived>;
    HRESULT get_Level(int32_t* value) override {
        return Call(value, [&] { return level_; });
    }
    // The value differs from the initial 3, so the field tells whether this close body ran.
    void OnClose() override { level_ = -1; }

protected:
    int32_t Tag() override { return 2; }

private:
    int32_t level_ = 3;
};

// A base without IClosable, and a class that adds IClosable one level up.
class OpenBase : public rt::Object<OpenBase, IComposed> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.OpenBase";
    HRESULT get_Tag(int32_t* value) override { return Get(value, 4); }
};

class ClosableDerived final : public rt::Extends<ClosableDerived, OpenBase, IProbed, plat::IClosable> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.ClosableDerived";
    using Factory = rt::PlainFactory<ClosableDerived>;
    HRESULT put_Probe(plat::IClosable* probe) override {
        // Kept in an owning pointer for OnClose to use later; passing null leaves no probe to
        // close.
        return Call([&] { probe_ = probe; });
    }
    void OnClose() override {
        if (probe_) probe_->Close();
    }

private:
    plat::ComPtr<plat::IClosable> probe_;
};

// Its constructor registers a handler bound to itself on the process-wide widget, then
// fails: the handler must never reach the freed object.
class FailingWatcher final : public rt::Object<FailingWatcher, IComposed> {
public:
    static constexpr std::u16string_view kName = u"Velnar.Testing.FailingWatcher";
    using Factory = rt::PlainFactory<FailingWatcher>;
    FailingWatcher() {
        EventRegistrationToken token;
        // Registration has to come before the throw, or no handler would be left behind to test.
        // If it fails, its own error comes out instead of E_ACCESSDENIED, which tells the two
        // cases apart.
        plat::ThrowIfFailed(rt::ProcessInstance<Widget>()->add_Changed(
            rt::WeakHandler<WidgetChangedHandler>(this, &FailingWatcher::OnChanged).Get(), &token));
        plat::Throw(E_ACCESSDENIED);
    }
    HRESULT get_Tag(int32_t* value) override { return Get(value, 0); }

private:
    // The increment writes into the object, so a call after the failed construction would touch
    // freed memory; the weak binding has to stop it.
    void OnChanged(IWidget*, IInspectable*) { ++seen_; }
    int32_t seen_ = 0;
};

// Base and OpenBase are left out: they declare no Factory and serve as bases for Derived and
// ClosableDerived. A class added to the component needs both a Factory and an entry here.
constexpr rt::ClassEntry kClasses[] = {
    rt::Entry<FailingWatcher>(), rt::Entry<Derived>(),  rt::Entry<ClosableDerived>(),
    rt::Entry<Widget>(),         rt::Entry<Abstract>(), rt::Entry<Composed>(),
};

}  // namespace
}  // namespace Velnar::Testing

VELNAR_COMPONENT_EXPORTS(Velnar::Testing::kClasses)
