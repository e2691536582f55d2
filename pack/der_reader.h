#pragma once
// DER (ITU-T X.690), the encoding of signatures and certificates, read one
// element at a time. Each element's contents lie inside the bytes the reader
// was given, so no length can claim a byte that is not there, and reading
// never recurses: a caller walks into an element with a reader of its own.
// Only what DER allows and the signatures need: definite lengths in their
// shortest form, of at most four bytes, and tag numbers below 31.

#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::uint8_t kDerInteger = 0x02;
inline constexpr std::uint8_t kDerOctetString = 0x04;
inline constexpr std::uint8_t kDerOid = 0x06;
inline constexpr std::uint8_t kDerSequence = 0x30;
inline constexpr std::uint8_t kDerSet = 0x31;
// Context-specific and constructed: [0] and [1], explicit or holding a SET.
inline constexpr std::uint8_t kDerContext0 = 0xA0;
inline constexpr std::uint8_t kDerContext1 = 0xA1;

struct DerElement {
  std::uint8_t tag = 0;  // class, constructed bit and number, as one byte
  std::span<const std::uint8_t> contents;
};

class DerReader {
public:
  explicit DerReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  bool AtEnd() const { return rest_.empty(); }
  std::span<const std::uint8_t> Rest() const { return rest_; }

  // The next element, or nothing (and nothing read) when what is left does
  // not start with a whole one.
  std::optional<DerElement> Next();
  // The next element when it carries `tag`; otherwise nothing, and nothing read.
  std::optional<DerElement> Next(std::uint8_t tag);

private:
  std::span<const std::uint8_t> rest_;
};
