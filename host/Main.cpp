// velnar_demo [part...]: runs every demo part, or the named ones, in order.
#include "Demo.h"

#include <AppManifest.h>

#include <algorithm>
#include <cstring>

// Registers the components, then runs the chosen parts by ascending order and returns 1 if the
// registration or any part fails.
int main(int argc, char** argv) {
    if (HRESULT hr = app::RegisterComponents(); FAILED(hr)) {
        std::printf("registering the components failed: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    // A copy, so sorting leaves the shared list as it was registered.
    auto parts = demo::Parts();
    std::sort(parts.begin(), parts.end(), [](auto& a, auto& b) { return a.order < b.order; });
    int failures = 0;
    for (const demo::DemoPart& part : parts) {
        // Names must match exactly; one that matches no part selects nothing and is not reported.
        bool wanted =
            argc < 2 || std::any_of(argv + 1, argv + argc, [&](const char* a) { return !std::strcmp(a, part.name); });
        if (!wanted) continue;
        std::printf("== %s\n", part.name);
        if (int rc = part.run(); rc != 0) {
            std::printf("== %s failed (%d)\n", part.name, rc);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
