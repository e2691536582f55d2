#include "pack/lesson_rules.h"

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
  if (headers.subsystem != kSubsystemWindowsGui) {
    return Fault{"subsystem is " + std::to_string(headers.subsystem) + " (" + SubsystemName(headers.subsystem) +
                 "), expected 2 (Windows GUI)"};
  }
  return std::nullopt;
}
