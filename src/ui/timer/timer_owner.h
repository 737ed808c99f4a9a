#pragma once

namespace lumetto {

class Store;

// What the timer window needs of the window that launched it (the practice window). Kept to the calls
// the timer actually makes, so the practice window stays free to change everything else and tests
// can stand in for it with a few lines.
class TimerOwner {
 public:
  virtual ~TimerOwner() = default;

  // The library the timer writes the item's edited values to; null when there is none.
  virtual Store* store() = 0;
  // Re-reads the playlist table after the timer changed one of its entries.
  virtual void refresh_playlist_table() = 0;
  // Brings the practice window back (shown normally, raised, active) when the user leaves the timer.
  virtual void show_practice_window() = 0;
};

}  // namespace lumetto
