// Where decodes of bitmap frames complete: one worker thread takes them in the order
// they were started and completes each one itself, or hands it to the UI thread when it
// was started there.
#pragma once

#include <platform/BitmapFrame.h>
#include <runtime/Async.h>

#include <vector>

namespace plat::detail {

using PixelDataOperation = rt::AsyncOperation<IPixelDataProvider*>;

struct Decode {
    ComPtr<PixelDataOperation> operation;
    std::vector<uint8_t> bytes;
    HRESULT error = S_OK;
    bool onUiThread = false;
};

// Queues a decode; it never completes inside this call.
void PostDecode(Decode decode);

}  // namespace plat::detail
