// The board a simulated chip is plugged into: the timers of a scheduler, the time as
// whoever runs that scheduler tells it, and the chip's transmit pin to whatever carries
// its bytes. The PC model's COM lines and the simulator's pty or socket both plug a
// chip in through one.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "devices/elm_chip.h"
#include "pc/scheduler.h"
#include "pc/time.h"

namespace devices {

class ChipBoard final : public ElmBoard {
 public:
  using Clock = std::function<pc::Time()>;
  using Pin = std::function<void(std::string_view bytes)>;

  // `now`: inside one of the scheduler's events, the event's own due time.
  ChipBoard(pc::Scheduler& scheduler, Clock now, Pin transmit)
      : scheduler_(scheduler), now_(std::move(now)), transmit_(std::move(transmit)) {}
  ChipBoard(const ChipBoard&) = delete;
  ChipBoard& operator=(const ChipBoard&) = delete;

  pc::Time Now() override { return now_(); }
  // Timers still queued when the board goes find it gone and do nothing.
  void At(pc::Time due, std::function<void()> action) override {
    std::weak_ptr<bool> alive = alive_;
    scheduler_.At(due, [alive, action = std::move(action)] {
      if (alive.lock()) action();
    });
  }
  void Transmit(std::string_view bytes) override { transmit_(bytes); }

 private:
  pc::Scheduler& scheduler_;
  Clock now_;
  Pin transmit_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace devices
