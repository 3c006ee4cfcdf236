/*
 * Writes and reads the text form of a usage page and usage pair. Both directions are built on the
 * same two constants, so what MakeSelector writes, ReadSelector takes back: page 1 and usage 6
 * give "hid:usagePage=1;usageId=6". Reading cuts each matched piece off the front of a view until
 * nothing is left.
 */
#include "Selector.h"

namespace plat::detail::hid {
namespace {

constexpr std::u16string_view kPrefix = u"hid:usagePage=";
constexpr std::u16string_view kMiddle = u";usageId=";

std::u16string Decimal(uint16_t v) {
    std::string digits = std::to_string(v);
    return std::u16string(digits.begin(), digits.end());
}

// Reads 1 to 5 decimal digits at the front of s, up to 65535.
std::optional<uint16_t> TakeNumber(std::u16string_view& s) {
    // Five digits reach 99999 at most, so 32 bits cannot overflow before the range check: "65536"
    // is refused. Of "123456" only "12345" is taken; the "6" stays in s and makes the caller's
    // next match fail.
    uint32_t v = 0;
    size_t n = 0;
    while (n < s.size() && n < 5 && s[n] >= u'0' && s[n] <= u'9') v = v * 10 + static_cast<uint32_t>(s[n++] - u'0');
    if (n == 0 || v > 0xFFFF) return std::nullopt;
    s.remove_prefix(n);
    return static_cast<uint16_t>(v);
}

}  // namespace

std::u16string MakeSelector(uint16_t usagePage, uint16_t usageId) {
    return std::u16string(kPrefix) + Decimal(usagePage) + std::u16string(kMiddle) + Decimal(usageId);
}

std::optional<sim::HidUsage> ReadSelector(std::u16string_view s) {
    if (!s.starts_with(kPrefix)) return std::nullopt;
    s.remove_prefix(kPrefix.size());
    auto page = TakeNumber(s);
    if (!page || !s.starts_with(kMiddle)) return std::nullopt;
    s.remove_prefix(kMiddle.size());
    auto usage = TakeNumber(s);
    // Text left after the second number makes the whole selector invalid, so "usageId=6x" is
    // refused, not read as 6.
    if (!usage || !s.empty()) return std::nullopt;
    return sim::HidUsage{*page, *usage};
}

}  // namespace plat::detail::hid
