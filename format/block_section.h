#pragma once
// The launcher's blocks: one section of their own, the last of the image,
// holding the lesson, the submission notice and the tutorial notes in that
// order. Each block is a 32-bit marker (1), a 32-bit length and the bytes, and
// starts on a 4 KiB boundary of the section, which itself starts on one in
// the file and in memory, so the loader maps every block straight from the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "format/pe_headers.h"

inline constexpr std::string_view kBlockSectionName = ".lesson";
inline constexpr std::uint32_t kBlockAlignment = 0x1000;
inline constexpr std::uint32_t kBlockMarker = 1;
inline constexpr std::size_t kBlockHeaderSize = 8;
inline constexpr std::size_t kBlockCount = 3;
// Section characteristics: initialized data, readable.
inline constexpr std::uint32_t kBlockSectionCharacteristics = 0x40000040;

struct StoredBlock {
  std::uint32_t marker = 0;
  std::span<const std::uint8_t> data;
};

enum class BlockWalkEnd { kAllRead, kMissing, kOverruns };

struct BlockWalk {
  std::array<StoredBlock, kBlockCount> blocks{};
  std::size_t read = 0;  // blocks read whole, from the first
  BlockWalkEnd end = BlockWalkEnd::kAllRead;
  std::uint32_t overrun_length = 0;  // of block `read`, when it runs past the section
};

BlockWalk WalkBlocks(std::span<const std::uint8_t> section);

// How many bytes of the section the blocks may take: those the file holds,
// within the section's size in memory when that is given. What the loader
// maps beyond the file's bytes is its own zero fill, never a packed block.
std::uint32_t BlockSectionLength(const SectionHeader& section);

// The blocks' section of an image (the file, or the image as the loader
// mapped it) as the launcher finds it: through the section headers within the
// first kHeadersPageSize bytes, the only part of the headers it reads. A
// packer and a checker that look anywhere else would pass a launcher whose
// buttons find no blocks. `headers` are those read from that page.
bool FindBlockSection(std::span<const std::uint8_t> image, PeHeaders& headers, SectionHeader& found);

using BlockContents = std::array<std::span<const std::uint8_t>, kBlockCount>;

// The size of the section's data holding these blocks.
std::size_t BlockSectionSize(const BlockContents& blocks);
// The marker and length that go before `block`, written to `header`
// (kBlockHeaderSize bytes).
void WriteBlockHeader(std::span<const std::uint8_t> block, std::span<std::uint8_t> header);

// In 64 bits, so that no layout a 32-bit packer reckons can wrap.
constexpr std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}
