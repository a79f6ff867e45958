// Strand edits as the strand grows: random inserts into one document until its strand holds N
// entries, for N from 10,000 to 320,000. Each insert at a random position usually splits an
// entry, so the strand grows by about two entries per insert; the cost should grow with N and
// only slowly faster.
//
// Every run is a process of its own (this program started again with a size and a seed), so
// that no size inherits the pages, cache lines or allocator state an earlier one left behind.
// The sizes take turns, round after round, so that a busy spell of the machine falls on all of
// them alike; a round runs the small sizes several times, as a run of a few milliseconds is
// easily lengthened by anything else on the machine, and each size reports its best run. The
// large sizes run once a round and vary most, by a tenth and more from run to run, so there are
// enough rounds for the best of them to be a settled figure.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/table_row.h"
#include "documents/documents.h"

extern char** environ;

namespace {

constexpr int kSizes[] = {10000, 20000, 40000, 80000, 160000, 320000};
constexpr int kCount = 6;
constexpr int kRounds = 15;

// Prints the seconds of one growth to `entries` entries and ends the process.
[[noreturn]] void grow(size_t entries, unsigned seed) {
  documents::Registry r;
  documents::Permascroll& p = r.get_server("s").get_account("a").get_permascroll("text");
  documents::Edl& e = r.get_server("s").get_account("a").get_edl("e");
  documents::Strand& s = documents::get_or_create_strand(e, 0);
  documents::Source src;
  src.form = documents::Source::Form::permascroll_range;
  src.server = "s";
  src.account = "a";
  src.name = "text";
  std::vector<documents::Source> one(1, src);
  std::mt19937 rng(seed);
  int64_t length = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (s.content.size() < entries) {
    documents::Chunk* c = documents::append(p, "xyz");
    one[0].start = c->start;
    one[0].length = c->length();
    documents::insert(r, s, static_cast<int32_t>(rng() % static_cast<uint64_t>(length + 1)), one);
    documents::mark(e);  // keeps the edits apart, as separate edits would be
    length += c->length();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The store is left to the end of the process: tearing it down is not what is measured.
  std::printf("%.9f\n", seconds);
  std::fflush(stdout);
  std::_Exit(0);
}

// Runs this program again for one size and seed; the seconds it reports, or a negative number.
double run_child(const char* self, int entries, unsigned seed) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string size = std::to_string(entries), seed_text = std::to_string(seed);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>(size.c_str()),
                  const_cast<char*>(seed_text.c_str()), nullptr};
  pid_t pid;
  const int failed = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; !failed && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 0;
  if (failed || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) grow(std::strtoul(argv[1], nullptr, 10), static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  // The best of the runs: a busy moment of the machine lengthens a run, nothing shortens one.
  double seconds[kCount];
  std::fill(seconds, seconds + kCount, 1e30);
  int runs[kCount] = {};
  for (unsigned round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kCount; ++i) {
      // About as many entries per round for the three smallest sizes as for the 80,000 one.
      const int times = std::max(1, kSizes[3] / kSizes[i]);
      for (int k = 0; k < times; ++k) {
        const double t = run_child(self, kSizes[i], 7 + round * 8 + k);
        if (t < 0) {
          std::fprintf(stderr, "a run of %d entries failed\n", kSizes[i]);
          return 1;
        }
        seconds[i] = std::min(seconds[i], t);
        ++runs[i];
      }
    }
  }
  for (int i = 0; i < kCount; ++i) {
    std::printf("random inserts growing a strand to %d entries: %.4f s (%.0f ns per entry, best of %d)\n", kSizes[i],
                seconds[i], seconds[i] / kSizes[i] * 1e9, runs[i]);
  }
  bench::scale_row("documents: random inserts growing a strand", kSizes, seconds, kCount, 2.2);
  return 0;
}
