// The 8250/16450 UART's registers, as offsets from a port's base, and their bits; the
// PC's two serial ports. The chip model, the program's driver and the tests share them.
#pragma once

#include <cstdint>

#include "pc/pic_registers.h"

namespace pc {

namespace uart {
inline constexpr uint16_t kCom1Base = 0x3F8;
inline constexpr uint16_t kCom2Base = 0x2F8;
inline constexpr int kCom1Irq = 4;
inline constexpr int kCom2Irq = 3;
inline constexpr uint8_t kCom1Vector = pic::IrqVector(kCom1Irq);
inline constexpr uint8_t kCom2Vector = pic::IrqVector(kCom2Irq);
inline constexpr uint16_t kPortCount = 8;   // registers from the base up
inline constexpr uint32_t kClock = 115200;  // 1.8432 MHz / 16: the baud at divisor 1

inline constexpr uint16_t kRbr = 0;  // receive buffer (read)
inline constexpr uint16_t kThr = 0;  // transmit holding (write)
inline constexpr uint16_t kDll = 0;  // divisor latch low, with Lcr::Dlab
inline constexpr uint16_t kIer = 1;
inline constexpr uint16_t kDlm = 1;  // divisor latch high, with Lcr::Dlab
inline constexpr uint16_t kIir = 2;
inline constexpr uint16_t kLcr = 3;
inline constexpr uint16_t kMcr = 4;
inline constexpr uint16_t kLsr = 5;
inline constexpr uint16_t kMsr = 6;
inline constexpr uint16_t kScr = 7;
}  // namespace uart

namespace Ier {
inline constexpr uint8_t RxData = 0x01;
inline constexpr uint8_t ThrEmpty = 0x02;
inline constexpr uint8_t LineStatus = 0x04;
inline constexpr uint8_t ModemStatus = 0x08;
}  // namespace Ier
namespace Iir {
inline constexpr uint8_t NonePending = 0x01;
inline constexpr uint8_t ThrEmpty = 0x02;
inline constexpr uint8_t RxData = 0x04;
inline constexpr uint8_t LineStatus = 0x06;
}  // namespace Iir
namespace Lcr {
inline constexpr uint8_t WordLengthMask = 0x03;  // 5 data bits plus this
inline constexpr uint8_t Data5 = 0x00;
inline constexpr uint8_t Data6 = 0x01;
inline constexpr uint8_t Data7 = 0x02;
inline constexpr uint8_t Data8 = 0x03;
inline constexpr uint8_t TwoStop = 0x04;  // 1.5 with five data bits
inline constexpr uint8_t Parity = 0x08;
inline constexpr uint8_t EvenParity = 0x10;
inline constexpr uint8_t StickParity = 0x20;
inline constexpr uint8_t Break = 0x40;
inline constexpr uint8_t Dlab = 0x80;
// The parities as the three parity bits give them.
inline constexpr uint8_t ParityOdd = Parity;
inline constexpr uint8_t ParityEven = Parity | EvenParity;
inline constexpr uint8_t ParityMark = Parity | StickParity;
inline constexpr uint8_t ParitySpace = Parity | EvenParity | StickParity;
}  // namespace Lcr
namespace Mcr {
inline constexpr uint8_t Dtr = 0x01;
inline constexpr uint8_t Rts = 0x02;
inline constexpr uint8_t Out1 = 0x04;
inline constexpr uint8_t Out2 = 0x08;  // joins the UART's interrupt line to the bus
inline constexpr uint8_t Loop = 0x10;
}  // namespace Mcr
namespace Lsr {
inline constexpr uint8_t DataReady = 0x01;
inline constexpr uint8_t Overrun = 0x02;
inline constexpr uint8_t ThrEmpty = 0x20;
inline constexpr uint8_t TxEmpty = 0x40;
}  // namespace Lsr
namespace Msr {
inline constexpr uint8_t Cts = 0x10;
inline constexpr uint8_t Dsr = 0x20;
inline constexpr uint8_t Ri = 0x40;
inline constexpr uint8_t Dcd = 0x80;
}  // namespace Msr

}  // namespace pc
