#pragma once
// What the packer finds wrong with a file: one line, which the command prints
// after the file's name. Every rule, check and file operation of the packer
// answers with an optional one (the checker with every one it finds).

#include <cstdint>
#include <string>

struct Fault {
  std::string text;

  bool operator==(const Fault&) const = default;
};

// "0x1A2B": how a fault's line writes offsets, addresses and fields.
std::string Hex(std::uint64_t value);
