#include "pc/game_port.h"

namespace pc {

uint8_t GamePort::In(uint16_t) {
  reads_++;
  // Nothing attached: the one-shots never end and no button is pressed.
  return device_ ? device_->Read() : 0xFF;
}

void GamePort::Out(uint16_t, uint8_t) {
  if (device_) device_->Trigger();
}

}  // namespace pc
