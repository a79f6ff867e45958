// Fuzz target: the XML cell file reader.
#include "fuzz/cellfiles/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  cellfiles::fuzz::fresh_store();
  cellfiles::read_xml(cellfiles::fuzz::bytes(data, size), "fuzz", "fuzz.xml");
  return 0;
}
