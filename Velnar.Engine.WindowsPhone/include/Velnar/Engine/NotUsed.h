// Interfaces of the placeholder classes of Velnar.Engine.NotUsed.
#pragma once

#include <Velnar/Engine/Contracts.h>

namespace Velnar::Engine::NotUsed {

// The memberless default interface of "Velnar.Engine.NotUsed._VNVideoRenderer".
struct I_VNVideoRendererPublicNonVirtuals : IInspectable {
    static constexpr GUID iid{0x3F1C8A20, 0x5E2B, 0x4C7D, {0x9A, 0x10, 0x61, 0x0E, 0x4B, 0x2F, 0x8C, 0x20}};
};

}  // namespace Velnar::Engine::NotUsed
