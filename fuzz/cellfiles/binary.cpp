// Fuzz target: the binary cell file reader.
#include "fuzz/cellfiles/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  cellfiles::read_binary(cellfiles::fuzz::bytes(data, size), "fuzz.bin");
  cellfiles::fuzz::forget_slices();
  return 0;
}
