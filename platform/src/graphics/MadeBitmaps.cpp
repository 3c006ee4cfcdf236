/*
 * Keeps one process-wide list of bitmap records behind a mutex: RecordBitmap appends to it,
 * MadeBitmaps copies it out and ResetMadeBitmaps empties it.
 */
#include "graphics/MadeBitmaps.h"

#include <mutex>

namespace plat::detail {
namespace {

struct Record {
    std::mutex mutex;
    std::vector<sim::MadeBitmap> bitmaps;
};

Record& TheRecord() {
    static Record& record = *new Record;  // outlives every static that may call
    return record;
}

}  // namespace

void RecordBitmap(const sim::MadeBitmap& bitmap) {
    Record& r = TheRecord();
    std::lock_guard lock(r.mutex);
    r.bitmaps.push_back(bitmap);
}

void ResetMadeBitmaps() {
    Record& r = TheRecord();
    std::lock_guard lock(r.mutex);
    r.bitmaps.clear();
}

}  // namespace plat::detail

namespace plat::sim {

std::vector<MadeBitmap> MadeBitmaps() {
    detail::Record& r = detail::TheRecord();
    std::lock_guard lock(r.mutex);
    // The copy is complete before the lock is released, so later records do not change it.
    return r.bitmaps;
}

}  // namespace plat::sim
