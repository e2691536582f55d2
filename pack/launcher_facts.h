#pragma once
// The facts every launcher a site ships must have, checked on its bytes:
//   - a PE32 program for i386 with the Windows GUI subsystem;
//   - imports from Windows' own DLLs only, so it runs on a bare system;
//   - no manifest and no version resource: Windows runs it as the plain legacy
//     program it is, and nothing in it names a version a vendor could mistake
//     for another build's;
//   - the program icon, the icon group DEFAULT_ICON;
//   - the three blocks in the .lesson section, each with marker 1, the lesson
//     keeping the lesson's rules and each document the text rules;
//   - unsigned, or signed with a signature that holds (signature_facts.h).
// Whether the lesson is signed is information, never a fault.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/fault.h"
#include "pack/signature_facts.h"

struct LauncherCheck {
  std::vector<Fault> faults;       // one per failed fact
  std::vector<std::string> facts;  // what it is, when no fact failed
  SignatureFacts signature;                     // the launcher's
  std::optional<Fault> signature_fault;         // also among `faults`
  SignatureFacts lesson_signature;              // read only when every fact holds
  std::optional<Fault> lesson_signature_fault;  // information, not among `faults`
};

LauncherCheck CheckLauncher(std::span<const std::uint8_t> launcher);

// The imports' and the resources' facts alone, on any file whose headers can
// be read, whether or not it keeps the program rules: each walk bounded by a
// named limit that a refused file's line names.
LauncherCheck CheckTables(std::span<const std::uint8_t> launcher);
