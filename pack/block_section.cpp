#include "pack/block_section.h"

#include <algorithm>

#include "pack/pe_headers.h"

BlockWalk WalkBlocks(std::span<const std::uint8_t> section) {
  BlockWalk walk;
  std::size_t offset = 0;
  for (; walk.read < kBlockCount; ++walk.read) {
    if (offset > section.size() || section.size() - offset < kBlockHeaderSize) {
      walk.end = BlockWalkEnd::kMissing;
      return walk;
    }
    const std::uint32_t length = ReadU32(section, offset + 4);
    const std::size_t data = offset + kBlockHeaderSize;
    if (section.size() - data < length) {
      walk.end = BlockWalkEnd::kOverruns;
      walk.overrun_length = length;
      return walk;
    }
    walk.blocks[walk.read] = {ReadU32(section, offset), section.subspan(data, length)};
    offset = AlignUp(data + length, kBlockAlignment);
  }
  return walk;
}

std::size_t BlockSectionSize(const BlockContents& blocks) {
  std::size_t size = 0;
  for (const auto& block : blocks) size = AlignUp(size, kBlockAlignment) + kBlockHeaderSize + block.size();
  return size;
}

void WriteBlockSection(const BlockContents& blocks, std::span<std::uint8_t> section) {
  std::size_t offset = 0;
  for (const auto& block : blocks) {
    offset = AlignUp(offset, kBlockAlignment);
    const std::uint32_t header[] = {kBlockMarker, static_cast<std::uint32_t>(block.size())};
    for (std::uint32_t field : header) {
      for (int i = 0; i < 4; ++i) section[offset++] = static_cast<std::uint8_t>(field >> 8 * i);
    }
    std::copy(block.begin(), block.end(), section.begin() + offset);
    offset += block.size();
  }
}
