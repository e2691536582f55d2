#pragma once
// What the packer finds wrong with a file: one line, which the command prints
// after the file's name. Every rule, check and file operation of the packer
// answers with an optional one (the checker with every one it finds).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Fault {
  std::string text;

  bool operator==(const Fault&) const = default;
};

// "0x1A2B": how a fault's line writes offsets, addresses and fields.
std::string Hex(std::uint64_t value);

// Bytes read from a file, fit for a fault's line or a fact: control bytes,
// the backslash and every byte past ASCII as \xNN, so that no name a file
// holds can move the cursor or paint over the lines around it.
std::string Escaped(std::string_view bytes);

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are
// none: no overlong form, no surrogate, nothing past U+10FFFF (the table of
// well-formed sequences in the Unicode standard, chapter 3).
std::size_t Utf8Length(std::string_view bytes, std::size_t at);
