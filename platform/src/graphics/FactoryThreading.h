// How the objects of one Direct2D factory share threads. A multi-threaded factory runs
// one member of its objects at a time, as the platform's factory lock does. A
// single-threaded factory's objects may move between threads but must not run members
// on two at once: an overlap is reported to the failure observer, and the late thread
// then waits for the first to leave, so the stand-in's own state stays free of races.
#pragma once

#include <platform/D2D1.h>
#include <platform/Errors.h>

#include <atomic>
#include <cstdint>

namespace plat::detail {

class FactoryThreading {
public:
    explicit FactoryThreading(D2D1_FACTORY_TYPE type) : multiThreaded_(type == D2D1_FACTORY_TYPE_MULTI_THREADED) {}
    FactoryThreading(const FactoryThreading&) = delete;
    FactoryThreading& operator=(const FactoryThreading&) = delete;

    // Held for the body of one member. Uncontended: one compare-exchange on entry and
    // one store on leaving; a member called from another member of the same thread
    // only reads the owner.
    class [[nodiscard]] Scope {
    public:
        explicit Scope(FactoryThreading& threading, SourceLocation where = SourceLocation::current());
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FactoryThreading* owned_ = nullptr;  // set when this scope took the factory
    };

private:
    void WaitAndTake(uint32_t self, SourceLocation where);

    std::atomic<uint32_t> owner_{0};  // the token of the thread inside a member, 0 for none
    const bool multiThreaded_;
};

}  // namespace plat::detail
