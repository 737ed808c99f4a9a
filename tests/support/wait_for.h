#pragma once
// Waiting on the event loop for something the program does later (a timer, the window manager, a
// reply): the tests' one way to wait for a condition.

#include <QTest>

namespace lumetto::testing {

// Runs the event loop in 20 ms steps until `condition` holds or `timeout_ms` has passed; then the
// condition's own answer decides.
template <typename Condition>
bool wait_for(Condition condition, int timeout_ms = 3000) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (condition()) return true;
    QTest::qWait(20);
  }
  return condition();
}

}  // namespace lumetto::testing
