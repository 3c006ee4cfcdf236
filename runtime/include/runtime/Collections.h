// Vectors and maps over ABI element types, with their views and iterators. Views and
// iterators are snapshots: they stay valid whatever happens to their collection.
#pragma once

#include <platform/Collections.h>
#include <runtime/Object.h>
#include <runtime/Values.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rt {

// Stores elements in their owned form and converts them through ValueTraits at each crossing of
// the ABI: FromAbi on the way in, ToAbi on the way out. The mutable Vector and Map guard their
// contents with a mutex and copy them under it whenever a view or iterator is asked for. Views and
// iterators then work on that copy without a lock, since its elements no longer change. Index and
// key errors are thrown inside a member's Call and come out as E_BOUNDS.
template <class T>
using StoredVector = std::vector<typename ValueTraits<T>::Stored>;

namespace detail {
// Up to capacity items from start into out; answers how many. Runs inside a member's Call.
template <class T>
uint32_t GetManyFrom(const StoredVector<T>& items, size_t start, uint32_t capacity, T* out) {
    // A null buffer is accepted when capacity is 0, as nothing will be written.
    if (capacity && !out) plat::Throw(E_POINTER);
    // A start equal to the size is valid and yields 0 items. Anything larger must stop here, or
    // the unsigned subtraction below would wrap to a huge count.
    if (start > items.size()) plat::Throw(E_BOUNDS);
    // With 5 items, start 3 and capacity 10, this is min(10, 2), so 2 items are copied.
    size_t n = std::min<size_t>(capacity, items.size() - start);
    for (size_t i = 0; i < n; ++i) ValueTraits<T>::ToAbi(items[start + i], &out[i]);
    return static_cast<uint32_t>(n);
}
}  // namespace detail

// Walks a shared, constant list with a position of its own, so iterators over the same list
// advance independently. pos_ never exceeds the size; being equal to it means the end.
template <class T>
class Iterator final : public Object<Iterator<T>, plat::IIterator<T>> {
public:
    static constexpr std::u16string_view kName = u"Windows.Foundation.Collections.IIterator";
    explicit Iterator(std::shared_ptr<const StoredVector<T>> items) : items_(std::move(items)) {}

    HRESULT get_Current(T* out) override {
        return this->Call([&] {
            // ToAbi writes to out directly, so the null check and clearing that Call does for an
            // out parameter are done by hand here.
            CheckOut(out);
            if (pos_ >= items_->size()) plat::Throw(E_BOUNDS);
            ValueTraits<T>::ToAbi((*items_)[pos_], out);
        });
    }
    HRESULT get_HasCurrent(bool* out) override {
        return this->Call(out, [&] { return pos_ < items_->size(); });
    }
    HRESULT MoveNext(bool* out) override {
        return this->Call(out, [&] {
            // The position stops at the end, so further calls keep answering false. With 2 items
            // the calls give true, false, false.
            if (pos_ < items_->size()) ++pos_;
            return pos_ < items_->size();
        });
    }
    HRESULT GetMany(uint32_t capacity, T* out, uint32_t* actual) override {
        return this->Call(actual, [&] {
            uint32_t n = detail::GetManyFrom<T>(*items_, pos_, capacity, out);
            // Moves past exactly what was copied. From position 3 of 5, a capacity of 4 returns 2
            // and leaves the iterator at the end, where the next call returns 0 without an error.
            pos_ += n;
            return n;
        });
    }

private:
    std::shared_ptr<const StoredVector<T>> items_;
    size_t pos_ = 0;
};

// Needs no mutex because the list is constant from construction on. The shared pointer lets
// iterators use the same storage and outlive the view.
template <class T>
class VectorView final : public Object<VectorView<T>, plat::IVectorView<T>, plat::IIterable<T>> {
public:
    static constexpr std::u16string_view kName = u"Windows.Foundation.Collections.IVectorView";
    explicit VectorView(std::shared_ptr<const StoredVector<T>> items) : items_(std::move(items)) {}

    HRESULT GetAt(uint32_t index, T* out) override {
        return this->Call([&] {
            CheckOut(out);
            if (index >= items_->size()) plat::Throw(E_BOUNDS);
            ValueTraits<T>::ToAbi((*items_)[index], out);
        });
    }
    HRESULT get_Size(uint32_t* out) override {
        return this->Call(out, [&] { return static_cast<uint32_t>(items_->size()); });
    }
    HRESULT IndexOf(T value, uint32_t* index, bool* found) override {
        return this->Call([&] {
            // Both outputs are cleared first, so a value that is not found gives success with
            // index 0 and found false. Only found tells this apart from a match at index 0.
            CheckOut(index, found);
            for (size_t i = 0; i < items_->size(); ++i)
                if (ValueTraits<T>::Equal((*items_)[i], value)) {
                    *index = static_cast<uint32_t>(i);
                    *found = true;
                    // Stops at the first match: in 7, 9, 9 a search for 9 gives index 1.
                    break;
                }
        });
    }
    HRESULT GetMany(uint32_t start, uint32_t capacity, T* out, uint32_t* actual) override {
        return this->Call(actual, [&] { return detail::GetManyFrom<T>(*items_, start, capacity, out); });
    }
    HRESULT First(plat::IIterator<T>** out) override {
        return this->Call(out, [&] { return Make<Iterator<T>>(items_); });
    }

private:
    std::shared_ptr<const StoredVector<T>> items_;
};

// A vector the host fills and hands to a component.
template <class T>
class Vector final : public Object<Vector<T>, plat::IVector<T>, plat::IIterable<T>> {
    using Traits = ValueTraits<T>;

public:
    static constexpr std::u16string_view kName = u"Windows.Foundation.Collections.IVector";
    Vector() = default;
    explicit Vector(StoredVector<T> items) : items_(std::move(items)) {}

    HRESULT GetAt(uint32_t index, T* out) override {
        return this->Call([&] {
            CheckOut(out);
            std::lock_guard lock(mutex_);
            if (index >= items_.size()) plat::Throw(E_BOUNDS);
            Traits::ToAbi(items_[index], out);
        });
    }
    HRESULT get_Size(uint32_t* out) override {
        return this->Call(out, [&] {
            std::lock_guard lock(mutex_);
            return static_cast<uint32_t>(items_.size());
        });
    }
    HRESULT GetView(plat::IVectorView<T>** out) override {
        return this->Call(out, [&] { return Make<VectorView<T>>(Snapshot()); });
    }
    HRESULT IndexOf(T value, uint32_t* index, bool* found) override {
        // Searches a snapshot through a temporary view, so comparisons run without the lock and
        // the index describes the vector as it was at the call. Another thread may have changed it
        // since.
        return Make<VectorView<T>>(Snapshot())->IndexOf(value, index, found);
    }
    HRESULT SetAt(uint32_t index, T item) override {
        return Edit([&] {
            if (index >= items_.size()) plat::Throw(E_BOUNDS);
            items_[index] = Traits::FromAbi(item);
        });
    }
    HRESULT InsertAt(uint32_t index, T item) override {
        return Edit([&] {
            // Unlike SetAt and RemoveAt, an index equal to the size is allowed here and appends
            // the item.
            if (index > items_.size()) plat::Throw(E_BOUNDS);
            items_.insert(items_.begin() + index, Traits::FromAbi(item));
        });
    }
    HRESULT RemoveAt(uint32_t index) override {
        return Edit([&] {
            if (index >= items_.size()) plat::Throw(E_BOUNDS);
            items_.erase(items_.begin() + index);
        });
    }
    HRESULT Append(T item) override {
        return Edit([&] { items_.push_back(Traits::FromAbi(item)); });
    }
    HRESULT RemoveAtEnd() override {
        return Edit([&] {
            // pop_back on an empty vector is undefined, so the empty case must be refused first.
            if (items_.empty()) plat::Throw(E_BOUNDS);
            items_.pop_back();
        });
    }
    HRESULT Clear() override {
        return Edit([&] { items_.clear(); });
    }
    HRESULT GetMany(uint32_t start, uint32_t capacity, T* out, uint32_t* actual) override {
        // The temporary snapshot lives until the end of the full expression, so the reference
        // passed on stays valid for the whole copy.
        return this->Call(actual, [&] { return detail::GetManyFrom<T>(*Snapshot(), start, capacity, out); });
    }
    HRESULT ReplaceAll(uint32_t count, T* items) override {
        return Edit([&] {
            if (count && !items) plat::Throw(E_POINTER);
            // The new contents are built aside and swapped in at the end. If an allocation or
            // conversion throws halfway, the old items remain untouched.
            StoredVector<T> next;
            next.reserve(count);
            for (uint32_t i = 0; i < count; ++i) next.push_back(Traits::FromAbi(items[i]));
            items_.swap(next);
        });
    }
    HRESULT First(plat::IIterator<T>** out) override {
        return this->Call(out, [&] { return Make<Iterator<T>>(Snapshot()); });
    }

private:
    // Copies the whole vector under the lock, so the cost grows with its size. It takes the mutex
    // itself and must not be called from inside Edit, which already holds it.
    std::shared_ptr<const StoredVector<T>> Snapshot() {
        std::lock_guard lock(mutex_);
        return std::make_shared<const StoredVector<T>>(items_);
    }
    // Every mutation goes through here, so f runs with the lock held and may throw: the lock is
    // released before Call turns the exception into a code. f must not call other members of this
    // vector, as they would lock the same mutex again.
    template <class F>
    HRESULT Edit(F&& f) {
        return this->Call([&] {
            std::lock_guard lock(mutex_);
            f();
        });
    }

    std::mutex mutex_;
    StoredVector<T> items_;
};

// Owns its key and value, so a pair stays usable after the map entry it was made from is changed
// or removed.
template <class K, class V>
class KeyValuePair final : public Object<KeyValuePair<K, V>, plat::IKeyValuePair<K, V>> {
public:
    static constexpr std::u16string_view kName = u"Windows.Foundation.Collections.IKeyValuePair";
    KeyValuePair(typename ValueTraits<K>::Stored k, typename ValueTraits<V>::Stored v)
        : key_(std::move(k)), value_(std::move(v)) {}
    HRESULT get_Key(K* out) override {
        return this->Call([&] {
            CheckOut(out);
            ValueTraits<K>::ToAbi(key_, out);
        });
    }
    HRESULT get_Value(V* out) override {
        return this->Call([&] {
            CheckOut(out);
            ValueTraits<V>::ToAbi(value_, out);
        });
    }

private:
    typename ValueTraits<K>::Stored key_;
    typename ValueTraits<V>::Stored value_;
};

// Ordered by StoredLess, so iteration follows key order and not the order of insertion. Two keys
// are the same entry when neither sorts before the other.
template <class K, class V>
using StoredMap = std::map<typename ValueTraits<K>::Stored, typename ValueTraits<V>::Stored, StoredLess<K>>;

namespace detail {
// The value of key handed to out; runs inside a member's Call.
template <class K, class V>
void LookupIn(const StoredMap<K, V>& items, K key, V* out) {
    // The output is cleared before the search, so a missing key gives E_BOUNDS together with an
    // emptied value.
    CheckOut(out);
    auto it = items.find(ValueTraits<K>::FromAbi(key));
    if (it == items.end()) plat::Throw(E_BOUNDS);
    ValueTraits<V>::ToAbi(it->second, out);
}
}  // namespace detail

// Owns a whole map by value that no member changes, which is why its methods take no lock.
template <class K, class V>
class MapView final : public Object<MapView<K, V>, plat::IMapView<K, V>, plat::IIterable<plat::IKeyValuePair<K, V>*>> {
    using Pair = plat::IKeyValuePair<K, V>*;

public:
    static constexpr std::u16string_view kName = u"Windows.Foundation.Collections.IMapView";
    explicit MapView(StoredMap<K, V> items) : items_(std::move(items)) {}

    HRESULT Lookup(K key, V* out) override {
        return this->Call([&] { detail::LookupIn<K, V>(items_, key, out); });
    }
    HRESULT get_Size(uint32_t* out) override {
        return this->Call(out, [&] { return static_cast<uint32_t>(items_.size()); });
    }
    HRESULT HasKey(K key, bool* out) override {
        return this->Call(out, [&] { return items_.count(ValueTraits<K>::FromAbi(key)) != 0; });
    }
    HRESULT Split(plat::IMapView<K, V>** first, plat::IMapView<K, V>** second) override {
        // CheckOut does all the work: both halves come back null with success, which means the
        // view was not split and the caller should go on using it whole.
        return this->Call([&] { CheckOut(first, second); });
    }
    HRESULT First(plat::IIterator<Pair>** out) override {
        return this->Call(out, [&] {
            // A map iterator walks ready-made pairs, so every call creates one pair object per
            // entry, in key order. The iterator owns that list and does not depend on this view.
            auto pairs = std::make_shared<StoredVector<Pair>>();
            for (auto& [k, v] : items_) pairs->push_back(Make<KeyValuePair<K, V>>(k, v));
            return Make<Iterator<Pair>>(std::move(pairs));
        });
    }

private:
    StoredMap<K, V> items_;
};

// A map the host fills and hands to a component.
template <class K, class V>
class Map final : public Object<Map<K, V>, plat::IMap<K, V>, plat::IIterable<plat::IKeyValuePair<K, V>*>> {
    using Pair = plat::IKeyValuePair<K, V>*;

public:
    static constexpr std::u16string_view kName = u"Windows.Foundation.Collections.IMap";

    HRESULT Lookup(K key, V* out) override {
        return this->Call([&] {
            // The lock covers the conversion to the ABI value too, since LookupIn reads the entry
            // in place.
            std::lock_guard lock(mutex_);
            detail::LookupIn<K, V>(items_, key, out);
        });
    }
    HRESULT get_Size(uint32_t* out) override {
        return this->Call(out, [&] {
            std::lock_guard lock(mutex_);
            return static_cast<uint32_t>(items_.size());
        });
    }
    HRESULT HasKey(K key, bool* out) override {
        return this->Call(out, [&] {
            std::lock_guard lock(mutex_);
            return items_.count(ValueTraits<K>::FromAbi(key)) != 0;
        });
    }
    HRESULT GetView(plat::IMapView<K, V>** out) override {
        return this->Call(out, [&] { return Make<MapView<K, V>>(Snapshot()); });
    }
    HRESULT Insert(K key, V value, bool* replaced) override {
        return this->Call(replaced, [&] {
            std::lock_guard lock(mutex_);
            auto [it, added] = items_.insert_or_assign(ValueTraits<K>::FromAbi(key), ValueTraits<V>::FromAbi(value));
            // Inserting a new key answers false; inserting the same key again overwrites its value
            // and answers true.
            return !added;
        });
    }
    HRESULT Remove(K key) override {
        return this->Call([&] {
            std::lock_guard lock(mutex_);
            // Removing an absent key is an error, unlike clearing an empty map.
            if (items_.erase(ValueTraits<K>::FromAbi(key)) == 0) plat::Throw(E_BOUNDS);
        });
    }
    HRESULT Clear() override {
        return this->Call([&] {
            std::lock_guard lock(mutex_);
            items_.clear();
        });
    }
    HRESULT First(plat::IIterator<Pair>** out) override {
        return this->Call(out, [&] {
            ComPtr<plat::IIterator<Pair>> it;
            // Borrows the iterator from a temporary view over a snapshot. The iterator holds its
            // own pairs, so it stays valid once that view is gone.
            plat::ThrowIfFailed(Make<MapView<K, V>>(Snapshot())->First(it.Put()));
            return it;
        });
    }

private:
    StoredMap<K, V> Snapshot() {
        std::lock_guard lock(mutex_);
        // The returned copy is made before the lock guard is destroyed, so no edit can slip in
        // between.
        return items_;
    }
    std::mutex mutex_;
    StoredMap<K, V> items_;
};

}  // namespace rt
