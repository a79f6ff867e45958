// Prints the time destroy_slice takes on a slice holding one chain of N cells linked along one
// dimension, for N of 10,000, 20,000 and 40,000, and each time against the first: cutting the
// chain cell by cell should cost in proportion to its length, so the ratios should be near 2 and 4.
// Argument: the number of rounds per length (5); the median is printed.
#include "cellstore/cellstore.h"

#include "bench/table_row.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double destroy_chain_seconds(cellstore::Account* account, cellstore::Cell* dim, int n, const std::string& name) {
  using namespace cellstore;
  Slice* slice = create_slice(account, name);
  Cell* prev = create_cell(slice, -1, "12345678");
  for (int i = 1; i < n; ++i) {
    Cell* c = create_cell(slice, -1, "12345678");
    link(position_for(c, dim), position_for(prev, dim));
    prev = c;
  }
  auto t = Clock::now();
  destroy_slice(slice);
  return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  using namespace cellstore;
  Cell* dim = create_cell(dimension_slice(), -1, "d.2");
  register_dimension("d.2", dim);
  Account* account = create_account(create_server("bench"), "a");
  double first = 0;
  int made = 0;
  const int sizes[] = {10000, 20000, 40000};
  double medians[3];
  int at = 0;
  for (int n : sizes) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
      times.push_back(destroy_chain_seconds(account, dim, n, "chain " + std::to_string(made++)));
    std::sort(times.begin(), times.end());
    double median = times[times.size() / 2];
    if (first == 0) first = median;
    medians[at++] = median;
    std::printf("destroy_slice of a %d-cell chain: %.4f s (%.2fx the 10000-cell one)\n", n, median, median / first);
  }
  bench::scale_row("cell store: destroy a slice of one chain", sizes, medians, 3, 2.2);
  return 0;
}
