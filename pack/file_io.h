#pragma once
// The packer's only contact with the file system.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/fault.h"

// A file's bytes, mapped read-only for as long as it lives: reading 15 MB
// costs no copy.
class InputFile {
public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Maps the file at `path`, once; on a fault nothing is mapped.
  std::optional<Fault> Open(const std::string& path);
  std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
  std::span<const std::uint8_t> bytes_;
};

// Both name one existing file, through whatever names or links.
bool SameFile(const std::string& a, const std::string& b);

// Writes the pieces, one after the other, to a new file beside `path`, then
// renames it to `path`; on any failure removes it and says why.
std::optional<Fault> WriteWholeFile(const std::string& path,
                                    const std::vector<std::span<const std::uint8_t>>& pieces);
