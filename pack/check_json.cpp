#include "pack/check_json.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

std::string Array(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values) out += (out.empty() ? "" : ", ") + value;
  return "[" + out + "]";
}

using Members = std::vector<std::pair<const char*, std::string>>;  // keys in order, values already JSON

// On one line, or (the outer object) a member a line.
std::string Object(const Members& members, bool a_member_a_line = false) {
  const char* before = a_member_a_line ? "\n  " : " ";
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out.append(before).append(JsonString(key)).append(": ").append(value);
  }
  return out.append(a_member_a_line ? "\n}" : " }");
}

std::string Strings(const std::vector<std::string>& texts) {
  std::vector<std::string> values;
  for (const std::string& text : texts) values.push_back(JsonString(text));
  return Array(values);
}

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string ProgramJson(const HeldFacts& facts) {
  const ProgramFacts& program = facts.program;
  return Object({{"format", JsonString(program.format)},
                 {"machine", JsonString(program.machine)},
                 {"subsystem", JsonString(program.subsystem)}});
}

std::string ImportsJson(const HeldFacts& facts) { return Strings(facts.imports); }

std::string ResourcesJson(const HeldFacts& facts) {
  const ResourceFacts& resources = facts.resources;
  return Object({{"icon_groups", Strings(resources.icon_groups)},
                 {"manifest", Bool(resources.manifest)},
                 {"version_resource", Bool(resources.version_resource)}});
}

std::string BlocksJson(const HeldFacts& facts) {
  std::vector<std::string> blocks;
  for (const BlockFact& block : facts.blocks) {
    blocks.push_back(Object({{"name", JsonString(block.name)},
                             {"length", std::to_string(block.length)},
                             {"sha256", JsonString(block.sha256)}}));
  }
  return Array(blocks);
}

std::string SignatureJson(const SignatureFacts& signature) {
  const auto text = [](const std::string& value) { return value.empty() ? std::string("null") : JsonString(value); };
  return Object({{"signed", Bool(signature.is_signed)},
                 {"digest", text(signature.digest_algorithm)},
                 {"signer", text(signature.signer_subject)}});
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    const char c = bytes[at];
    const std::size_t length = Utf8Length(bytes, at);
    char escape[8];
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\\\x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(c)));
      out += escape;
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += {'\\', c};
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) {  // DEL too: a terminal acts on it
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      out.append(bytes.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

std::string CheckJson(const std::string& path, const LauncherCheck& check, const PackerBuild& packer) {
  // A refused file has no facts: each of their keys is null.
  const auto facts = [&](std::string (*json)(const HeldFacts&)) {
    return check.facts ? json(*check.facts) : std::string("null");
  };
  std::vector<std::string> faults;
  for (const Fault& fault : check.faults) {
    faults.push_back(Object({{"file", JsonString(path)}, {"fact", JsonString(fault.text)}}));
  }
  const std::string commit = packer.commit.empty() ? "null" : JsonString(packer.commit);
  return Object({{"file", JsonString(path)},
                 {"packer", Object({{"version", JsonString(packer.version)}, {"commit", commit}})},
                 {"every_fact_holds", Bool(check.faults.empty())},
                 {"program", facts(ProgramJson)},
                 {"imports", facts(ImportsJson)},
                 {"resources", facts(ResourcesJson)},
                 {"blocks", facts(BlocksJson)},
                 {"signature", check.signature ? SignatureJson(*check.signature) : std::string("null")},
                 // The lesson's signature is read only when every fact holds.
                 {"lesson_signature", check.facts ? SignatureJson(check.lesson_signature) : std::string("null")},
                 {"faults", Array(faults)}},
                true) +
         "\n";
}
