// Events in time order: (due time, sequence number), so equal times keep the order in
// which they were scheduled and every run is the same.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#include "pc/time.h"

namespace pc {

class Scheduler {
 public:
  using EventId = uint64_t;

  EventId At(Time due, std::function<void()> action);
  void Cancel(EventId id);
  Time NextDue() const;  // kNever when nothing is scheduled
  // Runs the earliest event if it is due by `limit`; false when none is.
  bool RunOneDue(Time limit, Time* ran_at);
  bool Empty() const;

 private:
  struct Event {
    Time due;
    EventId id;
    std::function<void()> action;
    bool operator>(const Event& o) const { return due != o.due ? due > o.due : id > o.id; }
  };
  void DropCancelled() const;
  mutable std::priority_queue<Event, std::vector<Event>, std::greater<>> queue_;
  mutable std::vector<EventId> cancelled_;
  EventId next_id_ = 1;
};

}  // namespace pc
