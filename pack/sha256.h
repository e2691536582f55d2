#pragma once
// SHA-256 (FIPS 180-4), for the facts --check prints and the Authenticode
// digest of a signed launcher: small, portable, and no library beyond the C++
// one on any target.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "pack/chunked_hash.h"

class Sha256 {
public:
  static constexpr std::size_t kSize = 32;

  void Add(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, kSize> Finish();  // once, after the last Add

private:
  std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  ChunkFeeder feeder_;
};

// The digest as 64 lowercase hex digits, as sha256sum prints it.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
