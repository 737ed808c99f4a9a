// Child process for the journal's crash test: records one finished run of a playlist entry through
// the timer's recorder, starts a second one, says "ready" and waits to be killed.
//
// Usage: practice_run_child <database> <playlist entry id>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/database/store.h"
#include "ui/timer/practice_run_recorder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: practice_run_child <database> <playlist entry id>\n");
    return 2;
  }
  lumetto::Store store(argv[1]);
  const std::int64_t entry = std::stoll(argv[2]);
  lumetto::PracticeRunRecorder recorder;
  recorder.clock_started(&store, entry, "finished");
  for (int i = 0; i < 42; ++i) recorder.second_counted();
  if (!recorder.end(lumetto::PracticeRunRecorder::EndReason::Stopped, 72)) return 3;
  recorder.clock_started(&store, entry, "under way");
  for (int i = 0; i < 17; ++i) recorder.second_counted();
  std::puts("ready");
  std::fflush(stdout);
  for (;;) pause();
}
