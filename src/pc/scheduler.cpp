/*
 * Keeps pending actions in a priority queue and runs them one at a time; cancelled ids wait in a
 * list until their event reaches the top.
 */
#include "pc/scheduler.h"

#include <algorithm>

namespace pc {

Scheduler::EventId Scheduler::At(Time due, std::function<void()> action) {
  EventId id = next_id_++;
  queue_.push(Event{due, id, std::move(action)});
  return id;
}

void Scheduler::Cancel(EventId id) {
  if (id != 0) cancelled_.push_back(id);
}

void Scheduler::DropCancelled() const {
  while (!queue_.empty() && !cancelled_.empty()) {
    auto it = std::find(cancelled_.begin(), cancelled_.end(), queue_.top().id);
    if (it == cancelled_.end()) return;
    cancelled_.erase(it);
    queue_.pop();
  }
}

Time Scheduler::NextDue() const {
  DropCancelled();
  return queue_.empty() ? kNever : queue_.top().due;
}

bool Scheduler::Empty() const {
  DropCancelled();
  return queue_.empty();
}

bool Scheduler::RunOneDue(Time limit, Time* ran_at) {
  DropCancelled();
  if (queue_.empty() || queue_.top().due > limit) return false;
  // The event is copied and popped before its action runs, so the action can schedule further
  // events without disturbing it.
  Event e = queue_.top();
  queue_.pop();
  if (ran_at) *ran_at = e.due;
  e.action();
  return true;
}

}  // namespace pc
