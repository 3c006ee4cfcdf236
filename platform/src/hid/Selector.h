// The selector a HID device class hands to device enumeration: "hid:usagePage=P;usageId=U"
// in decimal. Spelled here only.
#pragma once

#include <platform/sim/Hid.h>

#include <optional>
#include <string>
#include <string_view>

namespace plat::detail::hid {

std::u16string MakeSelector(uint16_t usagePage, uint16_t usageId);
// The usage page and usage a selector names; nothing for one that is not a HID selector.
std::optional<sim::HidUsage> ReadSelector(std::u16string_view selector);

}  // namespace plat::detail::hid
