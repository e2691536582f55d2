#pragma once
// The facts every launcher a site ships must have, checked on its bytes:
//   - a PE32 program for i386 with the Windows GUI subsystem;
//   - imports from Windows' own DLLs only, so it runs on a bare system;
//   - no manifest and no version resource: Windows runs it as the plain legacy
//     program it is, and nothing in it names a version a vendor could mistake
//     for another build's;
//   - the program icon, the icon group DEFAULT_ICON;
//   - the three blocks in the .lesson section, each with marker 1, the lesson
//     keeping the lesson's rules and each document the text rules.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/fault.h"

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
  std::vector<Fault> faults;            // one per failed fact
  std::optional<HeldFacts> facts;   // what it is, when no fact failed
};

LauncherCheck CheckLauncher(std::span<const std::uint8_t> launcher);
