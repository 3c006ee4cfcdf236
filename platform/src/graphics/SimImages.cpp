// Simulation: reading texture pixels and writing images as PNG files.
#include "graphics/D2D.h"

#include <platform/sim/Graphics.h>

namespace plat::sim {

HRESULT ReadSurface(IUnknown* texture, Image* image) {
    return rt::Guard([&] {
        rt::CheckOut(image);
        auto* t = detail::ImplOf<detail::Texture>(texture);
        // ImplOf gives null for a null pointer and for a foreign object, so both fail here like a
        // texture without pixels.
        if (!t || !t->HasPixels()) Throw(E_INVALIDARG);
        image->width = t->Desc().Width;
        image->height = t->Desc().Height;
        image->bgra.assign(t->Pixels(), t->Pixels() + size_t(image->width) * image->height * 4);
    });
}

HRESULT SavePng(const Image& image, const std::string& path) {
    return rt::Guard([&] {
        // The byte count must match exactly, since cairo is given only a pointer and would read
        // past a short buffer.
        if (image.width == 0 || image.height == 0 || image.bgra.size() != size_t(image.width) * image.height * 4)
            Throw(E_INVALIDARG);
        // The swap chain's alpha is ignored: the picture is opaque.
        std::vector<uint8_t> copy(image.bgra);
        // The surface borrows the bytes of copy, which is declared first and so destroyed last.
        // CAIRO_FORMAT_RGB24 ignores the fourth byte of each pixel.
        detail::CairoSurface surface(cairo_image_surface_create_for_data(
            copy.data(), CAIRO_FORMAT_RGB24, int(image.width), int(image.height), int(image.width * 4)));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) Throw(E_OUTOFMEMORY);
        if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) Throw(E_ACCESSDENIED);
    });
}

}  // namespace plat::sim
