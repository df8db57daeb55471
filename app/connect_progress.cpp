/*
 * Turns each stage and step into one number: the stage is scaled past every possible int step and
 * the step is added. Reach moves only on a strictly larger position, and each advance or port
 * opening grows the counter.
 */
#include "app/connect_progress.h"

#include <limits>

void ConnectProgress::PortOpened() {
  furthest_ = Position(Stage::PortOpened, 0);
  ++advances_;
}

bool ConnectProgress::Reach(Stage stage, int step) {
  const long long at = Position(stage, step);
  if (at <= furthest_) return false;
  furthest_ = at;
  ++advances_;
  return true;
}

long long ConnectProgress::Position(Stage stage, int step) {
  // A stage lies past every step of the stages before it.
  constexpr long long kStageSpan = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
  return static_cast<long long>(stage) * kStageSpan + (step < 0 ? 0 : step);
}
