// Fuzz target: the binary cell file reader, then the writer over what it read.
#include "fuzz/cellfiles/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  cellfiles::fuzz::fresh_store();
  cellfiles::read_binary(cellfiles::fuzz::bytes(data, size), "fuzz.bin");
  cellfiles::binary_bytes();
  return 0;
}
