#include "pack/pack_launcher.h"

#include <algorithm>
#include <functional>

#include "pack/lesson_rules.h"
#include "pack/pe_headers.h"
#include "pack/text_rules.h"

namespace {

// Where the blocks go in a stub, and what of the stub is kept.
struct StubLayout {
  PeHeaders headers;
  std::size_t kept_sections = 0;  // every section but an earlier .lesson
  std::size_t kept_bytes = 0;     // the file up to the end of those sections' data
  std::size_t image_end = 0;      // their end in memory
};

void WriteU16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::uint8_t>(value);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
  WriteU16(out, offset, static_cast<std::uint16_t>(value));
  WriteU16(out, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

bool IsPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool HasStubMark(std::span<const std::uint8_t> bytes) {
  const std::string mark = std::string(kStubMarkHead) + std::string(kStubMarkTail);
  return std::search(bytes.begin(), bytes.end(), std::boyer_moore_horspool_searcher(mark.begin(), mark.end())) !=
         bytes.end();
}

std::optional<std::string> StubProblem(std::span<const std::uint8_t> stub, StubLayout& layout) {
  PeHeaders& h = layout.headers;
  h = ReadPeHeaders(stub);
  if (auto problem = HeaderProblem(h, stub.size())) return problem;
  if (h.machine != kMachineI386 && h.machine != kMachineAmd64) {
    return "not a launcher stub: its machine is " + MachineText(h.machine) + ", not i386 or amd64";
  }
  if (h.fault == PeFault::kOptionalHeaderCut || h.fault == PeFault::kUnknownMagic ||
      h.magic != (h.machine == kMachineI386 ? kMagicPe32 : kMagicPe32Plus)) {
    return "not a launcher stub: its optional header is cut short or not for its machine";
  }
  if (h.fault == PeFault::kSectionTableCut) return "not a launcher stub: its section table runs past the end of the file";
  if (ReadDataDirectory(stub, h, kCertificateDirectory).address != 0) {
    return "is signed: pack from the unsigned stub (sign the packed launcher)";
  }

  layout.kept_sections = h.section_count;
  std::optional<std::size_t> blocks_end;  // of an earlier .lesson's data
  for (std::size_t i = 0; i < h.section_count; ++i) {
    const SectionHeader s = ReadSection(stub, h, i);
    if (s.raw_pointer > stub.size() || stub.size() - s.raw_pointer < s.raw_size) {
      return "section " + std::string(s.name) + " runs past the end of the file";
    }
    if (s.name == kBlockSectionName) {
      if (i + 1 != h.section_count) return "not a launcher stub: its .lesson section is not the last one";
      layout.kept_sections = i;
      blocks_end = s.raw_pointer + s.raw_size;
      break;
    }
    if (s.raw_size != 0) layout.kept_bytes = std::max<std::size_t>(layout.kept_bytes, s.raw_pointer + s.raw_size);
    layout.image_end =
        std::max<std::size_t>(layout.image_end, std::size_t{s.virtual_address} + std::max(s.virtual_size, s.raw_size));
  }
  layout.kept_bytes = std::max<std::size_t>(layout.kept_bytes, h.size_of_headers);
  if (layout.kept_bytes > stub.size()) return "not a launcher stub: its headers run past the end of the file";
  if (!HasStubMark(stub.first(layout.kept_bytes))) {
    return "not a launcher stub: it lacks the stub's mark (pack from bin/launcher-stub.exe of a build)";
  }
  if (!IsPowerOfTwo(h.file_alignment) || !IsPowerOfTwo(h.section_alignment) || h.file_alignment > h.section_alignment) {
    return "not a launcher stub: its file and section alignments are not powers of two, the file's the smaller";
  }
  if (const std::size_t end = blocks_end.value_or(layout.kept_bytes); end != stub.size()) {
    return "has " + std::to_string(stub.size() - end) +
           " bytes after its last section (a signature or other appended data); pack from the stub as built";
  }
  const std::size_t table_end = h.section_table + kSectionHeaderSize * (layout.kept_sections + 1);
  std::size_t first_data = h.size_of_headers;
  for (std::size_t i = 0; i < layout.kept_sections; ++i) {
    const SectionHeader s = ReadSection(stub, h, i);
    if (s.raw_size != 0) first_data = std::min<std::size_t>(first_data, s.raw_pointer);
  }
  if (table_end > first_data) return "not a launcher stub: its headers have no room for one more section header";
  return std::nullopt;
}

}  // namespace

std::uint32_t PeChecksum(std::span<const std::uint8_t> image, std::size_t checksum_offset) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < image.size(); at += 2) {
    std::uint32_t word = image[at] | (at + 1 < image.size() ? image[at + 1] << 8 : 0);
    if (at >= checksum_offset && at < checksum_offset + 4) word = 0;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

Packed PackLauncher(std::span<const std::uint8_t> stub, const BlockContents& blocks) {
  Packed packed;
  StubLayout layout;
  if (auto problem = StubProblem(stub, layout)) return packed.problem = PackProblem{PackInput::kStub, *problem}, packed;
  const PeHeaders& h = layout.headers;
  if (auto problem = ProgramProblem(blocks[0], h.machine)) {
    return packed.problem = PackProblem{PackInput::kLesson, *problem}, packed;
  }
  const PackInput documents[] = {PackInput::kNotice, PackInput::kNotes};
  for (std::size_t i = 1; i < kBlockCount; ++i) {
    if (auto problem = DocumentProblem(blocks[i])) {
      return packed.problem = PackProblem{documents[i - 1], *problem}, packed;
    }
  }

  // Page-aligned in the file and in memory, so the loader maps every block.
  const std::size_t raw_pointer = AlignUp(layout.kept_bytes, std::max(h.file_alignment, kBlockAlignment));
  const std::size_t address = AlignUp(layout.image_end, std::max(h.section_alignment, kBlockAlignment));
  const std::size_t content = BlockSectionSize(blocks);
  const std::size_t raw_size = AlignUp(content, h.file_alignment);
  if (address + content > 0xFFFFFFFF - h.section_alignment || raw_pointer + raw_size > 0xFFFFFFFF) {
    return packed.problem = PackProblem{PackInput::kLesson, "is too large for a launcher (4 GiB in all)"}, packed;
  }

  std::vector<std::uint8_t>& out = packed.launcher;
  out.resize(raw_pointer + raw_size);
  std::copy(stub.begin(), stub.begin() + static_cast<std::ptrdiff_t>(layout.kept_bytes), out.begin());
  WriteBlockSection(blocks, std::span(out).subspan(raw_pointer, content));

  const std::size_t header = h.section_table + kSectionHeaderSize * layout.kept_sections;
  std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(header), kSectionHeaderSize, 0);
  std::copy(kBlockSectionName.begin(), kBlockSectionName.end(), out.begin() + static_cast<std::ptrdiff_t>(header));
  WriteU32(out, header + 8, static_cast<std::uint32_t>(content));
  WriteU32(out, header + 12, static_cast<std::uint32_t>(address));
  WriteU32(out, header + 16, static_cast<std::uint32_t>(raw_size));
  WriteU32(out, header + 20, static_cast<std::uint32_t>(raw_pointer));
  WriteU32(out, header + 36, kBlockSectionCharacteristics);
  WriteU16(out, h.pe_offset + 4 + 2, static_cast<std::uint16_t>(layout.kept_sections + 1));
  WriteU32(out, h.optional_offset + kSizeOfImageField,
           static_cast<std::uint32_t>(AlignUp(address + content, h.section_alignment)));
  if (h.checksum != 0) {
    WriteU32(out, h.optional_offset + kCheckSumField, PeChecksum(out, h.optional_offset + kCheckSumField));
  }
  return packed;
}
