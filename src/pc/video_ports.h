// The text-mode adapters' memory and ports: the colour ones (CGA and later) at 3Dxh
// and B800h, the monochrome one at 3Bxh and B000h.
#pragma once

#include <cstdint>

namespace pc::video {

inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kMonoSegment = 0xB000;

inline constexpr uint16_t kColourCrtc = 0x3D4;  // index, then data at +1
inline constexpr uint16_t kColourModeControl = 0x3D8;
inline constexpr uint16_t kColourStatus = 0x3DA;
inline constexpr uint16_t kMonoCrtc = 0x3B4;
inline constexpr uint16_t kMonoModeControl = 0x3B8;
inline constexpr uint16_t kMonoStatus = 0x3BA;

inline constexpr uint8_t kModeControlBlink = 0x20;  // attribute bit 7 blinks, else bright background

}  // namespace pc::video
