// Fuzz target: the key/value cell file reader, then the writer over what it read.
#include "fuzz/cellfiles/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  cellfiles::fuzz::fresh_store();
  cellfiles::ReadResult r = cellfiles::read_key_value(cellfiles::fuzz::bytes(data, size), "fuzz", "fuzz.krs");
  if (r.slice) cellfiles::key_value_text(*r.slice);
  return 0;
}
