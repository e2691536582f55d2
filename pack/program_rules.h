#pragma once
// The program rules: what a file must be for Windows to start it as a
// program for a given machine. They judge the lesson (for the stub's
// machine), the stub and the launcher alike.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/pe_headers.h"
#include "pack/fault.h"

// Microsoft's PE format documentation: "the Windows loader limits the number of
// sections to 96". It also bounds every walk of a section table.
inline constexpr std::size_t kMaxSections = 96;

// The fault of a read that stopped before the COFF header's fields (empty,
// no MZ or PE signature, cut short), or nothing.
std::optional<Fault> HeaderFault(const PeHeaders& headers, std::size_t file_size);

// "0x14C (i386)"
std::string MachineText(std::uint16_t machine);

// What is wrong with `image` as a program for `machine`, or nothing: its
// headers, machine and optional header; an executable image and not a DLL;
// the section table and every section's data inside the file; the entry
// point inside a section; the size of the image covering the sections. The
// stub is judged by these alone (the bench builds console stubs).
std::optional<Fault> ProgramFault(std::span<const std::uint8_t> image, std::uint16_t machine);

// The same, for a Windows GUI program: the lesson and the launcher.
std::optional<Fault> GuiProgramFault(std::span<const std::uint8_t> image, std::uint16_t machine);
