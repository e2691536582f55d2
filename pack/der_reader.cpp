#include "pack/der_reader.h"

namespace {

constexpr std::uint8_t kHighTagNumber = 0x1F;
constexpr std::uint8_t kLongLength = 0x80;
constexpr std::size_t kLongestLengthBytes = 4;

}  // namespace

std::optional<DerElement> DerReader::Next() {
  if (rest_.size() < 2 || (rest_[0] & kHighTagNumber) == kHighTagNumber) return std::nullopt;
  const std::uint8_t first = rest_[1];
  std::size_t length = first;
  std::size_t header = 2;
  if (first & kLongLength) {
    const std::size_t count = first & ~kLongLength;
    // 0x80 is BER's indefinite length; DER has none, nor a leading zero byte.
    if (count == 0 || count > kLongestLengthBytes || rest_.size() - 2 < count || rest_[2] == 0) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < count; ++i) length = length << 8 | rest_[2 + i];
    if (length < kLongLength) return std::nullopt;  // the short form would do
    header += count;
  }
  if (rest_.size() - header < length) return std::nullopt;
  const DerElement element{rest_[0], rest_.subspan(header, length)};
  rest_ = rest_.subspan(header + length);
  return element;
}

std::optional<DerElement> DerReader::Next(std::uint8_t tag) {
  if (rest_.empty() || rest_[0] != tag) return std::nullopt;
  return Next();
}
