#include "pack/text_rules.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint8_t kGbkPairs[] = {
#include "gbk_pairs.inc"
};

bool IsGbkPair(std::uint8_t lead, std::uint8_t trail) {
  if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE) return false;
  const std::size_t bit = (lead - 0x81) * (0xFF - 0x40) + (trail - 0x40);
  return kGbkPairs[bit / 8] >> bit % 8 & 1;
}

bool StartsWith(std::span<const std::uint8_t> text, std::initializer_list<std::uint8_t> prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    out += out.empty() ? "" : " ";
    out += two;
  }
  return out;
}

// The offset of the first byte that starts no GBK character, or the size.
std::size_t FirstNonGbk(std::span<const std::uint8_t> text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] < 0x80) {
      ++i;
    } else if (i + 1 < text.size() && IsGbkPair(text[i], text[i + 1])) {
      i += 2;
    } else {
      return i;
    }
  }
  return i;
}

}  // namespace

std::optional<Fault> DocumentFault(std::span<const std::uint8_t> text) {
  if (text.empty()) return Fault{"is empty"};
  if (StartsWith(text, {0xEF, 0xBB, 0xBF})) {
    return Fault{"starts with a UTF-8 byte-order mark (the text must be GBK without BOM)"};
  }
  if (StartsWith(text, {0xFF, 0xFE}) || StartsWith(text, {0xFE, 0xFF})) {
    return Fault{"starts with a UTF-16 byte-order mark (the text must be GBK without BOM)"};
  }
  if (const auto nul = std::find(text.begin(), text.end(), 0); nul != text.end()) {
    return Fault{"has a NUL byte at byte offset " + std::to_string(nul - text.begin())};
  }
  if (const std::size_t bad = FirstNonGbk(text); bad < text.size()) {
    return Fault{"not valid GBK at byte offset " + std::to_string(bad) + " (bytes " +
                 HexBytes(text.subspan(bad, std::min<std::size_t>(2, text.size() - bad))) + ")"};
  }
  // GBK trail bytes are never CR or LF, so a byte scan finds every line end.
  std::size_t line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 == text.size() || text[i + 1] != '\n') {
        return Fault{"line " + std::to_string(line) + " ends in a bare CR (every line must end in CR LF)"};
      }
      ++line;
      ++i;
    } else if (text[i] == '\n') {
      return Fault{"line " + std::to_string(line) + " ends in a bare LF (every line must end in CR LF)"};
    }
  }
  if (!StartsWith(text.last(1), {'\n'})) {
    return Fault{"the last line (line " + std::to_string(line) + ") does not end in CR LF"};
  }
  return std::nullopt;
}
