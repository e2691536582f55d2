#include "pack/program_rules.h"

#include <algorithm>

namespace {

const char* MachineName(std::uint16_t machine) {
  switch (machine) {
    case kMachineI386: return "i386";
    case kMachineAmd64: return "amd64";
    case 0x1C0: return "ARM";
    case 0x1C4: return "ARM Thumb-2";
    case 0xAA64: return "ARM64";
    case 0x200: return "IA-64";
    default: return nullptr;
  }
}

const char* SubsystemName(std::uint16_t subsystem) {
  switch (subsystem) {
    case 1: return "native";
    case 2: return "Windows GUI";
    case 3: return "Windows console";
    case 5: return "OS/2 console";
    case 7: return "POSIX console";
    case 9: return "Windows CE";
    case 10: return "EFI application";
    case 14: return "Xbox";
    case 16: return "boot application";
    default: return "unknown";
  }
}

// Where the loader maps a section's bytes: its virtual size, or its size in
// the file when that is 0.
std::uint64_t MappedEnd(const SectionHeader& s) {
  return std::uint64_t{s.virtual_address} + (s.virtual_size != 0 ? s.virtual_size : s.raw_size);
}

std::optional<Fault> SectionsFault(std::span<const std::uint8_t> image, const PeHeaders& headers) {
  if (headers.section_count > kMaxSections) {
    return Fault{"has " + std::to_string(headers.section_count) + " sections, more than the " +
                 std::to_string(kMaxSections) + " the Windows loader takes"};
  }
  if (headers.stage == PeReadStage::kSectionTableCut) {
    return Fault{"the section table cannot be read: it runs past the end of the file"};
  }
  bool entry_found = false;
  std::uint64_t image_end = 0;
  for (std::size_t i = 0; i < headers.section_count; ++i) {
    const SectionHeader s = ReadSection(image, headers, i);
    if (!DataFitsInFile(s, image.size())) {
      return Fault{"the section table cannot be read: section " + Escaped(s.name) + " ends at " +
                   Hex(std::uint64_t{s.raw_pointer} + s.raw_size) + ", past the end of the " +
                   std::to_string(image.size()) + "-byte file"};
    }
    entry_found = entry_found || (headers.entry_point >= s.virtual_address && headers.entry_point < MappedEnd(s));
    image_end = std::max(image_end, MappedEnd(s));
  }
  if (!entry_found) return Fault{"its entry point " + Hex(headers.entry_point) + " lies in no section"};
  if (headers.size_of_image < image_end) {
    return Fault{"its size of image " + Hex(headers.size_of_image) + " does not cover its sections, which end at " +
                 Hex(image_end)};
  }
  return std::nullopt;
}


}  // namespace

std::string MachineText(std::uint16_t machine) {
  const char* name = MachineName(machine);
  return name ? Hex(machine) + " (" + name + ")" : Hex(machine);
}

std::optional<Fault> HeaderFault(const PeHeaders& headers, std::size_t file_size) {
  switch (headers.stage) {
    case PeReadStage::kEmpty:
      return Fault{"is empty"};
    case PeReadStage::kNoMz:
      return Fault{"not a Windows program: no MZ signature at the start"};
    case PeReadStage::kDosHeaderCut:
      return Fault{"cut short: " + std::to_string(file_size) + " bytes, less than the 64-byte DOS header"};
    case PeReadStage::kPeOffsetOutOfRange:
      return Fault{"PE header offset (e_lfanew) " + Hex(headers.pe_offset) +
                   " is out of range: the headers would end past the end of the " + std::to_string(file_size) +
                   "-byte file"};
    case PeReadStage::kNoPeSignature:
      return Fault{"no PE signature (\"PE\\0\\0\") at offset " + Hex(headers.pe_offset)};
    default:
      return std::nullopt;
  }
}

std::optional<Fault> ProgramFault(std::span<const std::uint8_t> image, std::uint16_t machine) {
  const PeHeaders headers = ReadPeHeaders(image);
  if (auto fault = HeaderFault(headers, image.size())) return fault;
  if (headers.machine != machine) {
    return Fault{"machine is " + MachineText(headers.machine) + ", expected " + MachineText(machine)};
  }
  if (headers.stage == PeReadStage::kOptionalHeaderCut) {
    return Fault{"optional header cut short: it ends before the subsystem field"};
  }
  const bool pe32 = machine == kMachineI386;
  const std::uint16_t magic = pe32 ? kMagicPe32 : kMagicPe32Plus;
  if (headers.magic != magic) {
    return Fault{"optional header magic is " + Hex(headers.magic) + ", expected " + Hex(magic) +
                 (pe32 ? " (PE32)" : " (PE32+)")};
  }
  if (!(headers.characteristics & kExecutableImage)) {
    return Fault{"is not marked as an executable image (its characteristics are " + Hex(headers.characteristics) +
                 ")"};
  }
  if (headers.characteristics & kDllImage) return Fault{"is a DLL, not a program"};
  return SectionsFault(image, headers);
}

std::optional<Fault> GuiProgramFault(std::span<const std::uint8_t> image, std::uint16_t machine) {
  if (auto fault = ProgramFault(image, machine)) return fault;
  const std::uint16_t subsystem = ReadPeHeaders(image).subsystem;
  if (subsystem != kSubsystemWindowsGui) {
    return Fault{"subsystem is " + std::to_string(subsystem) + " (" + SubsystemName(subsystem) +
                 "), expected 2 (Windows GUI)"};
  }
  return std::nullopt;
}
