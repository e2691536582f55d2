#pragma once
// A PE file's Authenticode signature as --check reads it: the certificate
// table lies in the file, ends it and overlaps nothing it should cover; it
// holds one PKCS#7 signed data (RFC 5652) whose SpcIndirectDataContent names
// a SHA-256 or SHA-1 digest; and that digest is the file's own (every byte
// before the table but the checksum field and the table's directory entry).
// Not read here: whether the signer's key made the signature, and whether a
// trusted root vouches for the signer (osslsigncode verify, signtool verify /pa).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pack/fault.h"

struct SignatureFacts {
  bool is_signed = false;        // the file names a certificate table
  std::string digest_algorithm;  // "SHA-256" or "SHA-1", once read
  std::string signer_subject;    // "CN=..., O=...", once read; what is not printable as \xNN
};

// What is wrong with the signature of `image`, or nothing when it is unsigned
// or its signature holds; `facts` gets what could be read.
std::optional<Fault> SignatureFault(std::span<const std::uint8_t> image, SignatureFacts& facts);

// What the signature holds, read from the certificate's bytes after its
// WIN_CERTIFICATE header up to the end of the table.
struct SignedDigest {
  std::string algorithm;
  std::span<const std::uint8_t> digest;
  std::string signer_subject;
};
std::optional<Fault> SignedDigestFault(std::span<const std::uint8_t> certificate, SignedDigest& signed_digest);

// The lines --check prints: the launcher's signature, then, as information,
// the lesson's.
std::vector<std::string> SignatureLines(const SignatureFacts& launcher, const SignatureFacts& lesson,
                                        const std::optional<Fault>& lesson_fault);
