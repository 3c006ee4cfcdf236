// Activation factories, and the class table with the two exports of a component.
#pragma once

#include <runtime/Object.h>

#include <mutex>
#include <span>

namespace rt {

// "Ns.Path.Name" -> "Ns.Path.__NameActivationFactory".
inline std::u16string FactoryName(std::u16string_view className) {
    size_t dot = className.rfind(u'.');
    std::u16string_view ns = dot == std::u16string_view::npos ? std::u16string_view{} : className.substr(0, dot + 1);
    std::u16string_view name = dot == std::u16string_view::npos ? className : className.substr(dot + 1);
    std::u16string r(ns);
    r += u"__";
    r += name;
    r += u"ActivationFactory";
    return r;
}

// Base of every factory: IActivationFactory making D with its default constructor,
// the factory's name derived from the class's, plus the Extra interfaces the deriving
// factory Self implements.
template <class Self, class D, class... Extra>
class ActivationFactory : public Object<Self, plat::IActivationFactory, Extra...> {
public:
    using Class = D;
    static std::u16string RuntimeClassName() { return FactoryName(D::kName); }

    HRESULT ActivateInstance(IInspectable** out) override {
        return this->Call(out, [] { return Make<D>(); });
    }
};

template <class D>
class PlainFactory final : public ActivationFactory<PlainFactory<D>, D> {};

// Abstract bases: activation is refused; IComposable is the class's memberless
// composable-factory interface.
template <class D, class IComposable>
class RefusingFactory final : public ActivationFactory<RefusingFactory<D, IComposable>, D, IComposable> {
public:
    HRESULT ActivateInstance(IInspectable** out) override {
        return this->Call(out, []() -> ComPtr<IInspectable> { plat::Throw(E_NOTIMPL); });
    }
};

// The process-wide object behind a statics Instance: made once, kept until the
// library is unloaded.
template <class D>
ComPtr<D> ProcessInstance() {
    static std::once_flag once;
    static ComPtr<D> slot;
    std::call_once(once, [] { slot = Make<D>(); });
    return slot;
}

// IStatics has one getter, get_Instance, answering IStatics::InstanceType.
template <class D, class IStatics>
class StaticsFactory final : public ActivationFactory<StaticsFactory<D, IStatics>, D, IStatics> {
public:
    HRESULT get_Instance(typename IStatics::InstanceType** out) override {
        return this->Call(out, [] { return ProcessInstance<D>(); });
    }
};

struct ClassEntry {
    std::u16string_view name;
    HRESULT (*makeFactory)(plat::IActivationFactory** factory);
};

template <class Factory>
HRESULT MakeFactory(plat::IActivationFactory** out) {
    return Guard([&] {
        auto factory = Make<Factory>();
        plat::ThrowIfFailed(factory->QueryInterface(plat::IActivationFactory::iid, reinterpret_cast<void**>(out)));
    });
}

// A table row for class D, whose Factory names its factory kind.
template <class D>
constexpr ClassEntry Entry() {
    return {D::kName, &MakeFactory<typename D::Factory>};
}

inline HRESULT GetActivationFactory(std::span<const ClassEntry> table, HSTRING id, plat::IActivationFactory** out) {
    return Call(out, [&] {
        std::u16string_view name = plat::View(id);
        for (const ClassEntry& e : table) {
            if (e.name != name) continue;
            ComPtr<plat::IActivationFactory> factory;
            plat::ThrowIfFailed(e.makeFactory(factory.Put()));
            return factory;
        }
        plat::Throw(CLASS_E_CLASSNOTAVAILABLE);
    });
}

inline HRESULT CanUnloadNow() { return ModuleObjectCount().load() == 0 ? S_OK : S_FALSE; }

}  // namespace rt

// The two exports of a component library, over its class table.
#define VELNAR_COMPONENT_EXPORTS(table) \
    extern "C" PLAT_API HRESULT DllGetActivationFactory(HSTRING id, plat::IActivationFactory** factory) { \
        return rt::GetActivationFactory(table, id, factory); \
    } \
    extern "C" PLAT_API HRESULT DllCanUnloadNow() { return rt::CanUnloadNow(); }
