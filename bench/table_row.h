// One row of the benchmark table that tools/bench.sh prints: what was measured, our figure, the
// floor measured in the same run and the most the ratio of the two may be. Every benchmark
// prints its rows this way; the table is gathered from them.
#pragma once

#include <cstdio>

namespace bench {

// `unit` names what both figures count ("ns per insert"); a target of 0 sets none.
inline void table_row(const char* path, double ours, double floor, const char* unit, double target) {
  std::printf("ROW\t%s\t%.6g\t%.6g\t%s\t%g\n", path, ours, floor, unit, target);
  std::fflush(stdout);
}

// A row of the scale table: the cost of one input at each of its sizes (each twice the last).
inline void scale_row(const char* input, const int* sizes, const double* seconds, int count, double target) {
  std::printf("SCALE\t%s\t%g", input, target);
  for (int i = 0; i < count; ++i) std::printf("\t%d:%.6g", sizes[i], seconds[i]);
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace bench
