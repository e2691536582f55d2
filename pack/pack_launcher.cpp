#include "pack/pack_launcher.h"

#include <algorithm>
#include <array>

#include "format/pe_headers.h"
#include "format/stub_mark.h"
#include "pack/program_rules.h"
#include "pack/text_rules.h"

namespace {

// Where the blocks go in a stub, and what of the stub is kept.
struct StubLayout {
  PeHeaders headers;
  std::size_t kept_sections = 0;  // every section but an earlier .lesson
  std::size_t kept_bytes = 0;     // the file up to the end of those sections' data
  std::uint64_t image_end = 0;    // their end in memory
};

// Padding comes from one run of zeros; the file alignment is at most 64 KiB.
constexpr std::array<std::uint8_t, 0x10000> kZeros{};

bool IsPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// Where the blocks' section starts in memory: page-aligned in the file and in
// memory, so the loader maps every block.
std::uint64_t BlocksAddress(const StubLayout& layout) {
  return AlignUp(layout.image_end, std::max(layout.headers.section_alignment, kBlockAlignment));
}

// The end of the launcher's image with these blocks.
std::uint64_t BlocksEnd(const StubLayout& layout, const BlockContents& blocks) {
  return AlignUp(BlocksAddress(layout) + BlockSectionSize(blocks), layout.headers.section_alignment);
}

std::optional<Fault> StubFault(std::span<const std::uint8_t> stub, StubLayout& layout) {
  PeHeaders& h = layout.headers;
  h = ReadPeHeaders(stub);
  if (auto fault = HeaderFault(h, stub.size())) return fault;
  if (h.machine != kMachineI386 && h.machine != kMachineAmd64) {
    return Fault{"not a launcher stub: its machine is " + MachineText(h.machine) + ", not i386 or amd64"};
  }
  if (h.stage == PeReadStage::kOptionalHeaderCut || h.stage == PeReadStage::kUnknownMagic ||
      h.magic != (h.machine == kMachineI386 ? kMagicPe32 : kMagicPe32Plus)) {
    return Fault{"not a launcher stub: its optional header is cut short or not for its machine"};
  }
  if (auto fault = ProgramFault(stub, h.machine)) return fault;
  if (ReadDataDirectory(stub, h, kCertificateDirectory).address != 0) {
    return Fault{"is signed: pack from the unsigned stub (sign the packed launcher)"};
  }

  layout.kept_sections = h.section_count;
  std::optional<std::size_t> blocks_end;  // of an earlier .lesson's data
  for (std::size_t i = 0; i < h.section_count; ++i) {
    const SectionHeader s = ReadSection(stub, h, i);
    if (s.name == kBlockSectionName) {
      if (i + 1 != h.section_count) return Fault{"not a launcher stub: its .lesson section is not the last one"};
      layout.kept_sections = i;
      blocks_end = s.raw_pointer + s.raw_size;
      break;
    }
    if (s.raw_size != 0) layout.kept_bytes = std::max<std::size_t>(layout.kept_bytes, s.raw_pointer + s.raw_size);
    layout.image_end =
        std::max(layout.image_end, std::uint64_t{s.virtual_address} + std::max(s.virtual_size, s.raw_size));
  }
  layout.kept_bytes = std::max<std::size_t>(layout.kept_bytes, h.size_of_headers);
  if (layout.kept_bytes > stub.size()) {
    return Fault{"not a launcher stub: its headers run past the end of the file"};
  }
  if (!HoldsStubMark(stub.first(layout.kept_bytes))) {
    return Fault{"not a launcher stub: it lacks the stub's mark (pack from bin/launcher-stub.exe of a build)"};
  }
  if (!IsPowerOfTwo(h.file_alignment) || !IsPowerOfTwo(h.section_alignment) || h.file_alignment > h.section_alignment ||
      h.file_alignment > 0x10000) {
    return Fault{"not a launcher stub: its file and section alignments are not powers of two, the file's the smaller"
                 " and at most 64 KiB"};
  }
  if (const std::size_t end = blocks_end.value_or(layout.kept_bytes); end != stub.size()) {
    return Fault{"has " + std::to_string(stub.size() - end) +
                 " bytes after its last section (a signature or other appended data); pack from the stub as built"};
  }
  const std::size_t table_end = h.section_table + kSectionHeaderSize * (layout.kept_sections + 1);
  std::size_t first_data = h.size_of_headers;
  for (std::size_t i = 0; i < layout.kept_sections; ++i) {
    const SectionHeader s = ReadSection(stub, h, i);
    if (s.raw_size != 0) first_data = std::min<std::size_t>(first_data, s.raw_pointer);
  }
  if (table_end > first_data) {
    return Fault{"not a launcher stub: its headers have no room for one more section header"};
  }
  if (layout.kept_sections + 1 > kMaxSections) {
    return Fault{"not a launcher stub: with the blocks' section it would have more than the " +
                 std::to_string(kMaxSections) + " sections the Windows loader takes"};
  }
  if (table_end > kHeadersPageSize) {
    return Fault{"not a launcher stub: the blocks' section header would end at " + Hex(table_end) +
                 ", past the first " + std::to_string(kHeadersPageSize) +
                 " bytes, the only part of the headers the launcher reads"};
  }
  // Room for the blocks' section, were the blocks empty: when even that is
  // past 4 GiB, the stub's own sections took the room.
  if (BlocksEnd(layout, BlockContents{}) > 0xFFFFFFFF) {
    return Fault{"not a launcher stub: its sections reach " + Hex(layout.image_end) + " in memory (section alignment " +
                 Hex(h.section_alignment) + "), leaving no room below 4 GiB for the blocks' section"};
  }
  return std::nullopt;
}

}  // namespace

void PeChecksum::Add(std::span<const std::uint8_t> bytes) {
  std::size_t i = 0;
  if (length_ % 2 == 1 && !bytes.empty()) sum_ += std::uint32_t{bytes[i++]} << 8;  // the high half of a word
  std::uint64_t sum = 0;
  for (; i + 1 < bytes.size(); i += 2) sum += bytes[i] | bytes[i + 1] << 8;
  if (i < bytes.size()) sum += bytes[i];
  sum_ += sum;
  length_ += bytes.size();
}

std::uint32_t PeChecksum::Value() const {
  std::uint64_t sum = sum_;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + length_);
}

std::vector<std::span<const std::uint8_t>> Packed::Pieces() const {
  std::vector<std::span<const std::uint8_t>> pieces = {head};
  auto pad_to = [&](std::uint64_t& at, std::uint64_t end) {
    while (at < end) {
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(end - at, kZeros.size()));
      pieces.push_back(std::span(kZeros).first(size));
      at += size;
    }
  };
  std::uint64_t at = 0;  // in the section
  for (std::size_t i = 0; i < kBlockCount; ++i) {
    pad_to(at, AlignUp(at, kBlockAlignment));
    pieces.push_back(std::span(block_headers).subspan(kBlockHeaderSize * i, kBlockHeaderSize));
    pieces.push_back(blocks[i]);
    at += kBlockHeaderSize + blocks[i].size();
  }
  pad_to(at, section_size);
  return pieces;
}

std::optional<PackFault> PackLauncher(std::span<const std::uint8_t> stub, const BlockContents& blocks, Packed& packed) {
  StubLayout layout;
  if (auto fault = StubFault(stub, layout)) return PackFault{PackInput::kStub, *fault};
  const PeHeaders& h = layout.headers;
  if (auto fault = GuiProgramFault(blocks[0], h.machine)) return PackFault{PackInput::kLesson, *fault};
  const PackInput documents[] = {PackInput::kNotice, PackInput::kNotes};
  for (std::size_t i = 1; i < kBlockCount; ++i) {
    if (auto fault = DocumentFault(blocks[i])) return PackFault{documents[i - 1], *fault};
  }

  const std::uint64_t raw_pointer = AlignUp(layout.kept_bytes, std::max(h.file_alignment, kBlockAlignment));
  const std::uint64_t address = BlocksAddress(layout);
  const std::uint64_t content = BlockSectionSize(blocks);
  const std::uint64_t raw_size = AlignUp(content, h.file_alignment);
  if (BlocksEnd(layout, blocks) > 0xFFFFFFFF || raw_pointer + raw_size > 0xFFFFFFFF) {
    return PackFault{PackInput::kLesson, Fault{"is too large for a launcher (4 GiB in all)"}};
  }

  std::vector<std::uint8_t>& head = packed.head;
  head.assign(stub.begin(), stub.begin() + static_cast<std::ptrdiff_t>(layout.kept_bytes));
  head.resize(static_cast<std::size_t>(raw_pointer));
  const SectionHeader section = {.name = kBlockSectionName,
                                 .virtual_size = static_cast<std::uint32_t>(content),
                                 .virtual_address = static_cast<std::uint32_t>(address),
                                 .raw_size = static_cast<std::uint32_t>(raw_size),
                                 .raw_pointer = static_cast<std::uint32_t>(raw_pointer),
                                 .characteristics = kBlockSectionCharacteristics};
  WriteSection(section, std::span(head).subspan(h.section_table + kSectionHeaderSize * layout.kept_sections));
  WriteU16(head, h.coff_offset + kSectionCountField, static_cast<std::uint16_t>(layout.kept_sections + 1));
  WriteU32(head, h.optional_offset + kSizeOfImageField, static_cast<std::uint32_t>(BlocksEnd(layout, blocks)));
  WriteU32(head, h.optional_offset + kCheckSumField, 0);
  for (std::size_t i = 0; i < kBlockCount; ++i) {
    WriteBlockHeader(blocks[i], std::span(packed.block_headers).subspan(kBlockHeaderSize * i, kBlockHeaderSize));
  }
  packed.blocks = blocks;
  packed.section_size = section.raw_size;

  if (h.checksum != 0) {
    PeChecksum checksum;
    for (const auto& piece : packed.Pieces()) checksum.Add(piece);
    WriteU32(head, h.optional_offset + kCheckSumField, checksum.Value());
  }
  return std::nullopt;
}
