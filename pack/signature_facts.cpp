#include "pack/signature_facts.h"

#include <algorithm>
#include <vector>

#include "format/pe_headers.h"
#include "pack/der_reader.h"
#include "pack/sha1.h"
#include "pack/sha256.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// Object identifiers as DER holds them.
constexpr std::uint8_t kSignedDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};  // 1.2.840.113549.1.7.2
constexpr std::uint8_t kSpcIndirectDataOid[] = {0x2B, 0x06, 0x01, 0x04, 0x01,
                                                0x82, 0x37, 0x02, 0x01, 0x04};  // 1.3.6.1.4.1.311.2.1.4
constexpr std::uint8_t kSha1Oid[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};  // 1.3.14.3.2.26
constexpr std::uint8_t kSha256Oid[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};  // 2.16.840.1.101.3.4.2.1
constexpr std::uint8_t kEmailOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01};  // 1.2.840.113549.1.9.1
constexpr std::uint8_t kNameAttributeArc[] = {0x55, 0x04};  // 2.5.4: X.520's attribute types

// WIN_CERTIFICATE: dwLength, wRevision, wCertificateType, then the certificate.
constexpr std::size_t kCertificateHeaderSize = 8;
constexpr std::uint16_t kCertificateRevision2 = 0x0200;
constexpr std::uint16_t kCertificatePkcsSignedData = 0x0002;
constexpr std::size_t kCertificateAlignment = 8;

constexpr std::size_t kLongestSubject = 400;  // a subject beyond it is cut, with "..."
constexpr std::size_t kLongestOid = 32;       // longer ones are printed as such, not decoded

constexpr std::uint8_t kBmpString = 0x1E;

bool Equal(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

Fault Unreadable(const std::string& what) { return {"the signature cannot be read: " + what}; }

std::string DottedOid(Bytes oid) {
  if (oid.empty() || oid.size() > kLongestOid) return "an OID of " + std::to_string(oid.size()) + " bytes";
  std::string text;
  std::uint64_t arc = 0;
  for (std::uint8_t byte : oid) {
    arc = arc << 7 | (byte & 0x7F);
    if (byte & 0x80) continue;
    if (text.empty()) {  // the first two arcs share the first number
      const std::uint64_t top = std::min<std::uint64_t>(arc / 40, 2);
      text = std::to_string(top);
      arc -= 40 * top;
    }
    text += '.';
    text += std::to_string(arc);
    arc = 0;
  }
  return text;
}

// How many bytes the well-formed, printable UTF-8 character at `at` takes
// (never a C1 control, U+0080 to U+009F), or 0.
std::size_t PrintableUtf8Length(Bytes text, std::size_t at) {
  const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
  const std::size_t length = Utf8Length(bytes, at);
  const bool c1_control = length == 2 && text[at] == 0xC2 && text[at + 1] < 0xA0;
  return length > 1 && !c1_control ? length : 0;
}

// Printable ASCII and UTF-8 as they are, any other byte (and the backslash)
// as \xNN, up to kLongestSubject bytes of `out`: a name from a file can hold
// anything, terminal controls too.
void AppendPrintable(Bytes text, std::string& out) {
  for (std::size_t at = 0; at < text.size() && out.size() < kLongestSubject;) {
    const std::uint8_t byte = text[at];
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += static_cast<char>(byte);
      ++at;
    } else if (const std::size_t length = PrintableUtf8Length(text, at)) {
      out.append(text.begin() + at, text.begin() + at + length);
      at += length;
    } else {
      static const char kDigits[] = "0123456789ABCDEF";
      out += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
      ++at;
    }
  }
}

// A BMPString (UTF-16, big-endian) as UTF-8; surrogates come out as bytes
// AppendPrintable escapes.
std::vector<std::uint8_t> Utf8OfBmp(Bytes bmp) {
  std::vector<std::uint8_t> utf8;
  for (std::size_t at = 0; at + 1 < bmp.size() && utf8.size() < kLongestSubject; at += 2) {
    const std::uint32_t unit = bmp[at] << 8 | bmp[at + 1];
    if (unit < 0x80) {
      utf8.push_back(static_cast<std::uint8_t>(unit));
    } else if (unit < 0x800) {
      utf8.insert(utf8.end(), {static_cast<std::uint8_t>(0xC0 | unit >> 6), static_cast<std::uint8_t>(0x80 | (unit & 0x3F))});
    } else {
      utf8.insert(utf8.end(), {static_cast<std::uint8_t>(0xE0 | unit >> 12), static_cast<std::uint8_t>(0x80 | (unit >> 6 & 0x3F)),
                               static_cast<std::uint8_t>(0x80 | (unit & 0x3F))});
    }
  }
  return utf8;
}

std::string AttributeLabel(Bytes type) {
  static const std::pair<std::uint8_t, const char*> kLabels[] = {
      {3, "CN"}, {5, "serialNumber"}, {6, "C"}, {7, "L"}, {8, "ST"}, {10, "O"}, {11, "OU"}};
  if (type.size() == 3 && Equal(type.first(2), kNameAttributeArc)) {
    for (const auto& [arc, label] : kLabels) {
      if (type[2] == arc) return label;
    }
  }
  if (Equal(type, kEmailOid)) return "E";
  return DottedOid(type);
}

// "CN=..., O=...", in the certificate's order.
std::optional<std::string> NameText(Bytes name) {
  std::string text;
  DerReader names(name);
  while (!names.AtEnd() && text.size() < kLongestSubject) {
    const auto relative = names.Next(kDerSet);
    if (!relative) return std::nullopt;
    DerReader attributes(relative->contents);
    while (!attributes.AtEnd() && text.size() < kLongestSubject) {
      const auto attribute = attributes.Next(kDerSequence);
      if (!attribute) return std::nullopt;
      DerReader fields(attribute->contents);
      const auto type = fields.Next(kDerOid);
      const auto value = fields.Next();
      if (!type || !value) return std::nullopt;
      text += (text.empty() ? "" : ", ") + AttributeLabel(type->contents) + "=";
      if (value->tag == kBmpString) {
        AppendPrintable(Utf8OfBmp(value->contents), text);
      } else {
        AppendPrintable(value->contents, text);
      }
    }
  }
  if (text.size() >= kLongestSubject) text = text.substr(0, kLongestSubject) + "...";
  return text;
}

// The algorithm and digest in the SpcIndirectDataContent, what Authenticode signs.
std::optional<Fault> IndirectDataFault(Bytes content_info, SignedDigest& signed_digest) {
  DerReader content(content_info);
  const auto type = content.Next(kDerOid);
  if (!type || !Equal(type->contents, kSpcIndirectDataOid)) {
    return Fault{"the signed content is not Authenticode's SpcIndirectDataContent"};
  }
  const auto explicit_content = content.Next(kDerContext0);
  if (!explicit_content) return Unreadable("its SpcIndirectDataContent is missing");
  DerReader wrapper(explicit_content->contents);
  const auto indirect = wrapper.Next(kDerSequence);
  if (!indirect) return Unreadable("its SpcIndirectDataContent is not a sequence");
  DerReader indirect_fields(indirect->contents);
  const auto data = indirect_fields.Next(kDerSequence);
  const auto digest_info = indirect_fields.Next(kDerSequence);
  if (!data || !digest_info) return Unreadable("its SpcIndirectDataContent holds no digest");
  DerReader digest_fields(digest_info->contents);
  const auto algorithm = digest_fields.Next(kDerSequence);
  const auto digest = digest_fields.Next(kDerOctetString);
  if (!algorithm || !digest) return Unreadable("the digest in its SpcIndirectDataContent");
  DerReader algorithm_fields(algorithm->contents);
  const auto oid = algorithm_fields.Next(kDerOid);
  if (!oid) return Unreadable("the digest's algorithm");
  if (Equal(oid->contents, kSha256Oid)) {
    signed_digest.algorithm = "SHA-256";
  } else if (Equal(oid->contents, kSha1Oid)) {
    signed_digest.algorithm = "SHA-1";
  } else {
    return Fault{"its digest algorithm " + DottedOid(oid->contents) + " is neither SHA-256 nor SHA-1, which --check computes"};
  }
  signed_digest.digest = digest->contents;
  return std::nullopt;
}

// The subject of the certificate with the signer's issuer and serial number.
std::optional<Fault> SignerSubjectFault(Bytes certificates, Bytes issuer, Bytes serial, std::string& subject) {
  DerReader list(certificates);
  while (!list.AtEnd()) {
    const auto certificate = list.Next();
    if (!certificate) return Unreadable("its certificates");
    if (certificate->tag != kDerSequence) continue;  // not an X.509 certificate
    DerReader outer(certificate->contents);
    const auto to_be_signed = outer.Next(kDerSequence);
    if (!to_be_signed) return Unreadable("a certificate");
    DerReader fields(to_be_signed->contents);
    fields.Next(kDerContext0);  // the version, when not 1
    const auto certificate_serial = fields.Next(kDerInteger);
    const auto algorithm = fields.Next(kDerSequence);
    const auto certificate_issuer = fields.Next(kDerSequence);
    const auto validity = fields.Next(kDerSequence);
    const auto certificate_subject = fields.Next(kDerSequence);
    if (!certificate_serial || !algorithm || !certificate_issuer || !validity || !certificate_subject) {
      return Unreadable("a certificate's fields");
    }
    if (!Equal(certificate_serial->contents, serial) || !Equal(certificate_issuer->contents, issuer)) continue;
    const auto text = NameText(certificate_subject->contents);
    if (!text) return Unreadable("the signer's subject");
    subject = *text;
    return std::nullopt;
  }
  return Fault{"the signer's certificate is not among the signature's certificates"};
}

// The end of what the digest must cover: the section table and every
// section's data; the certificate table may start no earlier.
std::uint64_t CoveredEnd(Bytes image, const PeHeaders& headers) {
  std::uint64_t end = headers.section_table + std::uint64_t{kSectionHeaderSize} * headers.section_count;
  for (std::size_t i = 0; i < headers.section_count; ++i) {
    const SectionHeader s = ReadSection(image, headers, i);
    if (s.raw_size != 0) end = std::max(end, std::uint64_t{s.raw_pointer} + s.raw_size);
  }
  return end;
}

// The Authenticode digest: every byte before the certificate table but the
// checksum field and the table's directory entry, which signing changes.
// Hashing the file straight through, rather than section by section, leaves
// no byte between sections out.
template <typename Hash>
std::vector<std::uint8_t> FileDigest(Bytes image, const PeHeaders& headers, std::size_t table) {
  const std::size_t checksum = headers.optional_offset + kCheckSumField;
  const std::size_t entry = headers.directory_offset + 8 * kCertificateDirectory;
  Hash hash;
  hash.Add(image.first(checksum));
  hash.Add(image.subspan(checksum + 4, entry - checksum - 4));
  hash.Add(image.subspan(entry + 8, table - entry - 8));
  const auto digest = hash.Finish();
  return {digest.begin(), digest.end()};
}

}  // namespace

std::optional<Fault> SignedDigestFault(Bytes certificate, SignedDigest& signed_digest) {
  DerReader table(certificate);
  const auto content_info = table.Next(kDerSequence);
  if (!content_info) return Unreadable("it is not a DER sequence that fits in the certificate table");
  const Bytes padding = table.Rest();
  if (padding.size() >= kCertificateAlignment ||
      std::any_of(padding.begin(), padding.end(), [](std::uint8_t b) { return b != 0; })) {
    return Fault{std::to_string(padding.size()) + " bytes follow the signature in the certificate table"};
  }
  DerReader info(content_info->contents);
  const auto type = info.Next(kDerOid);
  if (!type || !Equal(type->contents, kSignedDataOid)) return Fault{"the certificate is not PKCS#7 signed data"};
  const auto explicit_content = info.Next(kDerContext0);
  if (!explicit_content) return Unreadable("the signed data is missing");
  DerReader wrapper(explicit_content->contents);
  const auto signed_data = wrapper.Next(kDerSequence);
  if (!signed_data) return Unreadable("the signed data is not a sequence");
  DerReader fields(signed_data->contents);
  if (!fields.Next(kDerInteger) || !fields.Next(kDerSet)) return Unreadable("the signed data's version and algorithms");
  const auto encapsulated = fields.Next(kDerSequence);
  if (!encapsulated) return Unreadable("the signed data holds no content");
  if (auto fault = IndirectDataFault(encapsulated->contents, signed_digest)) return fault;
  const auto certificates = fields.Next(kDerContext0);
  fields.Next(kDerContext1);  // revocation lists: not read
  const auto signer_infos = fields.Next(kDerSet);
  if (!signer_infos) return Unreadable("the signed data names no signer");
  DerReader signers(signer_infos->contents);
  const auto signer_info = signers.Next(kDerSequence);
  if (!signer_info || !signers.AtEnd()) return Fault{"the signature has not the one signer Authenticode allows"};
  DerReader signer(signer_info->contents);
  const auto version = signer.Next(kDerInteger);
  const auto issuer_and_serial = signer.Next(kDerSequence);
  if (!version || !issuer_and_serial) return Unreadable("the signer is not named by issuer and serial number");
  DerReader names(issuer_and_serial->contents);
  const auto issuer = names.Next(kDerSequence);
  const auto serial = names.Next(kDerInteger);
  if (!issuer || !serial) return Unreadable("the signer's issuer and serial number");
  if (!certificates) return Fault{"the signature holds no certificate, so its signer is unknown"};
  return SignerSubjectFault(certificates->contents, issuer->contents, serial->contents, signed_digest.signer_subject);
}

std::optional<Fault> SignatureFault(Bytes image, SignatureFacts& facts) {
  const PeHeaders headers = ReadPeHeaders(image);
  if (headers.stage != PeReadStage::kWhole) return Fault{"its headers cannot be read, nor whether it is signed"};
  const DataDirectory table = ReadDataDirectory(image, headers, kCertificateDirectory);
  if (table.address == 0 && table.size == 0) return std::nullopt;
  facts.is_signed = true;
  const std::size_t size = image.size();
  const std::string where = Hex(table.address), file = "the " + std::to_string(size) + "-byte file";
  if (table.address >= size) return Fault{"the certificate table at " + where + " lies past the end of " + file};
  if (size - table.address < table.size) {
    return Fault{"the certificate table (" + std::to_string(table.size) + " bytes at " + where +
                 ") runs past the end of " + file + ": the signature is cut"};
  }
  if (size - table.address > table.size) {
    return Fault{std::to_string(size - table.address - table.size) +
                 " bytes follow the certificate table, which must end the file"};
  }
  if (table.address < CoveredEnd(image, headers)) {
    return Fault{"the certificate table at " + where + " overlaps the headers or a section, which its digest leaves out"};
  }
  const Bytes entry = image.subspan(table.address, table.size);
  if (entry.size() < kCertificateHeaderSize) {
    return Fault{"the certificate table holds " + std::to_string(entry.size()) + " bytes, too few for a certificate"};
  }
  const std::uint32_t length = ReadU32(entry, 0);
  const std::uint16_t revision = ReadU16(entry, 4), type = ReadU16(entry, 6);
  if (length < kCertificateHeaderSize || length > entry.size()) {
    return Fault{"the certificate's length " + std::to_string(length) + " does not fit its " +
                 std::to_string(entry.size()) + "-byte table"};
  }
  if (revision != kCertificateRevision2 || type != kCertificatePkcsSignedData) {
    return Fault{"the certificate is not an Authenticode signature (revision " + Hex(revision) + ", type " + Hex(type) + ")"};
  }
  SignedDigest signed_digest;
  if (auto fault = SignedDigestFault(entry.subspan(kCertificateHeaderSize), signed_digest)) return fault;
  facts.digest_algorithm = signed_digest.algorithm;
  facts.signer_subject = signed_digest.signer_subject;
  const std::vector<std::uint8_t> digest = signed_digest.algorithm == "SHA-1"
                                               ? FileDigest<Sha1>(image, headers, table.address)
                                               : FileDigest<Sha256>(image, headers, table.address);
  if (!Equal(digest, signed_digest.digest)) {
    return Fault{"signed, but changed after signing: its " + signed_digest.algorithm +
                 " digest is not the one its signature holds"};
  }
  return std::nullopt;
}

std::vector<std::string> SignatureLines(const SignatureFacts& launcher, const SignatureFacts& lesson,
                                        const std::optional<Fault>& lesson_fault) {
  std::vector<std::string> lines;
  if (launcher.is_signed) {
    lines.push_back("signature: Authenticode, its " + launcher.digest_algorithm + " digest is the file's own; signer " +
                    launcher.signer_subject);
    lines.push_back("signature: not checked here, the signer's key and the chain of trust: osslsigncode verify -in "
                    "LAUNCHER.exe (signtool verify /pa LAUNCHER.exe on Windows)");
  } else {
    lines.push_back("signature: none, the launcher is not signed");
  }
  if (!lesson.is_signed) {
    lines.push_back("lesson: not signed (information: Windows' reputation checks and Defender's rule on new programs "
                    "judge the lesson, the program the launcher starts)");
  } else if (lesson_fault) {
    lines.push_back("lesson: signed, but its signature does not hold (information): " + lesson_fault->text);
  } else {
    lines.push_back("lesson: signed (information): Authenticode, its " + lesson.digest_algorithm +
                    " digest is its own; signer " + lesson.signer_subject);
  }
  return lines;
}
