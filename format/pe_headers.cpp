#include "format/pe_headers.h"

#include <algorithm>
#include <cstring>

namespace {

// Fills `h` field by field and says where it stopped.
PeReadStage ReadFields(std::span<const std::uint8_t> bytes, PeHeaders& h) {
  const std::size_t size = bytes.size();
  if (size == 0) return PeReadStage::kEmpty;
  if (size < 2 || bytes[0] != 'M' || bytes[1] != 'Z') return PeReadStage::kNoMz;
  if (size < kDosHeaderSize) return PeReadStage::kDosHeaderCut;
  h.pe_offset = ReadU32(bytes, kPeOffsetField);
  if (h.pe_offset > size || size - h.pe_offset < kPeSignatureSize + kCoffHeaderSize) {
    return PeReadStage::kPeOffsetOutOfRange;
  }
  if (std::memcmp(bytes.data() + h.pe_offset, "PE\0\0", kPeSignatureSize) != 0) return PeReadStage::kNoPeSignature;

  h.coff_offset = h.pe_offset + kPeSignatureSize;
  h.machine = ReadU16(bytes, h.coff_offset + kMachineField);
  h.section_count = ReadU16(bytes, h.coff_offset + kSectionCountField);
  h.optional_size = ReadU16(bytes, h.coff_offset + kOptionalSizeField);
  h.characteristics = ReadU16(bytes, h.coff_offset + kImageCharacteristicsField);
  h.optional_offset = h.coff_offset + kCoffHeaderSize;
  if (h.optional_size < kSubsystemField + 2 || size - h.optional_offset < kSubsystemField + 2) {
    return PeReadStage::kOptionalHeaderCut;
  }
  const std::size_t optional = h.optional_offset;
  h.magic = ReadU16(bytes, optional);
  h.subsystem = ReadU16(bytes, optional + kSubsystemField);
  h.entry_point = ReadU32(bytes, optional + kEntryPointField);
  h.section_alignment = ReadU32(bytes, optional + kSectionAlignmentField);
  h.file_alignment = ReadU32(bytes, optional + kFileAlignmentField);
  h.size_of_image = ReadU32(bytes, optional + kSizeOfImageField);
  h.size_of_headers = ReadU32(bytes, optional + kSizeOfHeadersField);
  h.checksum = ReadU32(bytes, optional + kCheckSumField);

  std::size_t count_field;
  if (h.magic == kMagicPe32) {
    count_field = 92;
  } else if (h.magic == kMagicPe32Plus) {
    count_field = 108;
  } else {
    return PeReadStage::kUnknownMagic;
  }
  h.directory_offset = optional + count_field + 4;
  if (h.optional_size >= count_field + 4 && size - optional >= count_field + 4) {
    const std::size_t room = (h.optional_size - count_field - 4) / 8;
    h.directory_count = static_cast<std::uint32_t>(std::min<std::size_t>(ReadU32(bytes, optional + count_field), room));
  }
  h.section_table = optional + h.optional_size;
  if (h.section_table > size || (size - h.section_table) / kSectionHeaderSize < h.section_count) {
    return PeReadStage::kSectionTableCut;
  }
  return PeReadStage::kWhole;
}

}  // namespace

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return ReadU16(bytes, offset) | static_cast<std::uint32_t>(ReadU16(bytes, offset + 2)) << 16;
}

void WriteU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  WriteU16(bytes, offset, static_cast<std::uint16_t>(value));
  WriteU16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

PeHeaders ReadPeHeaders(std::span<const std::uint8_t> bytes) {
  PeHeaders h;
  h.stage = ReadFields(bytes, h);
  return h;
}

SectionHeader ReadSection(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::size_t index) {
  const std::size_t at = headers.section_table + kSectionHeaderSize * index;
  const char* name = reinterpret_cast<const char*>(bytes.data() + at);
  SectionHeader s;
  s.name = std::string_view(name, std::find(name, name + kSectionNameSize, '\0') - name);
  s.virtual_size = ReadU32(bytes, at + kVirtualSizeField);
  s.virtual_address = ReadU32(bytes, at + kVirtualAddressField);
  s.raw_size = ReadU32(bytes, at + kRawSizeField);
  s.raw_pointer = ReadU32(bytes, at + kRawPointerField);
  s.characteristics = ReadU32(bytes, at + kCharacteristicsField);
  return s;
}

void WriteSection(const SectionHeader& section, std::span<std::uint8_t> header) {
  std::fill_n(header.begin(), kSectionHeaderSize, 0);
  std::copy_n(section.name.begin(), std::min(section.name.size(), kSectionNameSize), header.begin());
  WriteU32(header, kVirtualSizeField, section.virtual_size);
  WriteU32(header, kVirtualAddressField, section.virtual_address);
  WriteU32(header, kRawSizeField, section.raw_size);
  WriteU32(header, kRawPointerField, section.raw_pointer);
  WriteU32(header, kCharacteristicsField, section.characteristics);
}

bool DataFitsInFile(const SectionHeader& section, std::size_t file_size) {
  return section.raw_pointer <= file_size && file_size - section.raw_pointer >= section.raw_size;
}

bool FindSection(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::string_view name,
                 SectionHeader& found) {
  for (std::size_t i = 0; i < headers.section_count; ++i) {
    const SectionHeader s = ReadSection(bytes, headers, i);
    if (s.name == name) {
      found = s;
      return true;
    }
  }
  return false;
}

DataDirectory ReadDataDirectory(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::size_t index) {
  if (index >= headers.directory_count) return {};
  const std::size_t at = headers.directory_offset + 8 * index;
  return {ReadU32(bytes, at), ReadU32(bytes, at + 4)};
}
