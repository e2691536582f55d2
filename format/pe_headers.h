#pragma once
// The headers of a PE file (or of a mapped image: the headers are mapped as
// they are in the file), read from a byte span without trusting any field.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::uint16_t kMachineI386 = 0x14C;
inline constexpr std::uint16_t kMachineAmd64 = 0x8664;
inline constexpr std::uint16_t kMagicPe32 = 0x10B;
inline constexpr std::uint16_t kMagicPe32Plus = 0x20B;
inline constexpr std::uint16_t kSubsystemWindowsGui = 2;

// The loader maps an image's headers at its base, in at least one whole page.
inline constexpr std::size_t kHeadersPageSize = 0x1000;

inline constexpr std::size_t kDosHeaderSize = 0x40;
inline constexpr std::size_t kPeOffsetField = 0x3C;  // in the DOS header
inline constexpr std::size_t kPeSignatureSize = 4;
inline constexpr std::size_t kCoffHeaderSize = 20;
// Offsets in the COFF header.
inline constexpr std::size_t kMachineField = 0;
inline constexpr std::size_t kSectionCountField = 2;
inline constexpr std::size_t kOptionalSizeField = 16;
inline constexpr std::size_t kImageCharacteristicsField = 18;
// Bits of the image's characteristics.
inline constexpr std::uint16_t kExecutableImage = 0x0002;
inline constexpr std::uint16_t kDllImage = 0x2000;
// Offsets in the optional header, the same for PE32 and PE32+.
inline constexpr std::size_t kEntryPointField = 16;
inline constexpr std::size_t kSectionAlignmentField = 32;
inline constexpr std::size_t kFileAlignmentField = 36;
inline constexpr std::size_t kSizeOfImageField = 56;
inline constexpr std::size_t kSizeOfHeadersField = 60;
inline constexpr std::size_t kCheckSumField = 64;
inline constexpr std::size_t kSubsystemField = 68;

inline constexpr std::size_t kSectionHeaderSize = 40;
// Offsets in a section header.
inline constexpr std::size_t kSectionNameSize = 8;  // the name comes first
inline constexpr std::size_t kVirtualSizeField = 8;
inline constexpr std::size_t kVirtualAddressField = 12;
inline constexpr std::size_t kRawSizeField = 16;
inline constexpr std::size_t kRawPointerField = 20;
inline constexpr std::size_t kCharacteristicsField = 36;

inline constexpr std::size_t kImportDirectory = 1;
inline constexpr std::size_t kResourceDirectory = 2;
inline constexpr std::size_t kCertificateDirectory = 4;

// How far the headers were read: the stage the read stopped at, or kWhole.
// Every field read before that stage is valid.
enum class PeReadStage {
  kEmpty,
  kNoMz,
  kDosHeaderCut,
  kPeOffsetOutOfRange,
  kNoPeSignature,
  kOptionalHeaderCut,  // it ends before the subsystem field
  kUnknownMagic,
  kSectionTableCut,
  kWhole,
};

struct SectionHeader {
  std::string_view name;  // up to kSectionNameSize bytes, without the NUL padding
  std::uint32_t virtual_size = 0;
  std::uint32_t virtual_address = 0;
  std::uint32_t raw_size = 0;
  std::uint32_t raw_pointer = 0;
  std::uint32_t characteristics = 0;
};

struct PeHeaders {
  PeReadStage stage = PeReadStage::kEmpty;
  std::uint32_t pe_offset = 0;  // e_lfanew
  std::size_t coff_offset = 0;
  std::uint16_t machine = 0;
  std::uint16_t section_count = 0;
  std::uint16_t characteristics = 0;
  std::size_t optional_offset = 0;
  std::uint16_t optional_size = 0;
  std::uint16_t magic = 0;
  std::uint16_t subsystem = 0;
  std::uint32_t entry_point = 0;
  std::uint32_t section_alignment = 0;
  std::uint32_t file_alignment = 0;
  std::uint32_t size_of_image = 0;
  std::uint32_t size_of_headers = 0;
  std::uint32_t checksum = 0;
  std::size_t directory_offset = 0;  // of the data directories
  std::uint32_t directory_count = 0;  // as many as the optional header holds
  std::size_t section_table = 0;
};

PeHeaders ReadPeHeaders(std::span<const std::uint8_t> bytes);

// Section `index` of headers read whole.
SectionHeader ReadSection(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::size_t index);
// The header of `section` into `header` (kSectionHeaderSize bytes), its name
// padded with NULs.
void WriteSection(const SectionHeader& section, std::span<std::uint8_t> header);

// The section's data lies inside a file of `file_size` bytes.
bool DataFitsInFile(const SectionHeader& section, std::size_t file_size);

// The first section of that name, or false.
bool FindSection(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::string_view name,
                 SectionHeader& found);

struct DataDirectory {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};
// An empty one when the optional header holds fewer directories.
DataDirectory ReadDataDirectory(std::span<const std::uint8_t> bytes, const PeHeaders& headers, std::size_t index);

// Little-endian, as every PE field is.
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t offset);
void WriteU16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value);
void WriteU32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value);
