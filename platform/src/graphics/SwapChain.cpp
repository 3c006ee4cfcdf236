// Composition swap chains: one BGRA back buffer, copied to what the compositor shows at
// each Present.
#include "graphics/D3D.h"

#include <cstring>

namespace plat::detail {

SwapChain::SwapChain(ComPtr<Device> device, ComPtr<DxgiFactory> factory, const DXGI_SWAP_CHAIN_DESC1& desc)
    : device_(std::move(device)), factory_(std::move(factory)), desc_(desc) {
    // Must follow the initializers, because MakeBackBuffer reads device_ and desc_.Format.
    backBuffer_ = MakeBackBuffer(desc.Width, desc.Height);
}

// The size comes in as arguments because ResizeBuffers calls this before desc_ has the new size;
// the format is taken from desc_.
ComPtr<Texture> SwapChain::MakeBackBuffer(uint32_t width, uint32_t height) {
    D3D11_TEXTURE2D_DESC t{width,
                           height,
                           1,
                           1,
                           desc_.Format,
                           {1, 0},
                           D3D11_USAGE_DEFAULT,
                           D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                           0,
                           0};
    return MakeTexture(device_.Get(), t, nullptr);
}

HRESULT SwapChain::GetParent(REFIID riid, void** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    return factory_->QueryInterface(riid, parent);
}

HRESULT SwapChain::GetDevice(REFIID riid, void** device) {
    if (!device) return E_POINTER;
    *device = nullptr;
    return device_->QueryInterface(riid, device);
}

// A removal code is also marked on the device, so that later calls which check LostCode fail too.
// Other codes pass through unchanged.
HRESULT SwapChain::DeviceLost(HRESULT hr) {
    if (!IsRemovalReason(hr)) return hr;
    device_->MarkRemoved(hr);
    return device_->LostCode();
}

HRESULT SwapChain::Present(uint32_t syncInterval, uint32_t) {
    if (syncInterval > 4) return DXGI_ERROR_INVALID_CALL;
    if (HRESULT lost = device_->LostCode(); FAILED(lost)) return lost;
    if (HRESULT hr = CheckFault("SwapChain.Present"); FAILED(hr)) return DeviceLost(hr);
    return rt::Guard([&] {
        std::lock_guard lock(mutex_);
        const D3D11_TEXTURE2D_DESC& d = backBuffer_->Desc();
        front_.width = d.Width;
        front_.height = d.Height;
        // A full copy, so later drawing or a resize does not alter the presented picture.
        front_.bgra.assign(backBuffer_->Pixels(), backBuffer_->Pixels() + size_t(d.Width) * d.Height * 4);
        // Kept with the pixels: a SetRotation after this call affects ReadPresented only from the
        // next Present on.
        frontRotation_ = rotation_;
        presented_ = true;
        GraphicsCounters().presents.fetch_add(1);
    });
}

HRESULT SwapChain::GetBuffer(uint32_t buffer, REFIID riid, void** surface) {
    if (!surface) return E_POINTER;
    *surface = nullptr;
    if (buffer != 0) return DXGI_ERROR_INVALID_CALL;  // only the back buffer is reachable
    std::lock_guard lock(mutex_);
    // The reference given out here makes ResizeBuffers fail until the caller releases it.
    return backBuffer_->QueryInterface(riid, surface);
}

HRESULT SwapChain::ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t) {
    if (HRESULT lost = device_->LostCode(); FAILED(lost)) return lost;
    if (HRESULT hr = CheckFault("SwapChain.ResizeBuffers"); FAILED(hr)) return DeviceLost(hr);
    if (width == 0 || height == 0) return DXGI_ERROR_INVALID_CALL;
    // A count of 0 and DXGI_FORMAT_UNKNOWN both mean keeping the present value. Other counts from
    // 2 to 16 are only noted in desc_; there is still one texture.
    if (width > 16384 || height > 16384 || (count != 0 && (count < 2 || count > 16)) ||
        (format != DXGI_FORMAT_UNKNOWN && format != DXGI_FORMAT_B8G8R8A8_UNORM))
        return E_INVALIDARG;
    return rt::Guard([&]() -> HRESULT {
        std::lock_guard lock(mutex_);
        // Ours is the only reference a resizable back buffer may have.
        if (backBuffer_->References() > 1) return DXGI_ERROR_INVALID_CALL;
        // Set before MakeBackBuffer, which reads it.
        if (format != DXGI_FORMAT_UNKNOWN) desc_.Format = format;
        if (count != 0) desc_.BufferCount = count;
        backBuffer_ = MakeBackBuffer(width, height);
        // The size is written only once the new texture exists, so if making it throws, desc_
        // still gives the size of the old buffer.
        desc_.Width = width;
        desc_.Height = height;
        GraphicsCounters().resizes.fetch_add(1);
        return S_OK;
    });
}

HRESULT SwapChain::GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) {
    if (!desc) return E_POINTER;
    std::lock_guard lock(mutex_);
    *desc = desc_;
    return S_OK;
}

HRESULT SwapChain::SetRotation(DXGI_MODE_ROTATION rotation) {
    // The range check also refuses DXGI_MODE_ROTATION_UNSPECIFIED, which lies below identity.
    if (rotation < DXGI_MODE_ROTATION_IDENTITY || rotation > DXGI_MODE_ROTATION_ROTATE270) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    rotation_ = rotation;
    return S_OK;
}

HRESULT SwapChain::GetRotation(DXGI_MODE_ROTATION* rotation) {
    if (!rotation) return E_POINTER;
    std::lock_guard lock(mutex_);
    *rotation = rotation_;
    return S_OK;
}

HRESULT SwapChain::SetMatrixTransform(const DXGI_MATRIX_3X2_F* matrix) {
    if (!matrix) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    // Only stored for GetMatrixTransform; ReadPresented does not apply it.
    matrix_ = *matrix;
    return S_OK;
}

HRESULT SwapChain::GetMatrixTransform(DXGI_MATRIX_3X2_F* matrix) {
    if (!matrix) return E_POINTER;
    std::lock_guard lock(mutex_);
    *matrix = matrix_;
    return S_OK;
}

HRESULT SwapChain::ReadPresented(sim::Image* image) {
    std::lock_guard lock(mutex_);
    *image = {};
    // Before the first Present the caller gets an empty image and S_FALSE, which FAILED does not
    // catch.
    if (!presented_) return S_FALSE;
    const uint32_t bw = front_.width, bh = front_.height;
    // A quarter turn swaps the sides: a buffer 3 wide and 2 high is read back as an image 2 wide
    // and 3 high.
    const bool quarter =
        frontRotation_ == DXGI_MODE_ROTATION_ROTATE90 || frontRotation_ == DXGI_MODE_ROTATION_ROTATE270;
    image->width = quarter ? bh : bw;
    image->height = quarter ? bw : bh;
    image->bgra.resize(front_.bgra.size());
    // The buffer holds the panel's picture turned by the rotation; read it back through
    // the same mapping the content was drawn with.
    for (uint32_t py = 0; py < image->height; ++py) {
        for (uint32_t px = 0; px < image->width; ++px) {
            // For each pixel (px, py) of the upright image, this finds the buffer pixel (bx, by)
            // it comes from. Without a turn they are the same.
            uint32_t bx = px, by = py;
            switch (frontRotation_) {
                case DXGI_MODE_ROTATION_ROTATE90:
                    // In the 3 by 2 buffer, image pixel (0, 0) comes from (2, 0) and the last one,
                    // (1, 2), from (0, 1). As py stays below bw and px below bh, the index stays
                    // inside the buffer.
                    bx = bw - 1 - py;
                    by = px;
                    break;
                case DXGI_MODE_ROTATION_ROTATE180:
                    // Both axes are reversed: in a 3 by 2 buffer, (0, 0) comes from (2, 1).
                    bx = bw - 1 - px;
                    by = bh - 1 - py;
                    break;
                case DXGI_MODE_ROTATION_ROTATE270:
                    // The opposite quarter turn: in the 3 by 2 buffer, (0, 0) comes from (0, 1)
                    // and (1, 2) from (2, 0).
                    bx = py;
                    by = bh - 1 - px;
                    break;
                default: break;
            }
            std::memcpy(&image->bgra[(size_t(py) * image->width + px) * 4], &front_.bgra[(size_t(by) * bw + bx) * 4],
                        4);
        }
    }
    return S_OK;
}

}  // namespace plat::detail
