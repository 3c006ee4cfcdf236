// DirectWrite: the factory and text formats. A format's family is resolved through
// fontconfig when it is made, so "Arial" finds a metric-compatible face (Liberation
// Sans); Direct2D draws its text with that face (ID2D1RenderTarget::DrawText).
//
// Fault points (sim::SetFault): "DWriteCreateFactory", "DWriteFactory.CreateTextFormat".
#pragma once

#include <platform/Abi.h>

namespace plat {

enum DWRITE_FACTORY_TYPE : uint32_t {
    DWRITE_FACTORY_TYPE_SHARED = 0,  // one process-wide factory
    DWRITE_FACTORY_TYPE_ISOLATED = 1,
};

enum DWRITE_FONT_WEIGHT : uint32_t {
    DWRITE_FONT_WEIGHT_THIN = 100,
    DWRITE_FONT_WEIGHT_EXTRA_LIGHT = 200,
    DWRITE_FONT_WEIGHT_LIGHT = 300,
    DWRITE_FONT_WEIGHT_SEMI_LIGHT = 350,
    DWRITE_FONT_WEIGHT_NORMAL = 400,
    DWRITE_FONT_WEIGHT_MEDIUM = 500,
    DWRITE_FONT_WEIGHT_SEMI_BOLD = 600,
    DWRITE_FONT_WEIGHT_BOLD = 700,
    DWRITE_FONT_WEIGHT_EXTRA_BOLD = 800,
    DWRITE_FONT_WEIGHT_BLACK = 900,
    DWRITE_FONT_WEIGHT_EXTRA_BLACK = 950,
};

enum DWRITE_FONT_STYLE : uint32_t {
    DWRITE_FONT_STYLE_NORMAL = 0,
    DWRITE_FONT_STYLE_OBLIQUE = 1,
    DWRITE_FONT_STYLE_ITALIC = 2,
};

enum DWRITE_FONT_STRETCH : uint32_t {
    DWRITE_FONT_STRETCH_UNDEFINED = 0,
    DWRITE_FONT_STRETCH_ULTRA_CONDENSED = 1,
    DWRITE_FONT_STRETCH_EXTRA_CONDENSED = 2,
    DWRITE_FONT_STRETCH_CONDENSED = 3,
    DWRITE_FONT_STRETCH_SEMI_CONDENSED = 4,
    DWRITE_FONT_STRETCH_NORMAL = 5,
    DWRITE_FONT_STRETCH_SEMI_EXPANDED = 6,
    DWRITE_FONT_STRETCH_EXPANDED = 7,
    DWRITE_FONT_STRETCH_EXTRA_EXPANDED = 8,
    DWRITE_FONT_STRETCH_ULTRA_EXPANDED = 9,
};

enum DWRITE_TEXT_ALIGNMENT : uint32_t {
    DWRITE_TEXT_ALIGNMENT_LEADING = 0,
    DWRITE_TEXT_ALIGNMENT_TRAILING = 1,
    DWRITE_TEXT_ALIGNMENT_CENTER = 2,
    DWRITE_TEXT_ALIGNMENT_JUSTIFIED = 3,  // drawn as leading
};

enum DWRITE_PARAGRAPH_ALIGNMENT : uint32_t {
    DWRITE_PARAGRAPH_ALIGNMENT_NEAR = 0,
    DWRITE_PARAGRAPH_ALIGNMENT_FAR = 1,
    DWRITE_PARAGRAPH_ALIGNMENT_CENTER = 2,
};

enum DWRITE_WORD_WRAPPING : uint32_t {
    DWRITE_WORD_WRAPPING_WRAP = 0,
    DWRITE_WORD_WRAPPING_NO_WRAP = 1,
};

enum DWRITE_MEASURING_MODE : uint32_t {
    DWRITE_MEASURING_MODE_NATURAL = 0,
    DWRITE_MEASURING_MODE_GDI_CLASSIC = 1,
    DWRITE_MEASURING_MODE_GDI_NATURAL = 2,
};

struct IDWriteFontCollection;  // only the system's collection (null) exists

// Setters refuse values outside their enumeration with E_INVALIDARG.
struct IDWriteTextFormat : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1DD701, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD7, 0x01}};
    virtual HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT alignment) = 0;
    virtual HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT alignment) = 0;
    virtual HRESULT SetWordWrapping(DWRITE_WORD_WRAPPING wrapping) = 0;
    virtual HRESULT GetTextAlignment(DWRITE_TEXT_ALIGNMENT* alignment) = 0;
    virtual HRESULT GetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT* alignment) = 0;
    virtual HRESULT GetWordWrapping(DWRITE_WORD_WRAPPING* wrapping) = 0;
    virtual HRESULT GetFontSize(float* size) = 0;  // device-independent pixels
    virtual HRESULT GetFontWeight(DWRITE_FONT_WEIGHT* weight) = 0;
    virtual HRESULT GetFontStyle(DWRITE_FONT_STYLE* style) = 0;
    virtual HRESULT GetFontStretch(DWRITE_FONT_STRETCH* stretch) = 0;
    // The family as requested, without the terminating 0.
    virtual HRESULT GetFontFamilyNameLength(uint32_t* length) = 0;
    // size counts characters including the terminating 0; too small is E_INVALIDARG.
    virtual HRESULT GetFontFamilyName(char16_t* name, uint32_t size) = 0;
};

struct IDWriteFactory : IUnknown {
    using BaseInterface = IUnknown;
    static constexpr GUID iid{0x5A1DD702, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD7, 0x02}};
    // collection must be null. A family no font matches falls back to fontconfig's
    // default face; an empty family or a size not above 0 is E_INVALIDARG.
    virtual HRESULT CreateTextFormat(const char16_t* family, IDWriteFontCollection* collection,
                                     DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
                                     float size, const char16_t* locale, IDWriteTextFormat** format) = 0;
};

struct IDWriteFactory1 : IDWriteFactory {
    using BaseInterface = IDWriteFactory;
    static constexpr GUID iid{0x5A1DD703, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD7, 0x03}};
};

struct IDWriteFactory2 : IDWriteFactory1 {
    using BaseInterface = IDWriteFactory1;
    static constexpr GUID iid{0x5A1DD704, 0x4E00, 0x4A00, {0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0xD7, 0x04}};
};

}  // namespace plat

extern "C" {
PLAT_API HRESULT DWriteCreateFactory(plat::DWRITE_FACTORY_TYPE type, REFIID riid, IUnknown** factory);
}
