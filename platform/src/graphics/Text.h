// DirectWrite text formats of the stand-in: the family resolved through fontconfig to
// a Cairo font face, and the layout Direct2D's DrawText uses.
#pragma once

#include <platform/D2D1.h>
#include <platform/DWrite.h>
#include <runtime/Object.h>

#include <cairo.h>

#include <string>
#include <string_view>

namespace plat::detail {

class TextFormat final : public rt::Object<TextFormat, IDWriteTextFormat, rt::NonAgile> {
public:
    TextFormat(std::u16string family, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
               float size, cairo_font_face_t* face, std::u16string resolvedFamily);
    ~TextFormat() override;

    HRESULT SetTextAlignment(DWRITE_TEXT_ALIGNMENT alignment) override;
    HRESULT SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT alignment) override;
    HRESULT SetWordWrapping(DWRITE_WORD_WRAPPING wrapping) override;
    HRESULT GetTextAlignment(DWRITE_TEXT_ALIGNMENT* alignment) override;
    HRESULT GetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT* alignment) override;
    HRESULT GetWordWrapping(DWRITE_WORD_WRAPPING* wrapping) override;
    HRESULT GetFontSize(float* size) override;
    HRESULT GetFontWeight(DWRITE_FONT_WEIGHT* weight) override;
    HRESULT GetFontStyle(DWRITE_FONT_STYLE* style) override;
    HRESULT GetFontStretch(DWRITE_FONT_STRETCH* stretch) override;
    HRESULT GetFontFamilyNameLength(uint32_t* length) override;
    HRESULT GetFontFamilyName(char16_t* name, uint32_t size) override;

    const std::u16string& ResolvedFamily() const { return resolvedFamily_; }

    // Lays out and fills text in cr's user space (DIPs), with cr's source as the colour.
    void Draw(cairo_t* cr, std::u16string_view text, const D2D1_RECT_F& box, bool clip,
              D2D1_TEXT_ANTIALIAS_MODE antialias) const;

private:
    std::u16string family_;
    DWRITE_FONT_WEIGHT weight_;
    DWRITE_FONT_STYLE style_;
    DWRITE_FONT_STRETCH stretch_;
    float size_;
    cairo_font_face_t* face_;  // one reference, released by the destructor
    std::u16string resolvedFamily_;
    DWRITE_TEXT_ALIGNMENT textAlignment_ = DWRITE_TEXT_ALIGNMENT_LEADING;
    DWRITE_PARAGRAPH_ALIGNMENT paragraphAlignment_ = DWRITE_PARAGRAPH_ALIGNMENT_NEAR;
    DWRITE_WORD_WRAPPING wrapping_ = DWRITE_WORD_WRAPPING_WRAP;
};

std::string ToUtf8(std::u16string_view text);

}  // namespace plat::detail
