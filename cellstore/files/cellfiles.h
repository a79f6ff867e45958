// Cell files: the key/value file of one slice (written and read), the XML cell file (read only)
// and the binary file of the whole store (written and read).
//
// Every read goes through the store's ordinary logged operations, so a load can be undone record
// by record. Readers never trust their input: at the first damaged spot (a cut, a NUL byte where
// text belongs, a count or cell number the file cannot hold) they stop, keep everything read
// before it and report one line saying where. Saves write a temporary file beside the target and
// rename it over the target, so a failed save leaves the old file as it was.
#pragma once

#include "cellstore/cellstore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cellfiles {

// Where and why a reader stopped.
struct Damage {
  std::size_t offset = 0;  // byte offset in the file
  std::string reason;
};

struct ReadResult {
  cellstore::Slice* slice = nullptr;   // key/value and XML: the slice read into, or null
  std::optional<Damage> damage;        // set when the read stopped early
  int64_t total_string_length = 0;     // binary: sum of value length + 1 over the cells read
  std::string printed;                 // the lines the loaders print on standard output, in order
};

// ---------------------------------------------------------------------------------------------
// Names

// A file name without its extension (from the last "." on) and without its directory (up to the
// last "/" or "\", whichever comes later, else up to the last ":").
std::string default_slice_name(std::string_view file_name);
// The slice's file stem (its name without directory parts) followed by ".krs".
std::string default_file_name(const cellstore::Slice& slice);

// ---------------------------------------------------------------------------------------------
// Key/value cell file: "KEY=" / "VAL=" line pairs, cells first, then every position's negward
// and posward neighbours.

// The bytes of the slice's file: cell pairs in table order (destroyed cells included, newlines of
// values as "^n"), then connection pairs of each cell's positions in `dimensions_of` order.
std::string key_value_text(const cellstore::Slice& slice);
// Writes the slice's file to `path`, or to its default file name when `path` is null; false when
// it could not be written (the old file stays as it was).
bool save_slice(const cellstore::Slice* slice, const std::string* path);
// Reads cells and values (registering "d." values as dimensions), then links the posward pairs.
// `default_slice` names the slice of keys without "|"; `file` names the file in the damage line.
ReadResult read_key_value(std::string_view bytes, const std::string& default_slice, std::string_view file);

// ---------------------------------------------------------------------------------------------
// XML cell file (never written): "KRSpace" holding "CELL" (kind "TEXT" or "CLONE") and
// "DIMENSION" with "CONN" elements; everything into one slice named `slice_name`.
ReadResult read_xml(std::string_view bytes, const std::string& slice_name, std::string_view file);

// ---------------------------------------------------------------------------------------------
// Binary cell file: every server, account, slice and cell (little-endian int32 counts and ids,
// NUL-ended names and values), then each dimension cell's ranks as cell numbers.

std::string binary_bytes();
// False when the file could not be written (the old file stays as it was).
bool save_bin(const std::string& path);
// Reads the store's records and ranks back; `printed` starts with "Total string length: N\n".
ReadResult read_binary(std::string_view bytes, std::string_view file);

// ---------------------------------------------------------------------------------------------
// Loading by file name; the lines of `printed` go to standard output.

// Chooses the reader by the first four bytes: "KEY=" key/value, "<?xm" XML; null for anything
// else or a file that cannot be read. The slice takes the default slice name of `path`.
cellstore::Slice* load_slice(const std::string& path);
// Reads a binary cell file; a file that cannot be read reads as empty.
void load_bin(const std::string& path);

// The bytes of a regular file, read whole. Devices and pipes are refused: they could feed a
// reader without end.
class FileBytes {
public:
  // Nothing when the file cannot be opened, is no regular file or cannot be read.
  static std::optional<FileBytes> open(const std::string& path);
  std::string_view bytes() const { return {data_.get(), size_}; }

private:
  std::unique_ptr<char[]> data_;  // not zeroed first: a large file is copied once
  std::size_t size_ = 0;
};

}  // namespace cellfiles
