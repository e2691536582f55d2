#pragma once
// SHA-256 (FIPS 180-4), for the facts --check prints: small, portable, and no
// library beyond the C++ one on any target.

#include <cstdint>
#include <span>
#include <string>

// The digest as 64 lowercase hex digits, as sha256sum prints it.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);
