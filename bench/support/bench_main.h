#pragma once

// Benchmarks are paired by name: "foo" is measured against "foo_floor", the
// cheapest way to do the same work. bench_main prints the ratio foo / foo_floor.
// A program that needs Qt objects gets a QCoreApplication from bench_main.
