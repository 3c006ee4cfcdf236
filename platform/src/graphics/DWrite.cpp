// DirectWrite: the factory and text formats; families resolved through fontconfig, text
// laid out in lines and drawn with Cairo's FreeType faces.
#include "core/Faults.h"
#include "graphics/Impl.h"
#include "graphics/Text.h"

#include <platform/sim/Graphics.h>
#include <runtime/Factories.h>

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace plat::detail {

// Resolves requested fonts to Cairo faces through fontconfig and draws wrapped, aligned text with
// them. DWriteCreateFactory hands out a factory whose CreateTextFormat looks a face up in a
// mutex-guarded cache and gives each TextFormat its own reference to it. Draw sets the font on the
// Cairo context first, then converts the text to UTF-8, breaks it into measured lines and places
// each by its baseline. The order matters, because measuring uses whatever font the context holds
// at that moment.
std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i skips the low half, which would otherwise be taken for a lone
            // surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // U+FFFD replaces it because an encoded surrogate is not valid UTF-8, and Cairo puts a
            // context given invalid text into an error state.
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

std::u16string FromUtf8Ascii(const char* s) {
    std::u16string r;
    // A null pointer gives an empty string. The cast through unsigned char keeps bytes above 0x7F
    // from being sign-extended where char is signed.
    for (; s && *s; ++s) r += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return r;
}

int FcWidthOf(DWRITE_FONT_STRETCH stretch) {
    // Indexed by the DirectWrite value, so the order must follow that enum: 0, undefined, maps to
    // normal, 3 to condensed and 5 to normal again. The range check below keeps the index inside
    // the table.
    static const int widths[] = {FC_WIDTH_NORMAL,       FC_WIDTH_ULTRACONDENSED, FC_WIDTH_EXTRACONDENSED,
                                 FC_WIDTH_CONDENSED,    FC_WIDTH_SEMICONDENSED,  FC_WIDTH_NORMAL,
                                 FC_WIDTH_SEMIEXPANDED, FC_WIDTH_EXPANDED,       FC_WIDTH_EXTRAEXPANDED,
                                 FC_WIDTH_ULTRAEXPANDED};
    return stretch <= DWRITE_FONT_STRETCH_ULTRA_EXPANDED ? widths[stretch] : FC_WIDTH_NORMAL;
}

// A plain struct with a raw face pointer: copying it does not add a reference. Whoever receives
// one from Resolve or Face owns one reference and has to release it or pass it on.
struct ResolvedFace {
    cairo_font_face_t* face;  // one reference held by the cache
    std::u16string family;
};

struct FcPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};

// Returns a face carrying one reference for the caller, along with the family that was really
// found. Throws if fontconfig has nothing to offer or Cairo cannot use the match.
ResolvedFace Resolve(const std::string& family, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                     DWRITE_FONT_STRETCH stretch) {
    std::unique_ptr<FcPattern, FcPatternDeleter> pattern(FcPatternCreate());
    if (!pattern) Throw(E_OUTOFMEMORY);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale, so the DirectWrite weight must be converted: 400
    // becomes 80, its regular weight.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(weight)));
    FcPatternAddInteger(pattern.get(), FC_SLANT,
                        style == DWRITE_FONT_STYLE_ITALIC    ? FC_SLANT_ITALIC
                        : style == DWRITE_FONT_STYLE_OBLIQUE ? FC_SLANT_OBLIQUE
                                                             : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, FcWidthOf(stretch));
    // Both substitutions have to be done before matching. The first applies the configured aliases
    // and rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Fontconfig answers with the closest font, not just an exact one, so an uninstalled family
    // still yields a face. That is why the matched name is read back below.
    std::unique_ptr<FcPattern, FcPatternDeleter> match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) Throw(E_FAIL);  // no font at all on this machine
    FcChar8* matched = nullptr;
    std::u16string resolved;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) == FcResultMatch)
        resolved = FromUtf8Ascii(reinterpret_cast<const char*>(matched));
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match.get());
    // Cairo reports failure through the status of the returned face and not by a null pointer, and
    // such a face may be destroyed like any other.
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        Throw(E_FAIL);
    }
    return {face, std::move(resolved)};
}

class DWriteFactory final : public rt::Object<DWriteFactory, IDWriteFactory2, rt::NonAgile> {
public:
    ~DWriteFactory() override {
        // Releases the cache's own references. Formats hold theirs separately, so they can outlive
        // the factory.
        for (auto& [key, face] : faces_) cairo_font_face_destroy(face.face);
    }

    // The unnamed parameter, the locale, is ignored. The format gets the point of use settings,
    // such as the size, while the face is shared with other formats.
    HRESULT CreateTextFormat(const char16_t* family, IDWriteFontCollection* collection, DWRITE_FONT_WEIGHT weight,
                             DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch, float size, const char16_t*,
                             IDWriteTextFormat** format) override {
        return Call(format, [&] {
            // Writing !(size > 0) also catches NaN, for which size <= 0 would be false; isfinite
            // then excludes infinity. A font collection is refused, since families are looked up
            // through fontconfig alone.
            if (!family || !*family || collection || !(size > 0) || !std::isfinite(size) || weight < 1 ||
                weight > 999 || style > DWRITE_FONT_STYLE_ITALIC || stretch > DWRITE_FONT_STRETCH_ULTRA_EXPANDED)
                Throw(E_INVALIDARG);
            FaultPoint("DWriteFactory.CreateTextFormat");
            std::u16string name(family);
            ResolvedFace face = Face(ToUtf8(name), weight, style, stretch);
            // The format keeps the name that was asked for next to the resolved one, and takes
            // over the reference that Face returned.
            return rt::Make<TextFormat>(std::move(name), weight, style, stretch, size, face.face, face.family);
        });
    }

private:
    // Resolving through fontconfig takes milliseconds; formats of one face share it.
    ResolvedFace Face(const std::string& family, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                      DWRITE_FONT_STRETCH stretch) {
        // Size is not part of the key, because Draw sets it on the context; 12 and 24 point
        // formats share one face. The family is compared exactly, so a different spelling or case
        // gets an entry of its own.
        auto key = std::make_tuple(family, weight, style, stretch);
        // Held while resolving too, so two threads asking for the same new face cannot both
        // resolve it and leave one reference unowned.
        std::lock_guard lock(mutex_);
        auto it = faces_.find(key);
        // Resolve runs before anything is inserted. If it throws, the cache is unchanged and the
        // next request tries again.
        if (it == faces_.end()) it = faces_.emplace(key, Resolve(family, weight, style, stretch)).first;
        // Adds the receiver's reference to the one the cache keeps, still under the lock.
        return {cairo_font_face_reference(it->second.face), it->second.family};
    }

    std::mutex mutex_;  // a shared factory is used from any thread
    std::map<std::tuple<std::string, uint32_t, uint32_t, uint32_t>, ResolvedFace> faces_;
};

struct Line {
    std::string text;
    double width;
};

// Greedy breaking at spaces (and at line feeds) to fit width; a word wider than the
// box stands on a line of its own.
std::vector<Line> BreakLines(cairo_t* cr, const std::string& text, double width, bool wrap) {
    // Uses the advance, not the inked width, so spaces at the ends count. The result depends on
    // the font, size and options currently set on cr.
    auto measure = [&](const std::string& s) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, s.c_str(), &e);
        return e.x_advance;
    };
    std::vector<Line> lines;
    size_t start = 0;
    // One pass for each paragraph. Empty text gives one empty line, and a trailing line feed adds
    // an empty last line: "a\n" becomes "a" and "".
    for (;;) {
        size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!wrap) {
            lines.push_back({paragraph, measure(paragraph)});
        } else {
            std::string current;
            size_t pos = 0;
            // The <= lets an empty paragraph through once, so it still yields its blank line.
            while (pos <= paragraph.size()) {
                size_t space = paragraph.find(' ', pos);
                std::string word = paragraph.substr(pos, space == std::string::npos ? std::string::npos : space - pos);
                std::string candidate = current.empty() ? word : current + " " + word;
                // With a width of 50, words of 30 and a space of 5, the second word would make 65,
                // so the first is pushed and the second starts a new line. The test for an empty
                // current keeps an overlong first word from pushing a blank line ahead of itself.
                if (!current.empty() && measure(candidate) > width) {
                    lines.push_back({current, measure(current)});
                    current = word;
                } else {
                    current = candidate;
                }
                if (space == std::string::npos) break;
                pos = space + 1;
            }
            // The loop pushes a line just when the next word does not fit, so the last one is
            // still pending here.
            lines.push_back({current, measure(current)});
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Takes over the caller's reference to face without adding one; the destructor releases it.
TextFormat::TextFormat(std::u16string family, DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style,
                       DWRITE_FONT_STRETCH stretch, float size, cairo_font_face_t* face, std::u16string resolvedFamily)
    : family_(std::move(family)),
      weight_(weight),
      style_(style),
      stretch_(stretch),
      size_(size),
      face_(face),
      resolvedFamily_(std::move(resolvedFamily)) {}

TextFormat::~TextFormat() { cairo_font_face_destroy(face_); }

HRESULT TextFormat::SetTextAlignment(DWRITE_TEXT_ALIGNMENT alignment) {
    if (alignment > DWRITE_TEXT_ALIGNMENT_JUSTIFIED) return E_INVALIDARG;
    textAlignment_ = alignment;
    return S_OK;
}

HRESULT TextFormat::SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT alignment) {
    // The limit is CENTER because it has the highest value in this enum: near is 0, far is 1 and
    // center is 2.
    if (alignment > DWRITE_PARAGRAPH_ALIGNMENT_CENTER) return E_INVALIDARG;
    paragraphAlignment_ = alignment;
    return S_OK;
}

HRESULT TextFormat::SetWordWrapping(DWRITE_WORD_WRAPPING wrapping) {
    if (wrapping > DWRITE_WORD_WRAPPING_NO_WRAP) return E_INVALIDARG;
    wrapping_ = wrapping;
    return S_OK;
}

HRESULT TextFormat::GetTextAlignment(DWRITE_TEXT_ALIGNMENT* alignment) { return Get(alignment, textAlignment_); }

HRESULT TextFormat::GetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT* alignment) {
    return Get(alignment, paragraphAlignment_);
}

HRESULT TextFormat::GetWordWrapping(DWRITE_WORD_WRAPPING* wrapping) { return Get(wrapping, wrapping_); }

HRESULT TextFormat::GetFontSize(float* size) { return Get(size, size_); }

HRESULT TextFormat::GetFontWeight(DWRITE_FONT_WEIGHT* weight) { return Get(weight, weight_); }

HRESULT TextFormat::GetFontStyle(DWRITE_FONT_STYLE* style) { return Get(style, style_); }

HRESULT TextFormat::GetFontStretch(DWRITE_FONT_STRETCH* stretch) { return Get(stretch, stretch_); }

HRESULT TextFormat::GetFontFamilyNameLength(uint32_t* length) {
    // The length leaves out the terminator, so a buffer for GetFontFamilyName needs one character
    // more.
    return Call(length, [&] { return static_cast<uint32_t>(family_.size()); });
}

HRESULT TextFormat::GetFontFamilyName(char16_t* name, uint32_t size) {
    return Call([&] {
        if (!name) Throw(E_POINTER);  // a buffer of size characters, maybe none: not emptied first
        // Room for the terminating zero is required: "Arial" has 5 characters, so a size of 5 is
        // refused and 6 is enough. Nothing is written on failure.
        if (size <= family_.size()) Throw(E_INVALIDARG);
        std::copy(family_.begin(), family_.end(), name);
        name[family_.size()] = 0;
    });
}

void TextFormat::Draw(cairo_t* cr, std::u16string_view text, const D2D1_RECT_F& box, bool clip,
                      D2D1_TEXT_ANTIALIAS_MODE antialias) const {
    // Paired with the restore at the end, so the font, its options and the clip do not leak into
    // the caller's later drawing.
    cairo_save(cr);
    cairo_set_font_face(cr, face_);
    cairo_set_font_size(cr, size_);
    // Natural measuring: unhinted outlines and linear advances, whatever the scale.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    // Every mode other than ALIASED is drawn with grayscale smoothing; subpixel rendering is not
    // used.
    cairo_font_options_set_antialias(
        options, antialias == D2D1_TEXT_ANTIALIAS_MODE_ALIASED ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    // Cairo intersects this with the clip already in force, so it can narrow the caller's clip but
    // not widen it. Without it, long words and extra lines may run outside the box.
    if (clip) {
        cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
        cairo_clip(cr);
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double width = box.right - box.left, height = box.bottom - box.top;
    // Must follow the font setup above, so that lines are measured with the font they are drawn
    // in. When wrapping is off, line feeds still break lines.
    std::vector<Line> lines = BreakLines(cr, ToUtf8(text), width, wrapping_ == DWRITE_WORD_WRAPPING_WRAP);
    const double block = fe.height * double(lines.size());
    double top = box.top;
    // In a box 100 high, two lines of 20 make a block of 40: centering moves the top down by 30
    // and far alignment by 60. A block taller than the box gives a negative shift and starts above
    // it.
    if (paragraphAlignment_ == DWRITE_PARAGRAPH_ALIGNMENT_CENTER)
        top += (height - block) / 2;
    else if (paragraphAlignment_ == DWRITE_PARAGRAPH_ALIGNMENT_FAR)
        top += height - block;
    for (size_t i = 0; i < lines.size(); ++i) {
        double x = box.left;
        // Each line is shifted by its own width: in a box 200 wide, a line of 80 moves by 60 when
        // centered and by 120 when trailing.
        if (textAlignment_ == DWRITE_TEXT_ALIGNMENT_CENTER)
            x += (width - lines[i].width) / 2;
        else if (textAlignment_ == DWRITE_TEXT_ALIGNMENT_TRAILING)
            x += width - lines[i].width;
        // Cairo draws text from its baseline, hence the ascent. With a top of 30, a line height of
        // 20 and an ascent of 16, the second line's baseline is at 66.
        cairo_move_to(cr, x, top + fe.height * double(i) + fe.ascent);
        cairo_show_text(cr, lines[i].text.c_str());
    }
    cairo_restore(cr);
}

}  // namespace plat::detail

extern "C" HRESULT DWriteCreateFactory(plat::DWRITE_FACTORY_TYPE type, REFIID riid, IUnknown** factory) {
    using plat::detail::DWriteFactory;
    return rt::Guard([&] {
        rt::CheckOut(factory);
        if (type > plat::DWRITE_FACTORY_TYPE_ISOLATED) plat::Throw(E_INVALIDARG);
        plat::detail::FaultPoint("DWriteCreateFactory");
        plat::ComPtr<DWriteFactory> made;
        // The static is initialised once even if several threads arrive together, and a throw
        // during creation leaves it to be tried again by the next call.
        if (type == plat::DWRITE_FACTORY_TYPE_SHARED) {
            // Kept until exit: every caller asking for the shared factory gets this one.
            static DWriteFactory* shared = rt::Make<DWriteFactory>().Detach();
            // Adds a reference for this call, so the one left behind by Detach is not given away
            // and the shared factory survives its callers' releases.
            made = plat::ComPtr<DWriteFactory>(shared);
        } else {
            // An isolated factory has a face cache of its own, which goes when its last reference
            // does.
            made = rt::Make<DWriteFactory>();
        }
        // The query takes the caller's reference and made drops its own on return. If the
        // interface is not supported, a new isolated factory is destroyed here.
        return made->QueryInterface(riid, reinterpret_cast<void**>(factory));
    });
}

namespace plat::sim {

// Gives the family fontconfig matched, which may differ from the requested one that
// GetFontFamilyName returns. A format that is not this implementation's gives an empty string.
std::u16string ResolvedFontFamily(IDWriteTextFormat* format) {
    auto* f = detail::ImplOf<detail::TextFormat>(format);
    return f ? f->ResolvedFamily() : std::u16string();
}

}  // namespace plat::sim
