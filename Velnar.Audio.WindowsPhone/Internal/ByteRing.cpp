#include "ByteRing.h"

#include <cstring>

namespace Velnar::Audio::Internal {

bool ByteRing::Write(const uint8_t* from, uint32_t n) {
    return WriteWith(n, [from](uint8_t* to, uint32_t done, uint32_t count) { std::memcpy(to, from + done, count); });
}

bool ByteRing::Read(uint8_t* to, uint32_t n) {
    return ReadWith(n,
                    [to](const uint8_t* from, uint32_t done, uint32_t count) { std::memcpy(to + done, from, count); });
}

}  // namespace Velnar::Audio::Internal
