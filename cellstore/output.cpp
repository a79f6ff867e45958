/*
 * Passes full buffers on to the replacement file; the last part must go out before it commits.
 */
#include "cellstore/output.h"

namespace cellstore {

Output::Output(const std::string& path) {
  file_.emplace(path);
  buffer.reserve(chunk + chunk / 2);
}

void Output::write_out() {
  file_->write(buffer);
  buffer.clear();
}

bool Output::commit() {
  if (!file_) return false;
  write_out();
  return file_->commit();
}

}  // namespace cellstore
