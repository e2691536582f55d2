#include "pack/check_text.h"

namespace {

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
  return out;
}

}  // namespace

std::vector<std::string> FactLines(const LauncherCheck& check) {
  const HeldFacts& facts = *check.facts;
  const ProgramFacts& program = facts.program;
  const ResourceFacts& resources = facts.resources;
  std::vector<std::string> lines = {
      "program: " + program.format + " for " + program.machine + ", " + program.subsystem + " subsystem",
      "imports: " + Joined(facts.imports, " ") + " (Windows' own DLLs only)",
      "resources: icon group" + std::string(resources.icon_groups.size() == 1 ? " " : "s ") +
          Joined(resources.icon_groups, ", ") + (resources.manifest ? ", a manifest" : ", no manifest") +
          (resources.version_resource ? ", a version resource" : ", no version resource")};
  // Before the blocks' lines, which end the list as a site compares them.
  for (std::string& line : SignatureLines(*check.signature, check.lesson_signature, check.lesson_signature_fault)) {
    lines.push_back(std::move(line));
  }
  for (const BlockFact& block : facts.blocks) {
    lines.push_back(block.name + ": " + std::to_string(block.length) + " bytes, SHA-256 " + block.sha256);
  }
  return lines;
}
