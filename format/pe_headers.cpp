#include "format/pe_headers.h"

#include <algorithm>
#include <cstring>

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return ReadU16(bytes, offset) | static_cast<std::uint32_t>(ReadU16(bytes, offset + 2)) << 16;
}

PeHeaders ReadPeHeaders(std::span<const std::uint8_t> bytes) {
  PeHeaders h;
  const std::size_t size = bytes.size();
  if (size == 0) return h.fault = PeFault::kEmpty, h;
  if (size < 2 || bytes[0] != 'M' || bytes[1] != 'Z') return h.fault = PeFault::kNoMz, h;
  if (size < kDosHeaderSize) return h.fault = PeFault::kDosHeaderCut, h;
  h.pe_offset = ReadU32(bytes, 0x3C);
  if (h.pe_offset > size || size - h.pe_offset < 4 + kCoffHeaderSize) return h.fault = PeFault::kPeOffsetOutOfRange, h;
  if (std::memcmp(bytes.data() + h.pe_offset, "PE\0\0", 4) != 0) return h.fault = PeFault::kNoPeSignature, h;

  const std::size_t coff = h.pe_offset + 4;
  h.machine = ReadU16(bytes, coff);
  h.section_count = ReadU16(bytes, coff + 2);
  h.optional_size = ReadU16(bytes, coff + 16);
  h.optional_offset = coff + kCoffHeaderSize;
  if (h.optional_size < kSubsystemField + 2 || size - h.optional_offset < kSubsystemField + 2) {
    return h.fault = PeFault::kOptionalHeaderCut, h;
  }
  const std::size_t optional = h.optional_offset;
  h.magic = ReadU16(bytes, optional);
  h.subsystem = ReadU16(bytes, optional + kSubsystemField);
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
    return h.fault = PeFault::kUnknownMagic, h;
  }
  h.directory_offset = optional + count_field + 4;
  if (h.optional_size >= count_field + 4 && size - optional >= count_field + 4) {
    const std::size_t room = (h.optional_size - count_field - 4) / 8;
    h.directory_count = static_cast<std::uint32_t>(std::min<std::size_t>(ReadU32(bytes, optional + count_field), room));
  }
  h.section_table = optional + h.optional_size;
  if (h.section_table > size || (size - h.section_table) / kSectionHeaderSize < h.section_count) {
    return h.fault = PeFault::kSectionTableCut, h;
  }
  return h;
}

SectionHeader ReadSection(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::size_t index) {
  const std::size_t at = headers.section_table + kSectionHeaderSize * index;
  const char* name = reinterpret_cast<const char*>(bytes.data() + at);
  SectionHeader s;
  s.name = std::string_view(name, std::find(name, name + 8, '\0') - name);
  s.virtual_size = ReadU32(bytes, at + 8);
  s.virtual_address = ReadU32(bytes, at + 12);
  s.raw_size = ReadU32(bytes, at + 16);
  s.raw_pointer = ReadU32(bytes, at + 20);
  s.characteristics = ReadU32(bytes, at + 36);
  return s;
}

bool FindSection(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::string_view name,
                 SectionHeader& found) {
  for (std::size_t i = 0; i < headers.section_count; ++i) {
    const SectionHeader s = ReadSection(bytes, headers, i);
    if (s.name == name) return found = s, true;
  }
  return false;
}

DataDirectory ReadDataDirectory(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::size_t index) {
  if (index >= headers.directory_count) return {};
  const std::size_t at = headers.directory_offset + 8 * index;
  return {ReadU32(bytes, at), ReadU32(bytes, at + 4)};
}
