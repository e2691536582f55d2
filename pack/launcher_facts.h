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

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/fault.h"
#include "pack/signature_facts.h"

// What a launcher is, as data: --check writes it as lines (pack/check_text.h)
// or as JSON (pack/check_json.h).
struct ProgramFacts {
  std::string format;     // "PE32"
  std::string machine;    // "i386"
  std::string subsystem;  // "Windows GUI"
};

struct ResourceFacts {
  std::vector<std::string> icon_groups;  // their names (or ids), as the file holds them
  bool manifest = false;
  bool version_resource = false;
};

struct BlockFact {
  std::string name;  // "tutorial image", "submission notice", "tutorial notes"
  std::size_t length = 0;
  std::string sha256;  // 64 lowercase hex digits, as sha256sum prints them
};

// Every fact of a launcher, when each of them holds.
struct HeldFacts {
  ProgramFacts program;
  std::vector<std::string> imports;  // the DLLs it imports from, as the file names them
  ResourceFacts resources;
  std::vector<BlockFact> blocks;
};

struct LauncherCheck {
  std::vector<Fault> faults;                    // one per failed fact
  std::optional<HeldFacts> facts;               // what it is, when no fact failed
  std::optional<SignatureFacts> signature;      // the launcher's, read once the program rules hold
  std::optional<Fault> signature_fault;         // also among `faults`
  SignatureFacts lesson_signature;              // read only when every fact holds
  std::optional<Fault> lesson_signature_fault;  // information, not among `faults`
};

LauncherCheck CheckLauncher(std::span<const std::uint8_t> launcher);

// The imports' and the resources' facts alone, on any file whose headers can
// be read, whether or not it keeps the program rules: each walk bounded by a
// named limit that a refused file's line names. Its facts hold what the walks
// read, faults or not.
LauncherCheck CheckTables(std::span<const std::uint8_t> launcher);
