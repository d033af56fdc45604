/*
 * Unwinds a stack of recorded terminal changes down to a mark, newest first.
 */
#include "terminal/undo.h"

#include <utility>

#include "terminal/emergency_restore.h"

namespace zuvuza {

void UndoList::record(int emergencyStep, std::function<void()> after) {
  undo_.push_back(Undo{emergencyStep, std::move(after)});
}

void UndoList::undoTo(std::size_t mark) {
  while (undo_.size() > mark) {
    // Taken off the list before it runs, so an `after` that throws is not run again by a later
    // call.
    Undo undo = std::move(undo_.back());
    undo_.pop_back();
    if (undo.emergencyStep >= 0) {
      RunEmergencyStep(undo.emergencyStep);
      DropLastEmergencyStep();
    }
    if (undo.after) undo.after();
  }
}

}  // namespace zuvuza
