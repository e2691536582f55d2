#pragma once
// The rules for the lesson: a Windows GUI program for the launcher's machine.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/pe_headers.h"
#include "pack/fault.h"

// The fault of a read that stopped before the COFF header's fields (empty,
// no MZ or PE signature, cut short), or nothing.
std::optional<Fault> HeaderFault(const PeHeaders& headers, std::size_t file_size);

// "0x14C (i386)"
std::string MachineText(std::uint16_t machine);

// What is wrong with `image` as a program for `machine`, or nothing.
std::optional<Fault> ProgramFault(std::span<const std::uint8_t> image, std::uint16_t machine);
