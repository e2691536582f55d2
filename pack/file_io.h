#pragma once
// The packer's only contact with the file system.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A file's bytes, mapped read-only for as long as it lives: reading 15 MB
// costs no copy.
class InputFile {
public:
  explicit InputFile(const std::string& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  const std::optional<std::string>& problem() const { return problem_; }  // why it could not be read

private:
  std::span<const std::uint8_t> bytes_;
  std::optional<std::string> problem_;
};

// Both name one existing file, through whatever names or links.
bool SameFile(const std::string& a, const std::string& b);

// Writes the pieces, one after the other, to a new file beside `path`, then
// renames it to `path`; on any failure removes it and says why.
std::optional<std::string> WriteWholeFile(const std::string& path,
                                          const std::vector<std::span<const std::uint8_t>>& pieces);
