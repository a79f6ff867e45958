// Saving and loading a key/value file and a binary file of 1,000,000 cells in one chain, each
// beside its floor: for loads, reading the same file through one buffered stream and splitting
// it (lines at "|", or the binary layout's numbers and strings); for saves, writing the same
// bytes through one buffered stream. Prints the figures and the ratios.
//
// The chain is built and saved in a child process, and each format is loaded in a child of its
// own, so that the first load runs into a store that has never held the chain; a second load of
// the same file then finds every cell in place. Limits apply to the key/value file; the binary
// file's ratios are shown beside them. An argument gives a smaller chain for a quick run.
#include "cellstore/files/cellfiles.h"

#include "bench/child_process.h"
#include "bench/table_row.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace {

using namespace cellstore;
using Clock = std::chrono::steady_clock;

int32_t chain_cells = 1000000;  // a smaller count may be given as the argument
constexpr int repeats = 3;
const std::string slice_name = "bench chain";
const std::string dim_name = "d.benchchain";

double seconds(const std::function<void()>& f) {
  auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double best(const std::function<void()>& f) {
  double b = 1e30;
  for (int i = 0; i < repeats; ++i) b = std::min(b, seconds(f));
  return b;
}

std::size_t sink = 0;  // keeps the floors' work observable

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Steps through the binary layout's servers, accounts, slices and cells by its counts: int32()
// takes the next number, string() the next string.
template <class Int, class Text>
void step_over_cells(Int& int32, Text& string) {
  for (int32_t s = int32(); s > 0; --s) {
    string();
    for (int32_t a = int32(); a > 0; --a) {
      string();
      for (int32_t l = int32(); l > 0; --l) {
        string();
        for (int32_t c = int32(); c > 0; --c) {
          int32();
          string();
        }
      }
    }
  }
}

double floor_write(const std::string& bytes, const std::string& path) {
  return best([&] {
    std::ofstream out(path, std::ios::binary);
    // Line by line, the way a writer hands its text to a stream.
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t nl = bytes.find('\n', at);
      std::size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
      out.write(bytes.data() + at, static_cast<std::streamsize>(end - at));
      at = end;
    }
  });
}

// The binary file's bytes written field by field, the way a writer hands numbers and strings to
// a stream.
double floor_write_binary(const std::string& bytes, const std::string& path) {
  return best([&] {
    std::ofstream out(path, std::ios::binary);
    std::size_t at = 0;
    auto int32 = [&] {
      int32_t v = 0;
      std::memcpy(&v, bytes.data() + at, 4);
      out.write(bytes.data() + at, 4);
      at += 4;
      return v;
    };
    auto string = [&] {
      std::size_t end = bytes.find('\0', at) + 1;
      out.write(bytes.data() + at, static_cast<std::streamsize>(end - at));
      at = end;
    };
    step_over_cells(int32, string);
    while (at + 4 <= bytes.size()) int32();
  });
}

double floor_read_lines(const std::string& path) {
  return best([&] {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      std::size_t bar = line.find('|');
      std::string_view left(line.data(), std::min(bar, line.size()));
      std::string_view right = bar == std::string::npos ? std::string_view() : std::string_view(line).substr(bar + 1);
      sink += left.size() + right.size();
    }
  });
}

// Reads the binary layout through one buffered stream without touching the store.
double floor_read_binary(const std::string& path) {
  return best([&] {
    std::ifstream in(path, std::ios::binary);
    auto int32 = [&] {
      int32_t v = 0;
      in.read(reinterpret_cast<char*>(&v), 4);
      sink += static_cast<std::size_t>(v);
      return v;
    };
    std::string text;
    auto string = [&] {
      std::getline(in, text, '\0');
      sink += text.size();
    };
    step_over_cells(int32, string);
    while (int32_t d = int32()) {
      sink += static_cast<std::size_t>(d);
      while (int32_t n = int32()) {
        do sink += static_cast<std::size_t>(n);
        while ((n = int32()) != 0 && in);
      }
      if (!in) break;
    }
  });
}

void print_row(const char* what, double measured, double floor, double limit) {
  double ratio = measured / floor;
  std::printf("%-44s %8.3f s   floor %8.3f s   ratio %5.2f", what, measured, floor, ratio);
  if (limit > 0) std::printf("   (at most %.0f: %s)", limit, ratio <= limit ? "ok" : "OVER");
  std::printf("\n");
  if (limit > 0) bench::table_row((std::string("cell files: ") + what + " / stream floor").c_str(), measured, floor, "s", limit);
}

void build_chain() {
  Slice* s = default_chain_slice(slice_name);
  Cell* dim = find_dimension(dim_name);
  RankNode* previous = nullptr;
  for (int32_t i = 0; i < chain_cells; ++i) {
    Cell* c = create_cell(s, -1, "value of cell " + std::to_string(i));
    RankNode* n = position_for(c, dim);
    if (previous) link(n, previous);
    previous = n;
  }
}

void saves(const std::string& dir) {
  double build = seconds(build_chain);
  std::printf("built the chain of %d cells in %.3f s\n", chain_cells, build);
  Slice* s = default_chain_slice(slice_name);
  std::string kv = dir + "/chain.krs", bin = dir + "/chain.bin";
  double save_kv = best([&] { cellfiles::save_slice(s, &kv); });
  std::string kv_bytes = read_bytes(kv);
  double save_kv_floor = floor_write(kv_bytes, dir + "/floor.krs");
  double save_bin = best([&] { cellfiles::save_bin(bin); });
  std::string bin_bytes = read_bytes(bin);
  double save_bin_floor = floor_write_binary(bin_bytes, dir + "/floor.bin");
  std::printf("key/value file: %zu bytes; binary file: %zu bytes\n\n", kv_bytes.size(), bin_bytes.size());
  print_row("save key/value file (saveslice)", save_kv, save_kv_floor, 3);
  print_row("save binary file (savebin)", save_bin, save_bin_floor, 0);
}

// Each load runs in a child of a store that never held the chain; a second load of the same
// file then finds every cell in place (it sets the values again and links nothing).
void loads(const char* what, const std::function<void()>& load, double floor, double limit) {
  double fresh = seconds(load);
  double again = seconds(load);
  std::string first = std::string("load ") + what + " into a fresh store";
  std::string second = std::string("load ") + what + " again over itself";
  print_row(first.c_str(), fresh, floor, limit);
  print_row(second.c_str(), again, floor, limit);
}

bool in_child(const std::function<void()>& f) {
  return !bench::figures_from_child(1, [&](double*) {
           f();
           return true;
         }).empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) chain_cells = std::max(1, std::atoi(argv[1]));
  std::string dir = (std::filesystem::temp_directory_path() / ("cellfiles-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  Cell* dim = create_dimension_cell(dim_name);
  register_dimension(dim_name, dim);
  std::string kv = dir + "/chain.krs", bin = dir + "/chain.bin";
  bool ok = in_child([&] { saves(dir); });
  double kv_floor = floor_read_lines(kv);
  double bin_floor = floor_read_binary(bin);
  std::printf("\n");
  ok = ok && in_child([&] {
    loads("key/value file", [&] {
      if (!cellfiles::load_slice(kv) || default_chain_slice(slice_name)->cells.size() != std::size_t(chain_cells))
        std::_Exit(1);
    }, kv_floor, 5);
  });
  ok = ok && in_child([&] { loads("binary file", [&] { cellfiles::load_bin(bin); }, bin_floor, 0); });
  std::printf("(load floors: getline and split at \"|\", or the binary layout parsed from one stream; save floors: "
              "the same bytes written line by line, or field by field, to one stream)\n");
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
