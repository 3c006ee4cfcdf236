// The record of pixel bitmaps made from memory, which the simulation reads.
#pragma once

#include <platform/sim/Graphics.h>

namespace plat::detail {

void RecordBitmap(const sim::MadeBitmap& bitmap);
void ResetMadeBitmaps();

}  // namespace plat::detail
