// The platform's UI thread: one thread running queued work by priority.
#pragma once

#include <platform/Dispatcher.h>

#include <functional>

namespace plat::detail {

// Queues work for a later turn (never inline). Higher priority first, then FIFO.
void PostToUiThread(CoreDispatcherPriority priority, std::function<void()> work);
bool IsUiThread();

}  // namespace plat::detail
