#pragma once
// The packer's only contact with the file system.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct FileBytes {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> problem;  // why it could not be read
};

FileBytes ReadWholeFile(const std::string& path);

// Both name one existing file, through whatever names or links.
bool SameFile(const std::string& a, const std::string& b);

// Writes `bytes` to a new file beside `path`, then renames it to `path`; on
// any failure removes it and says why.
std::optional<std::string> WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);
