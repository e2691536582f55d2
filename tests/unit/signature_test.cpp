// The packer's word on signatures: the DER reader and SHA-1 on bytes made
// here, and --check on launchers signed with a throwaway certificate
// (tests/pack/signed_launchers.sh: openssl and osslsigncode, as a site signs)
// and then changed the ways a signed file goes wrong.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "pack/der_reader.h"
#include "pack/sha1.h"
#include "pack/check_text.h"
#include "pack/signature_facts.h"
#include "pack_fixtures.h"

namespace {

// --- the DER reader ---

struct DerCase {
  const char* what;
  Bytes bytes;
  std::optional<std::pair<std::uint8_t, std::size_t>> element;  // its tag and length, or none
};

Bytes WithContents(Bytes head, std::size_t length) { return Joined(head, Bytes(length, 0xAA)); }

const DerCase kDerCases[] = {
    {"short length", {0x04, 0x02, 0xAA, 0xBB, 0x05, 0x00}, {{0x04, 2}}},
    {"long length", WithContents({0x04, 0x81, 0x80}, 0x80), {{0x04, 0x80}}},
    {"four length bytes", WithContents({0x04, 0x84, 0x00, 0x01, 0x00, 0x00}, 0x10000), std::nullopt},
    {"two length bytes", WithContents({0x30, 0x82, 0x01, 0x00}, 0x100), {{0x30, 0x100}}},
    {"empty", {}, std::nullopt},
    {"a tag and no length", {0x04}, std::nullopt},
    {"indefinite length", {0x30, 0x80, 0x00, 0x00}, std::nullopt},
    {"long form for a short length", {0x04, 0x81, 0x01, 0xAA}, std::nullopt},
    {"five length bytes", WithContents({0x04, 0x85, 0x00, 0x00, 0x00, 0x00, 0x01}, 1), std::nullopt},
    {"length bytes cut", {0x04, 0x82, 0x01}, std::nullopt},
    {"contents cut", {0x04, 0x03, 0xAA, 0xBB}, std::nullopt},
    {"length near 4 GiB", {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}, std::nullopt},
    {"high tag number", {0x1F, 0x01, 0x00}, std::nullopt},
};

void PrintTo(const DerCase& c, std::ostream* os) { *os << c.what; }

class DerElements : public testing::TestWithParam<DerCase> {};

// An element that is not whole is not read at all: the reader stays where it was.
TEST_P(DerElements, AreReadWholeOrNotAtAll) {
  const DerCase& c = GetParam();
  DerReader reader(c.bytes);
  const auto element = reader.Next();
  ASSERT_EQ(element.has_value(), c.element.has_value());
  if (!element) {
    EXPECT_EQ(reader.Rest().size(), c.bytes.size());
    return;
  }
  EXPECT_EQ(element->tag, c.element->first);
  EXPECT_EQ(element->contents.size(), c.element->second);
  EXPECT_EQ(element->contents.data() + element->contents.size(), reader.Rest().data());
}

INSTANTIATE_TEST_SUITE_P(Der, DerElements, testing::ValuesIn(kDerCases), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST(DerReader, NextWithATagReadsNothingWhenTheTagDiffers) {
  const Bytes bytes = {0x02, 0x01, 0x05};
  DerReader reader(bytes);
  EXPECT_FALSE(reader.Next(kDerSequence));
  ASSERT_TRUE(reader.Next(kDerInteger));
  EXPECT_TRUE(reader.AtEnd());
}

// --- SHA-1 ---

std::string HexOf(std::span<const std::uint8_t> bytes) {
  std::string hex;
  for (std::uint8_t b : bytes) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 0xF];
  return hex;
}

TEST(Sha1, KnownDigestsWhateverPiecesTheBytesComeIn) {
  const std::pair<Bytes, const char*> cases[] = {
      {Text(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {Text("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),  // 56 bytes: the length spills
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {Bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& [bytes, digest] : cases) {
    Sha1 whole, pieces;
    whole.Add(bytes);
    for (std::size_t at = 0; at < bytes.size(); at += 37) {
      pieces.Add(std::span(bytes).subspan(at, std::min<std::size_t>(37, bytes.size() - at)));
    }
    EXPECT_EQ(HexOf(whole.Finish()), digest) << bytes.size() << " bytes";
    EXPECT_EQ(HexOf(pieces.Finish()), digest) << bytes.size() << " bytes in pieces";
  }
}

// --- signed launchers ---

// Signed once for every test here by the test fixture sign_test_launchers
// (tests/pack/signed_launchers.sh): signing makes a key, a second or two.
class SignedLaunchers : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(dir / "signed.exe")) << "no signed launchers in " << dir; }

  const fs::path dir = SIGNED_LAUNCHERS_DIR;
};

struct CheckRun {
  int status;
  std::string output;  // stdout and stderr
};

CheckRun CheckCommand(const fs::path& launcher) {
  const std::string command = std::string(LAUNCHER_PACK) + " --check '" + launcher.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct SignedCase {
  const char* file;  // made by signed_launchers.sh
  int status;
  const char* text;  // in the output; after "FILE: " on the one line a fault gets
};

const SignedCase kSignedCases[] = {
    {"launcher.exe", 0, "\n  signature: none, the launcher is not signed\n"},
    {"signed.exe", 0,
     "\n  signature: Authenticode, its SHA-256 digest is the file's own; signer CN=Launcher test signer\n"
     "  signature: not checked here, the signer's key and the chain of trust: osslsigncode verify -in LAUNCHER.exe"
     " (signtool verify /pa LAUNCHER.exe on Windows)\n"},
    {"signed-sha1.exe", 0, "\n  signature: Authenticode, its SHA-1 digest is the file's own; signer CN=Launcher test signer\n"},
    {"changed-byte.exe", 1, "signed, but changed after signing"},
    {"cut.exe", 1, "runs past the end of the"},
    {"appended.exe", 1, "8 bytes follow the certificate table, which must end the file"},
    {"past-end.exe", 1, "lies past the end of the"},
};

void PrintTo(const SignedCase& c, std::ostream* os) { *os << c.file; }

class SignedLauncherCheck : public SignedLaunchers, public testing::WithParamInterface<SignedCase> {};

TEST_P(SignedLauncherCheck, SaysWhetherItIsSignedAndWhetherTheSignatureStillHolds) {
  const SignedCase& c = GetParam();
  const CheckRun run = CheckCommand(dir / c.file);
  EXPECT_EQ(run.status, c.status) << run.output;
  const std::string head = (dir / c.file).string() + ": ";
  if (c.status == 0) {
    EXPECT_EQ(run.output.rfind(head + "every fact holds\n", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
  } else {
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_EQ(run.output.rfind(head, 0), 0u) << run.output;
    EXPECT_NE(run.output.find(c.text), std::string::npos) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Signatures, SignedLauncherCheck, testing::ValuesIn(kSignedCases), [](const auto& info) {
  std::string name = info.param.file;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST_F(SignedLaunchers, TheCheckHoldsTheSignatureAsData) {
  const LauncherCheck signed_check = CheckLauncher(ReadBytes(dir / "signed.exe"));
  ASSERT_TRUE(signed_check.signature);
  EXPECT_TRUE(signed_check.signature->is_signed);
  EXPECT_EQ(signed_check.signature->digest_algorithm, "SHA-256");
  EXPECT_EQ(signed_check.signature->signer_subject, "CN=Launcher test signer");
  EXPECT_EQ(signed_check.signature_fault, std::nullopt);

  const LauncherCheck changed = CheckLauncher(ReadBytes(dir / "changed-byte.exe"));
  ASSERT_TRUE(changed.signature_fault);
  EXPECT_EQ(changed.faults, std::vector<Fault>{*changed.signature_fault});

  EXPECT_FALSE(CheckLauncher(kGoodLauncher).signature->is_signed);
}

// Windows' reputation checks judge the program that is started: the lesson.
TEST_F(SignedLaunchers, WhetherTheLessonIsSignedIsInformation) {
  const Bytes signed_lesson = ReadBytes(dir / "signed-lesson.exe");
  Packed packed;
  ASSERT_FALSE(PackLauncher(kStubI386, Blocks(signed_lesson, kNotice, kNotes), packed));
  const LauncherCheck check = CheckLauncher(JoinedPieces(packed));
  EXPECT_EQ(check.faults, std::vector<Fault>{});
  EXPECT_TRUE(check.lesson_signature.is_signed);
  EXPECT_EQ(check.lesson_signature.signer_subject, "CN=Launcher test signer");
  const std::vector<std::string> lines = FactLines(check);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "lesson: signed (information): Authenticode, its SHA-256 digest is its own; signer CN=Launcher "
                      "test signer"),
            lines.end());

  Bytes changed_lesson = signed_lesson;
  changed_lesson[kPage + 100] ^= 0xFF;
  ASSERT_FALSE(PackLauncher(kStubI386, Blocks(changed_lesson, kNotice, kNotes), packed));
  const LauncherCheck changed = CheckLauncher(JoinedPieces(packed));
  EXPECT_EQ(changed.faults, std::vector<Fault>{}) << "the lesson's signature is never the launcher's fault";
  ASSERT_TRUE(changed.lesson_signature_fault);
  EXPECT_NE(changed.lesson_signature_fault->text.find("signed, but changed after signing"), std::string::npos);

  const LauncherCheck unsigned_lesson = CheckLauncher(kGoodLauncher);
  EXPECT_FALSE(unsigned_lesson.lesson_signature.is_signed);
  const std::vector<std::string> unsigned_lines = FactLines(unsigned_lesson);
  EXPECT_NE(std::find(unsigned_lines.begin(), unsigned_lines.end(),
                      "lesson: not signed (information: Windows' reputation checks and Defender's rule on new "
                      "programs judge the lesson, the program the launcher starts)"),
            unsigned_lines.end());
}

}  // namespace
