/*
 * Hands the decoded bytes to the caller once, in a block from CoTaskMemAlloc that the caller frees
 * with CoTaskMemFree.
 */
#include "imaging/PixelDataProvider.h"

#include <cstring>
#include <limits>

namespace plat::detail {

void PixelDataProvider::Detach(uint32_t* length, uint8_t** data) {
    std::lock_guard lock(mutex_);
    if (detached_) Throw(E_ILLEGAL_METHOD_CALL);
    if (bytes_.size() > std::numeric_limits<uint32_t>::max()) Throw(E_INVALIDARG);
    uint8_t* array = nullptr;
    // An empty decode gives length 0 and a null pointer, and still counts as handed over.
    if (!bytes_.empty()) {
        array = static_cast<uint8_t*>(CoTaskMemAlloc(bytes_.size()));
        if (!array) Throw(E_OUTOFMEMORY);
        std::memcpy(array, bytes_.data(), bytes_.size());
    }
    *length = static_cast<uint32_t>(bytes_.size());
    *data = array;
    // Set only after the copy succeeded, so a call that ran out of memory can be repeated.
    detached_ = true;
    // Swapping with an empty vector frees the storage; clear() would keep it.
    std::vector<uint8_t>().swap(bytes_);
}

}  // namespace plat::detail
