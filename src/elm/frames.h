// A line of an answer read with the headers on: a frame behind its CAN identifier, or a
// slow bus's frame between its three header bytes and its check byte. Every reader of
// such an answer reads its lines here, so that a frame means the same to each of them.
#pragma once

#include <cstdint>

#include "base/str255.h"

enum class FrameKind : uint8_t {
  kNone,  // no identifier or header in front: a line of the plain form, an error word
  kCan,   // a unit's 7E8-7EF or 18DAF1xx, its data behind
  kSlow,  // J1850's and ISO 9141's 48 6B or 41 6B, ISO 14230's 8N F1, then the sender
};

struct Frame {
  FrameKind kind = FrameKind::kNone;
  Str255 header;  // the identifier, or the three header bytes: alike in every frame of a unit
  Str255 sender;  // "7E8", "18DAF110"; on a slow bus the unit's address ("10")
  Str255 data;    // two digits a byte: a CAN frame's, padding and all; a slow frame's, no check byte
  // CAN: one to eight bytes. Slow: the check byte holds, the sum (ISO) or the CRC
  // (J1850), and so does the count of ISO 14230's format byte.
  bool whole = false;
};

// `line` in upper case and without blanks, as the link keeps it.
Frame ReadFrameLine(const Str255& line);

// The protocol byte in front of a CAN frame's data (ISO 15765-2).
enum class IsoTpKind : uint8_t {
  kInvalid,      // no frame of that protocol: a count that does not fit, too many bytes
  kSingle,       // the message whole: 0N, N bytes (1-7) follow
  kFirst,        // the first of several: 1N NN, the message's length in twelve bits (8 or more)
  kConsecutive,  // the next: 2N, N its number modulo 16
  kFlowControl,  // 3x: the tester's, no unit's
};

struct IsoTpFrame {
  IsoTpKind kind = IsoTpKind::kInvalid;
  int length = 0;    // a single frame's bytes, or a first frame's whole message
  int sequence = 0;  // a consecutive frame's number
  Str255 bytes;      // what follows the protocol bytes: a single frame's N, every other one's all
};

IsoTpFrame ReadIsoTp(const Str255& data);
