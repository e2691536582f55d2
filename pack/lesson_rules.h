#pragma once
// The rules for the lesson: a Windows GUI program for the launcher's machine.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/pe_headers.h"

// The text for a read that stopped before the optional header's fields
// (empty, no MZ or PE signature, cut short), or nothing.
std::optional<std::string> HeaderProblem(const PeHeaders& headers, std::size_t file_size);

// "0x14C (i386)"
std::string MachineText(std::uint16_t machine);

// What is wrong with `image` as a program for `machine`, or nothing.
std::optional<std::string> ProgramProblem(std::span<const std::uint8_t> image, std::uint16_t machine);
