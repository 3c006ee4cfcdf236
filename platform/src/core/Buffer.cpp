// "Windows.Storage.Streams.Buffer": a fixed-capacity byte buffer with raw-byte access.
#include "Builtins.h"
#include "Faults.h"

#include <platform/Streams.h>
#include <platform/sim/Sim.h>
#include <runtime/Factories.h>

#include <vector>

namespace plat::detail {
namespace {

// The vector is sized once in the constructor and no member resizes it, so its size serves as the
// capacity and the data pointer stays the same for the object's life. Length is a separate mark
// within that range, starting at 0.
class ByteBuffer final : public rt::Object<ByteBuffer, IBuffer, IBufferByteAccess> {
public:
    static constexpr std::u16string_view kName = kBufferClass;
    // Parentheses make a vector of this many zero bytes; braces would make one element holding the
    // capacity.
    explicit ByteBuffer(uint32_t capacity) : bytes_(capacity) {}

    HRESULT get_Capacity(uint32_t* out) override {
        return Call(out, [&] { return static_cast<uint32_t>(bytes_.size()); });
    }
    HRESULT get_Length(uint32_t* out) override {
        return Call(out, [&] { return length_.load(std::memory_order_acquire); });
    }
    HRESULT put_Length(uint32_t value) override {
        return Call([&] {
            // A length equal to the capacity is allowed: with 16 bytes, 16 is stored, while 17
            // throws and leaves the old length in place.
            if (value > bytes_.size()) Throw(E_INVALIDARG);
            length_.store(value, std::memory_order_release);
        });
    }
    HRESULT Buffer(uint8_t** out) override {
        // This pointer carries no reference, so the caller must hold the buffer for as long as it
        // uses the bytes.
        return Call(out, [&] { return bytes_.data(); });
    }

private:
    std::vector<uint8_t> bytes_;
    std::atomic<uint32_t> length_{0};
};

class BufferFactory final : public rt::Object<BufferFactory, IBufferFactory, IActivationFactory> {
public:
    static std::u16string RuntimeClassName() { return rt::FactoryName(kBufferClass); }

    HRESULT Create(uint32_t capacity, IBuffer** out) override {
        return Call(out, [&] {
            // Comes before the allocation, so a failure set for this name leaves no object behind.
            FaultPoint("Buffer.Create");
            return rt::Make<ByteBuffer>(capacity);
        });
    }
    // A buffer has no default capacity.
    HRESULT ActivateInstance(IInspectable** out) override {
        return Call(out, []() -> ComPtr<IInspectable> { Throw(E_NOTIMPL); });
    }
};

}  // namespace

HRESULT MakeBufferFactory(IActivationFactory** factory) { return rt::MakeFactory<BufferFactory>(factory); }

}  // namespace plat::detail

namespace plat::sim {
int LiveObjectCount() { return rt::ModuleObjectCount().load(); }
}  // namespace plat::sim
