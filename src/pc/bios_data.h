// The BIOS data area at 0040:0000: the fields the BIOS keeps there that the program,
// the machine and the tests read or set, each named once.
#pragma once

#include <cstdint>

namespace pc::bda {

inline constexpr uint16_t kSegment = 0x0040;

inline constexpr uint16_t kCom1Base = 0x00;  // I/O base of each serial port, a word each
inline constexpr uint16_t kCom2Base = 0x02;
inline constexpr uint16_t kEquipmentWord = 0x10;
// The keyboard buffer: head and tail are offsets into the ring of 16 words between
// start and end; head = tail is empty, so it holds 15 keys.
inline constexpr uint16_t kKeyboardHead = 0x1A;
inline constexpr uint16_t kKeyboardTail = 0x1C;
inline constexpr uint16_t kKeyboardRingStart = 0x1E;
inline constexpr uint16_t kKeyboardRingEnd = 0x3E;
inline constexpr uint16_t kVideoMode = 0x49;
inline constexpr uint16_t kScreenColumns = 0x4A;
inline constexpr uint16_t kPageSize = 0x4C;
inline constexpr uint16_t kPageStart = 0x4E;
inline constexpr uint16_t kCursorColumn = 0x50;  // of page 0
inline constexpr uint16_t kCursorRow = 0x51;
inline constexpr uint16_t kCursorShape = 0x60;  // a word: end line, then start line
inline constexpr uint16_t kActivePage = 0x62;
inline constexpr uint16_t kCrtcPort = 0x63;
inline constexpr uint16_t kModeControl = 0x65;  // the copy of the CGA/MDA mode-control register
inline constexpr uint16_t kTickCount = 0x6C;    // 32 bits, back to 0 at midnight
inline constexpr uint16_t kMidnightFlag = 0x70;
inline constexpr uint16_t kKeyboardBufferStart = 0x80;  // where the ring lies, as offsets
inline constexpr uint16_t kKeyboardBufferEnd = 0x82;
inline constexpr uint16_t kScreenRowsMinusOne = 0x84;

// Bits 4-5 of the equipment word: the display at power-on.
inline constexpr uint16_t kEquipmentVideoMask = 0x0030;
inline constexpr uint16_t kEquipmentVideoColour80 = 0x0020;
inline constexpr uint16_t kEquipmentVideoMono = 0x0030;

// Video modes as the mode byte holds them.
inline constexpr uint8_t kModeColourText80 = 3;
inline constexpr uint8_t kModeMonoText = 7;

}  // namespace pc::bda
