#pragma once
// SHA-1 (FIPS 180-4): older Authenticode signatures hold a SHA-1 digest of
// the file, and --check compares it with the file's own.

#include <array>
#include <cstdint>
#include <span>

#include "pack/chunked_hash.h"

class Sha1 {
public:
  static constexpr std::size_t kSize = 20;

  void Add(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, kSize> Finish();  // once, after the last Add

private:
  std::array<std::uint32_t, 5> state_ = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  ChunkFeeder feeder_;
};
