#include "pack/lesson_rules.h"

#include <cstdio>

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

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

}  // namespace

std::string MachineText(std::uint16_t machine) {
  const char* name = MachineName(machine);
  return name ? Hex(machine) + " (" + name + ")" : Hex(machine);
}

std::optional<std::string> HeaderProblem(const PeHeaders& headers, std::size_t file_size) {
  switch (headers.fault) {
    case PeFault::kEmpty:
      return "is empty";
    case PeFault::kNoMz:
      return "not a Windows program: no MZ signature at the start";
    case PeFault::kDosHeaderCut:
      return "cut short: " + std::to_string(file_size) + " bytes, less than the 64-byte DOS header";
    case PeFault::kPeOffsetOutOfRange:
      return "PE header offset (e_lfanew) " + Hex(headers.pe_offset) +
             " is out of range: the headers would end past the end of the " + std::to_string(file_size) +
             "-byte file";
    case PeFault::kNoPeSignature:
      return "no PE signature (\"PE\\0\\0\") at offset " + Hex(headers.pe_offset);
    default:
      return std::nullopt;
  }
}

std::optional<std::string> ProgramProblem(std::span<const std::uint8_t> image, std::uint16_t machine) {
  const PeHeaders headers = ReadPeHeaders(image);
  if (auto problem = HeaderProblem(headers, image.size())) return problem;
  if (headers.machine != machine) {
    return "machine is " + MachineText(headers.machine) + ", expected " + MachineText(machine);
  }
  if (headers.fault == PeFault::kOptionalHeaderCut) {
    return "optional header cut short: it ends before the subsystem field";
  }
  const bool pe32 = machine == kMachineI386;
  const std::uint16_t magic = pe32 ? kMagicPe32 : kMagicPe32Plus;
  if (headers.magic != magic) {
    return "optional header magic is " + Hex(headers.magic) + ", expected " + Hex(magic) +
           (pe32 ? " (PE32)" : " (PE32+)");
  }
  if (headers.subsystem != kSubsystemWindowsGui) {
    return "subsystem is " + std::to_string(headers.subsystem) + " (" + SubsystemName(headers.subsystem) +
           "), expected 2 (Windows GUI)";
  }
  return std::nullopt;
}
