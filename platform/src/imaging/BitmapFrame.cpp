// "Windows.Graphics.Imaging.BitmapFrame": a frame the simulation made from bytes; its
// decode hands them back on a later turn.
#include "core/Faults.h"
#include "core/UiThread.h"
#include "imaging/DecodeQueue.h"

#include <platform/sim/Graphics.h>

namespace plat::detail {
namespace {

// Size and format are answered at once from the description; only the pixels go through the decode
// queue.
class BitmapFrame final : public rt::Object<BitmapFrame, IBitmapFrame> {
public:
    static constexpr std::u16string_view kName = kBitmapFrameClass;

    explicit BitmapFrame(sim::BitmapFrameDescription description) : d_(std::move(description)) {}

    HRESULT get_BitmapPixelFormat(BitmapPixelFormat* value) override { return Get(value, d_.format); }
    HRESULT get_PixelWidth(uint32_t* value) override { return Get(value, d_.width); }
    HRESULT get_PixelHeight(uint32_t* value) override { return Get(value, d_.height); }
    HRESULT get_OrientedPixelWidth(uint32_t* value) override {
        // A quarter turn swaps the two sides: a frame of 4000 by 3000 answers 3000 by 4000 here,
        // while get_PixelWidth and get_PixelHeight keep the unturned size.
        return Get(value, d_.quarterTurn ? d_.height : d_.width);
    }
    HRESULT get_OrientedPixelHeight(uint32_t* value) override {
        return Get(value, d_.quarterTurn ? d_.width : d_.height);
    }
    HRESULT GetPixelDataAsync(IAsyncOperation<IPixelDataProvider*>** operation) override {
        return Call(operation, [&] {
            FaultPoint("BitmapFrame.GetPixelDataAsync");
            auto started = rt::Make<PixelDataOperation>();
            // The bytes are copied into the queued decode, so the frame may be released before it
            // completes. A scripted decodeError travels along and fails the operation later, not
            // this call. The thread is tested here because the worker could not tell afterwards
            // where the call came from.
            PostDecode({started, d_.bytes, d_.decodeError, IsUiThread()});
            return started;
        });
    }

private:
    // Const, so the getters and new decodes can read it from any thread without a lock.
    const sim::BitmapFrameDescription d_;
};

}  // namespace
}  // namespace plat::detail

namespace plat::sim {

ComPtr<IBitmapFrame> CreateBitmapFrame(BitmapFrameDescription description) {
    return rt::Make<detail::BitmapFrame>(std::move(description));
}

}  // namespace plat::sim
