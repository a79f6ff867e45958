// Fuzz target: the XML cell file reader.
#include "fuzz/cellfiles/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  cellfiles::read_xml(cellfiles::fuzz::bytes(data, size), "fuzz", "fuzz.xml");
  cellfiles::fuzz::forget_slices();
  return 0;
}
