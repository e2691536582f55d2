#pragma once
// How an input of the packer's fuzzer is laid out, for the fuzzer that reads
// it and the seed writer that makes the first ones: one byte choosing the
// reader (modulo their number, so every byte chooses one), then that reader's
// bytes. Packing reads three 32-bit lengths, the lesson, the notice and the
// notes, then the stub: the rest. A signature's bytes are those after the
// certificate's header, as the certificate table holds them.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "format/block_section.h"
#include "format/pe_headers.h"

enum class FuzzReader : std::uint8_t { kHeaders, kCheck, kText, kPack, kTables, kSignature };
inline constexpr std::size_t kFuzzReaderCount = 6;

struct FuzzInput {
  FuzzReader reader;
  std::span<const std::uint8_t> bytes;
};

inline FuzzInput ParseFuzzInput(std::span<const std::uint8_t> input) {
  if (input.empty()) return {FuzzReader::kText, input};
  return {static_cast<FuzzReader>(input[0] % kFuzzReaderCount), input.subspan(1)};
}

inline std::vector<std::uint8_t> FuzzInputOf(FuzzReader reader, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> input(1 + bytes.size());
  input[0] = static_cast<std::uint8_t>(reader);
  std::copy(bytes.begin(), bytes.end(), input.begin() + 1);
  return input;
}

struct PackParts {
  std::span<const std::uint8_t> stub;
  BlockContents blocks;
};

// A length past the end takes what is left.
inline PackParts PackPartsOf(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kLengthsSize = 4 * kBlockCount;
  if (bytes.size() < kLengthsSize) return {bytes, {}};
  PackParts parts;
  std::span<const std::uint8_t> rest = bytes.subspan(kLengthsSize);
  for (std::size_t i = 0; i < kBlockCount; ++i) {
    const std::size_t length = std::min<std::size_t>(ReadU32(bytes, 4 * i), rest.size());
    parts.blocks[i] = rest.first(length);
    rest = rest.subspan(length);
  }
  parts.stub = rest;
  return parts;
}

inline std::vector<std::uint8_t> PackFuzzInput(std::span<const std::uint8_t> stub, const BlockContents& blocks) {
  std::vector<std::uint8_t> bytes;
  for (const auto& block : blocks) {
    for (std::size_t i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(block.size() >> 8 * i));
  }
  for (const auto& block : blocks) bytes.insert(bytes.end(), block.begin(), block.end());
  bytes.insert(bytes.end(), stub.begin(), stub.end());
  return FuzzInputOf(FuzzReader::kPack, bytes);
}
