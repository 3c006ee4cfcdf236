// "Windows.Graphics.Imaging.PixelDataProvider": the bytes of one finished decode,
// handed over once.
#pragma once

#include <platform/BitmapFrame.h>
#include <runtime/Object.h>

#include <mutex>
#include <vector>

namespace plat::detail {

class PixelDataProvider final : public rt::Object<PixelDataProvider, IPixelDataProvider> {
public:
    static constexpr std::u16string_view kName = kPixelDataProviderClass;

    explicit PixelDataProvider(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    HRESULT DetachPixelData(uint32_t* length, uint8_t** data) override {
        return Call([&] {
            rt::CheckOut(length, data);
            Detach(length, data);
        });
    }

private:
    void Detach(uint32_t* length, uint8_t** data);

    std::mutex mutex_;  // a decode's continuation may race another thread for the bytes
    std::vector<uint8_t> bytes_;
    bool detached_ = false;
};

}  // namespace plat::detail
