#pragma once
// The packer's only contact with the file system. Every path comes from
// outside: only regular files are read or replaced, and a write leaves either
// the whole file or nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/fault.h"

// A regular file's bytes, read whole into memory. A copy, not a mapping: a
// mapped file cut short under the packer ends it with SIGBUS, where a read
// sees the change and says so.
class InputFile {
public:
  // Reads the file at `path`, once; on a fault nothing is kept.
  std::optional<Fault> Open(const std::string& path);
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }

private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

// Both name one existing file, through whatever names or links.
bool SameFile(const std::string& a, const std::string& b);

// Writes the pieces, one after the other, to a new file beside `path`, flushes
// it to the disk, then puts it in place of `path` (which must be a regular
// file, if anything); on any failure or interruption removes it and says why.
std::optional<Fault> WriteWholeFile(const std::string& path,
                                    const std::vector<std::span<const std::uint8_t>>& pieces);
