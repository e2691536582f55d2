#pragma once
// The stub's mark, both sides of its contract: every launcher stub carries the
// mark, and the packer packs only a file that holds it. Only a stub holds it
// whole: the packer keeps the two halves apart, or it would pass for a stub.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::string_view kStubMarkHead = "zorvalin launcher stub: ";
inline constexpr std::string_view kStubMarkTail = "its blocks go in the last section, .lesson";

// The stub's side: the mark whole, NUL-terminated, joined at compile time for
// the one definition the stub makes of it.
constexpr std::array<char, kStubMarkHead.size() + kStubMarkTail.size() + 1> JoinedStubMark() {
  std::array<char, kStubMarkHead.size() + kStubMarkTail.size() + 1> mark{};
  std::size_t at = 0;
  for (const char c : kStubMarkHead) mark[at++] = c;
  for (const char c : kStubMarkTail) mark[at++] = c;
  return mark;
}

// The packer's side: whether `bytes` hold the mark anywhere.
bool HoldsStubMark(std::span<const std::uint8_t> bytes);
