#pragma once

// Benchmarks are paired by name: "foo" is measured against "foo_floor", the
// cheapest way to do the same work. bench_main prints the ratio foo / foo_floor.
// A program that needs Qt objects gets a QCoreApplication from bench_main; one whose
// benchmarks build widgets defines bench_needs_widgets() to return true and gets a
// QApplication instead (on the offscreen platform when there is no display).
bool bench_needs_widgets();
// Called once every benchmark has run, while the application object still exists: a program that keeps
// windows, programs or an event loop of its own ends them here.
void bench_teardown();
