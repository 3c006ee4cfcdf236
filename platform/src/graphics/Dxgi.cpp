// DXGI adapters and factories, and CreateDXGIFactory1.
#include "graphics/D3D.h"

#include <algorithm>
#include <cstring>

namespace plat::detail {
namespace {

// Serves both descriptor types from one body. It zeroes the whole struct first, so a field it
// doesn't fill, such as Flags in DXGI_ADAPTER_DESC1, is 0 until the caller sets it.
template <class Desc>
void FillDesc(const AdapterInfo& info, Desc* desc) {
    *desc = {};
    // One element is kept back for the terminator that the zero fill left there. With a
    // 128-element array, a 200-character name is cut to 127.
    size_t n = std::min(info.description.size(), std::size(desc->Description) - 1);
    std::copy_n(info.description.data(), n, desc->Description);
    desc->VendorId = info.software ? 0x1414 : 0x5A1D;
    desc->DeviceId = info.software ? 0x8C : 0x0001;
    // The cast to size_t comes before the shift, so the product is formed at full width: 256 << 20
    // is 268435456 bytes.
    desc->DedicatedVideoMemory = info.software ? 0 : size_t(256) << 20;
    desc->SharedSystemMemory = size_t(512) << 20;
    desc->AdapterLuid = info.luid;
}

}  // namespace

HRESULT Adapter::GetParent(REFIID riid, void** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    // A successful query adds the reference that the caller must release. On failure the caller's
    // pointer stays null.
    return parent_->QueryInterface(riid, parent);
}

HRESULT Adapter::GetDesc(DXGI_ADAPTER_DESC* desc) {
    if (!desc) return E_INVALIDARG;
    FillDesc(info_, desc);
    return S_OK;
}

HRESULT Adapter::GetDesc1(DXGI_ADAPTER_DESC1* desc) {
    if (!desc) return E_INVALIDARG;
    FillDesc(info_, desc);
    desc->Flags = info_.software ? DXGI_ADAPTER_FLAG_SOFTWARE : DXGI_ADAPTER_FLAG_NONE;
    return S_OK;
}

HRESULT DxgiFactory::GetParent(REFIID, void** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    return E_NOINTERFACE;
}

// Makes a new Adapter on each call, so asking twice for one index gives two objects. Each is
// handed a pointer to this factory, which GetParent later queries.
ComPtr<Adapter> DxgiFactory::AdapterAt(size_t index) {
    if (index >= adapters_.size()) return nullptr;
    return rt::Make<Adapter>(adapters_[index], ComPtr<DxgiFactory>(this));
}

HRESULT DxgiFactory::EnumAdapters(uint32_t index, IDXGIAdapter** adapter) {
    return NativeCall(adapter, [&] {
        auto a = AdapterAt(index);
        // This code ends a caller's enumeration loop: with two adapters, indexes 0 and 1 succeed
        // and index 2 gives DXGI_ERROR_NOT_FOUND.
        return a ? HandOut(std::move(a), adapter) : DXGI_ERROR_NOT_FOUND;
    });
}

HRESULT DxgiFactory::EnumAdapters1(uint32_t index, IDXGIAdapter1** adapter) {
    return NativeCall(adapter, [&] {
        auto a = AdapterAt(index);
        return a ? HandOut(std::move(a), adapter) : DXGI_ERROR_NOT_FOUND;
    });
}

// Compares the generation this factory holds with the present one, so a factory that reports false
// must be replaced by a new one to become current again.
HRESULT DxgiFactory::IsCurrent(bool* current) {
    if (!current) return E_POINTER;
    *current = generation_ == AdapterGeneration();
    return S_OK;
}

HRESULT DxgiFactory::CreateSwapChainForComposition(IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                   IDXGIOutput* output, IDXGISwapChain1** swapChain) {
    return NativeCall(swapChain, [&] {
        Device* d = ImplOf<Device>(device);
        if (!d || !desc || output) return E_INVALIDARG;
        // There is no window to take a size from, so zero width or height is refused instead of
        // being filled in. Buffer counts from 2 to 16 pass, with flip-model effects only.
        if (!IsBgra(desc->Format) || desc->Format == DXGI_FORMAT_B8G8R8X8_UNORM || desc->Stereo ||
            desc->SampleDesc.Count != 1 || desc->SampleDesc.Quality != 0 || desc->BufferCount < 2 ||
            desc->BufferCount > 16 ||
            (desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL &&
             desc->SwapEffect != DXGI_SWAP_EFFECT_FLIP_DISCARD) ||
            desc->Scaling == DXGI_SCALING_NONE || desc->Width == 0 || desc->Height == 0 || desc->Width > 16384 ||
            desc->Height > 16384)
            return E_INVALIDARG;
        // Comes after the argument checks, so a bad description gives E_INVALIDARG even on a lost
        // device.
        if (HRESULT lost = d->LostCode(); FAILED(lost)) return lost;
        CheckFaultPoint("DXGIFactory.CreateSwapChainForComposition");
        auto made = rt::Make<SwapChain>(ComPtr<Device>(d), ComPtr<DxgiFactory>(this), *desc);
        GraphicsCounters().swapChains.fetch_add(1);
        return HandOut(std::move(made), swapChain);
    });
}

}  // namespace plat::detail

extern "C" HRESULT CreateDXGIFactory1(REFIID riid, void** factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    return rt::Guard([&] {
        plat::detail::CheckFaultPoint("CreateDXGIFactory1");
        auto made = rt::Make<plat::detail::DxgiFactory>();
        // The query takes a reference for the caller and the local one is dropped on return. If
        // the interface is refused, the new factory goes away with it.
        return made->QueryInterface(riid, factory);
    });
}
