#include "elm/frames.h"

#include "base/hex.h"
#include "base/str255.h"
#include "elm/link.h"

namespace {

int ByteAt(const Str255& data, int index) {  // index 0 is the first byte
  return 16 * HexDigitValue(data[2 * index + 1]) + HexDigitValue(data[2 * index + 2]);
}

constexpr int kSlowHeader = 6;  // digits: priority or format, target, sender

// The length in digits of the identifier or header in front of a frame, 0 without one:
// a CAN unit's 7E8-7EF (three digits, so the line's length is odd) or 18DAF1xx (eight);
// or a slow bus's header, a check byte at the end.
int HeaderLength(const Str255& line) {
  if (!HexDigitsFrom(line, 1)) return 0;
  if (line.Length() >= 5 && line.Length() % 2 == 1 && line[1] == '7' && line[2] == 'E' && line[3] >= '8') return 3;
  if (line.Length() >= 10 && line.Length() % 2 == 0 && Copy(line, 1, 6) == Str255("18DAF1")) return 8;
  if (line.Length() >= kSlowHeader + 4 && line.Length() % 2 == 0 &&
      (Copy(line, 1, 4) == Str255("486B") || Copy(line, 1, 4) == Str255("416B") ||
       ((ByteAt(line, 0) & 0xC0) == 0x80 && ByteAt(line, 1) == 0xF1))) {
    return kSlowHeader;
  }
  return 0;
}

uint8_t J1850Crc(const Str255& line, int bytes) {
  uint8_t crc = 0xFF;
  for (int i = 0; i < bytes; i++) {
    crc = static_cast<uint8_t>(crc ^ ByteAt(line, i));
    for (int bit = 0; bit < 8; bit++) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x1D : crc << 1);
  }
  return static_cast<uint8_t>(~crc);
}

// The bus may have changed a bit the chip did not catch: the check byte is the sum of
// the bytes before it (ISO) or their CRC (J1850). ISO 14230 counts the data in its
// format byte.
bool SlowFrameHolds(const Str255& line) {
  int bytes = line.Length() / 2;
  int sum = 0;
  for (int i = 0; i < bytes - 1; i++) sum += ByteAt(line, i);
  int check = ByteAt(line, bytes - 1);
  if ((sum & 255) != check && J1850Crc(line, bytes - 1) != check) return false;
  int data = bytes - 4;
  return !(ByteAt(line, 1) == 0xF1 && (ByteAt(line, 0) & 0x3F) != 0 && (ByteAt(line, 0) & 0x3F) != data);
}

}  // namespace

Frame ReadFrameLine(const Str255& line) {
  Frame frame;
  int header = HeaderLength(line);
  if (header == 0) return frame;
  frame.header = Copy(line, 1, header);
  if (header == kSlowHeader) {
    frame.kind = FrameKind::kSlow;
    frame.sender = Copy(line, 5, 2);
    frame.data = Copy(line, kSlowHeader + 1, line.Length() - kSlowHeader - 2);
    frame.whole = SlowFrameHolds(line);
  } else {
    // The chip checked the CAN frame's CRC itself and shows none.
    frame.kind = FrameKind::kCan;
    frame.sender = frame.header;
    frame.data = Copy(line, header + 1, Str255::kMax);
    frame.whole = true;
  }
  return frame;
}

IsoTpFrame ReadIsoTp(const Str255& data) {
  IsoTpFrame frame;
  int bytes = data.Length() / 2;
  if (bytes < 1 || bytes > 8) return frame;  // a CAN frame holds eight bytes
  int pci = ByteAt(data, 0);
  switch (pci >> 4) {
    case 0: {
      int n = pci & 15;
      if (n < 1 || n > 7 || n > bytes - 1) return frame;
      frame = {IsoTpKind::kSingle, n, 0, Copy(data, 3, 2 * n)};
      break;
    }
    case 1: {
      if (bytes < 3) return frame;
      int total = 256 * (pci & 15) + ByteAt(data, 1);
      if (total < 8) return frame;  // a single frame would have held it
      frame = {IsoTpKind::kFirst, total, 0, Copy(data, 5, 2 * (bytes - 2))};
      break;
    }
    case 2:
      if (bytes < 2) return frame;
      frame = {IsoTpKind::kConsecutive, 0, pci & 15, Copy(data, 3, 2 * (bytes - 1))};
      break;
    case 3: frame.kind = IsoTpKind::kFlowControl; break;
    default: break;
  }
  return frame;
}
