// The changes made to the terminal, each with how to undo it, undone last
// first. A change's emergency step (emergency_restore.h) is carried out
// first, then dropped, so that the normal way out and the emergency restore
// cannot drift apart.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace zuvuza {

class UndoList {
 public:
  // Records a change: `emergencyStep` (-1 for none) then `after` undo it.
  void record(int emergencyStep, std::function<void()> after = {});
  // The changes recorded so far, a mark to undo back to.
  std::size_t size() const { return undo_.size(); }
  // Undoes every change made since `mark`, last first.
  void undoTo(std::size_t mark);

 private:
  struct Undo {
    int emergencyStep;
    std::function<void()> after;
  };
  std::vector<Undo> undo_;
};

}  // namespace zuvuza
