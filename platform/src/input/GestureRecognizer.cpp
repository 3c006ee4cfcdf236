// "Windows.UI.Input.GestureRecognizer": the scale manipulation of two pointers, as the
// feeding calls report them; completion is raised from inside the call that ends it.
#include "core/Builtins.h"
#include "core/Faults.h"

#include <platform/GestureRecognizer.h>
#include <platform/sim/Window.h>
#include <runtime/Events.h>
#include <runtime/Factories.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace plat::detail {
namespace {

// Holds plain values fixed when the manipulation ended, so a handler may read them later, whatever
// the recognizer does next.
class ManipulationCompletedEventArgs final
    : public rt::Object<ManipulationCompletedEventArgs, IManipulationCompletedEventArgs> {
public:
    static constexpr std::u16string_view kName = kManipulationCompletedEventArgsClass;
    ManipulationCompletedEventArgs(Point position, ManipulationDelta cumulative)
        : position_(position), cumulative_(cumulative) {}

    HRESULT get_Position(Point* value) override { return Get(value, position_); }
    HRESULT get_Cumulative(ManipulationDelta* value) override { return Get(value, cumulative_); }

private:
    Point position_;
    ManipulationDelta cumulative_;
};

class GestureRecognizer;

// Live recognizers, for the simulation's handler count; and the scripted result of the
// next completion.
struct Registry {
    // Guards both fields below. Finish takes it while holding a recognizer's lock_, so the order
    // is lock_ first, then this one; code that holds this lock must not take a lock_.
    std::mutex lock;
    // Plain pointers that own nothing. They stay valid because the constructor and destructor
    // enter and remove each recognizer under the lock.
    std::set<GestureRecognizer*> live;
    // Used up by the first manipulation to finish, on whichever recognizer that is.
    std::optional<ManipulationDelta> scripted;
};

Registry& TheRegistry() {
    static Registry& registry = *new Registry;  // outlives every recognizer
    return registry;
}

struct Pointer {
    uint32_t id;
    Point position;
};

struct PointRead {
    uint32_t id;
    Point position;
};

// Runs before lock_ is taken, so the caller's point object is never called under the lock. A null
// point, or a getter that fails, ends the feeding call before the recognizer has changed.
PointRead Read(IPointerPoint* point) {
    if (!point) Throw(E_INVALIDARG);
    PointRead r{};
    ThrowIfFailed(point->get_PointerId(&r.id));
    ThrowIfFailed(point->get_Position(&r.position));
    return r;
}

float Distance(Point a, Point b) {
    // Worked in double so that the squares of large float coordinates do not overflow. Points (0,
    // 0) and (3, 4) give 5.
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

Point Middle(Point a, Point b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

class GestureRecognizer final : public rt::Object<GestureRecognizer, IGestureRecognizer> {
public:
    static constexpr std::u16string_view kName = kGestureRecognizerClass;

    GestureRecognizer() {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.lock);
        r.live.insert(this);
    }
    // The removal waits for a count in progress, and completed_ is destroyed only after this body,
    // so RecognizerHandlerCount never reaches a recognizer that is partly gone.
    ~GestureRecognizer() override {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.lock);
        r.live.erase(this);
    }

    // Kept apart from lock_. Only Down reads the settings, so a change during a manipulation
    // neither ends nor alters it; it matters the next time a second pointer goes down.
    HRESULT get_GestureSettings(GestureSettings* value) override {
        return Call(value, [&] { return settings_.load(std::memory_order_relaxed); });
    }
    HRESULT put_GestureSettings(GestureSettings value) override {
        return Call([&] { settings_.store(value, std::memory_order_relaxed); });
    }
    HRESULT get_IsActive(bool* value) override {
        return Call(value, [&] {
            std::lock_guard lock(lock_);
            return active_;
        });
    }
    HRESULT ProcessDownEvent(IPointerPoint* point) override {
        return Call([&] {
            FaultPoint("GestureRecognizer.ProcessDownEvent");
            Down(Read(point));
        });
    }
    HRESULT ProcessMoveEvents(IVector<IPointerPoint*>* points) override {
        return Call([&] {
            FaultPoint("GestureRecognizer.ProcessMoveEvents");
            Moves(points);
        });
    }
    HRESULT ProcessUpEvent(IPointerPoint* point) override {
        return Call([&] {
            FaultPoint("GestureRecognizer.ProcessUpEvent");
            Up(Read(point));
        });
    }
    HRESULT CompleteGesture() override {
        return Call([&] {
            FaultPoint("GestureRecognizer.CompleteGesture");
            std::optional<Completion> done;
            {
                std::lock_guard lock(lock_);
                // With no manipulation under way this gives nothing and no event is raised, but
                // the pointers are forgotten all the same. Later moves of those pointers are
                // ignored, and an up event for one of them answers E_INVALIDARG until it has gone
                // down again.
                done = Finish();
                down_.clear();
            }
            Raise(done);
        });
    }
    HRESULT add_ManipulationCompleted(ManipulationCompletedHandler* handler, EventRegistrationToken* token) override {
        return Call(token, [&] { return completed_.Add(handler); });
    }
    HRESULT remove_ManipulationCompleted(EventRegistrationToken token) override {
        return Call([&] { completed_.Remove(token); });
    }

    // Called with the registry lock held, so it must not take lock_.
    size_t HandlerCount() const { return completed_.Count(); }

private:
    struct Completion {
        Point position;
        ManipulationDelta cumulative;
    };

    std::vector<Pointer>::iterator Find(uint32_t id) {
        return std::find_if(down_.begin(), down_.end(), [id](const Pointer& p) { return p.id == id; });
    }

    // While both pointers of the pair are down, their distance and middle follow them.
    void Follow() {
        auto a = Find(pairA_), b = Find(pairB_);
        // Once one of the pair has lifted, distance and middle keep their last values, whatever
        // the other one does. If the lifted pointer comes down again under the same id, both are
        // followed again.
        if (a == down_.end() || b == down_.end()) return;
        distance_ = Distance(a->position, b->position);
        middle_ = Middle(a->position, b->position);
    }

    void Down(PointRead p) {
        std::lock_guard lock(lock_);
        // An id that is already down is refused before anything is changed.
        if (Find(p.id) != down_.end()) Throw(E_INVALIDARG);
        down_.push_back({p.id, p.position});
        last_ = p.position;
        // A manipulation starts only at the moment the count of pointers reaches two with the
        // scale setting on. Turning the setting on with two already down starts nothing, and
        // neither does a third pointer. While one is active, new pointers are tracked but do not
        // join the pair.
        if (active_ || down_.size() != 2 ||
            !HasFlag(settings_.load(std::memory_order_relaxed), GestureSettings::ManipulationScale))
            return;
        active_ = true;
        pairA_ = down_[0].id;
        pairB_ = down_[1].id;
        // The start and current values begin equal, so two pointers that lift without moving give
        // a scale of 1 and no translation, if their distance is not zero or even if it is.
        startDistance_ = distance_ = Distance(down_[0].position, down_[1].position);
        startMiddle_ = middle_ = Middle(down_[0].position, down_[1].position);
    }

    void Moves(IVector<IPointerPoint*>* points) {
        if (!points) Throw(E_INVALIDARG);
        uint32_t size = 0;
        ThrowIfFailed(points->get_Size(&size));
        // Newest first, as GetIntermediatePoints answers them: followed oldest first.
        for (uint32_t i = size; i-- > 0;) {
            ComPtr<IPointerPoint> point;
            ThrowIfFailed(points->GetAt(i, point.Put()));
            const PointRead p = Read(point.Get());
            // Taken for each point and not for the whole loop, so the calls on the caller's vector
            // and points run unlocked. If a later point fails, the moves already applied stay.
            std::lock_guard lock(lock_);
            auto it = Find(p.id);
            // A move of a pointer that is not down is skipped, so hovering does no harm; Up treats
            // the same case as an error.
            if (it == down_.end()) continue;
            it->position = p.position;
            last_ = p.position;
            if (active_) Follow();
        }
    }

    void Up(PointRead p) {
        std::optional<Completion> done;
        {
            std::lock_guard lock(lock_);
            auto it = Find(p.id);
            if (it == down_.end()) Throw(E_INVALIDARG);
            // The place where the pointer lifts counts as its last move. This and Follow must come
            // before the erase, because Follow needs both pointers of the pair in down_.
            it->position = p.position;
            last_ = p.position;
            if (active_) Follow();
            down_.erase(it);
            // Lifting one of two pointers does not end the manipulation; it stays active until the
            // last pointer is up, including any that never belonged to the pair.
            if (down_.empty()) done = Finish();
        }
        Raise(done);
    }

    // Ends the manipulation under way, if any; lock_ held.
    std::optional<Completion> Finish() {
        if (!active_) return std::nullopt;
        active_ = false;
        // Pointers that start at (0, 0) and (100, 0) and end at (0, 0) and (200, 0) move the
        // middle from (50, 0) to (100, 0) and the distance from 100 to 200. That gives a
        // translation of (50, 0), a scale of 2, the fixed 0, and a growth of 100. If both started
        // on the same spot, the scale is 1, which avoids dividing by zero.
        ManipulationDelta cumulative{{middle_.X - startMiddle_.X, middle_.Y - startMiddle_.Y},
                                     startDistance_ > 0 ? distance_ / startDistance_ : 1.0f,
                                     0.0f,
                                     distance_ - startDistance_};
        Registry& r = TheRegistry();
        std::lock_guard registryLock(r.lock);
        // A scripted result replaces all the measured values at once, but the position reported is
        // still the last one fed. It is not used up by a call that finds no manipulation active.
        if (r.scripted) cumulative = *std::exchange(r.scripted, std::nullopt);
        return Completion{last_, cumulative};
    }

    // Outside lock_: handlers may feed this recognizer again.
    void Raise(const std::optional<Completion>& done) {
        if (!done) return;
        auto args = rt::Make<ManipulationCompletedEventArgs>(done->position, done->cumulative);
        completed_.Raise(static_cast<IGestureRecognizer*>(this),
                         static_cast<IManipulationCompletedEventArgs*>(args.Get()));
    }

    std::atomic<GestureSettings> settings_{GestureSettings::None};
    std::mutex lock_;            // the pointers and the manipulation; misuse from two threads stays defined
    std::vector<Pointer> down_;  // in the order they went down
    bool active_ = false;
    // Ids and not positions in down_, since erasing a pointer shifts those after it.
    uint32_t pairA_ = 0, pairB_ = 0;
    float startDistance_ = 0, distance_ = 0;
    // last_ follows any pointer that is down, in the pair or not; the two middles concern the pair
    // alone.
    Point startMiddle_{}, middle_{}, last_{};
    rt::EventSource<ManipulationCompletedHandler> completed_{this};
};

using GestureRecognizerFactory = rt::PlainFactory<GestureRecognizer>;

}  // namespace

HRESULT MakeGestureRecognizerFactory(IActivationFactory** factory) {
    return rt::MakeFactory<GestureRecognizerFactory>(factory);
}

}  // namespace plat::detail

namespace plat::sim {

// A second script set before a manipulation finishes replaces the first; they do not queue up.
void ScriptManipulation(const ManipulationDelta& cumulative) {
    auto& r = detail::TheRegistry();
    std::lock_guard lock(r.lock);
    r.scripted = cumulative;
}

int RecognizerHandlerCount() {
    auto& r = detail::TheRegistry();
    std::lock_guard lock(r.lock);
    size_t n = 0;
    // The lock is held for the whole loop, which makes a recognizer being destroyed on another
    // thread wait, so each pointer here is still good.
    for (auto* recognizer : r.live) n += recognizer->HandlerCount();
    return static_cast<int>(n);
}

}  // namespace plat::sim
