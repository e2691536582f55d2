// Which path a program outside the launcher's file virtualization is given
// for a document the launcher has just written.
#include "host/virtual_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// 淺 is 0x9C 0x5C in GBK, its trail byte a backslash; held wide it is one
// character, which must not be taken for a backslash.
const std::wstring kNotice = L"C:\\Program Files\\zorvalin\\tougao.txt";
const std::wstring kLocal = L"C:\\Users\\li\\AppData\\Local";
const std::wstring kStoreTail = L"\\VirtualStore\\Program Files\\zorvalin\\tougao.txt";
const std::wstring kInStore = kLocal + kStoreTail;
const std::wstring kGbkLocal = L"C:\\用户\\陈淺";
// User names that code page 936 cannot spell: Korean, and an emoji (outside
// the basic plane, two UTF-16 units on Windows).
const std::wstring kKoreanLocal = L"C:\\Users\\김민준\\AppData\\Local";
const std::wstring kEmojiLocal = L"C:\\Users\\li\U0001F600\\AppData\\Local";
// Local application-data folders that make the VirtualStore path of kNotice
// exactly as long as still fits, and one character longer.
const std::wstring kLocalLongest = L"C:\\" + std::wstring(209, L'x');
const std::wstring kLocalTooLong = L"C:\\" + std::wstring(210, L'x');

struct VirtualizationCase {
  const char* what;
  bool virtualized;
  std::wstring local_app_data;
  std::wstring path;
  bool copy_present;
  std::wstring expected;
  std::wstring asked;  // the path whose file was looked for; empty when none was
};

void PrintTo(const VirtualizationCase& c, std::ostream* os) { *os << c.what; }

// The file check the choice is given: it notes what it was asked and answers
// as the case says.
std::vector<std::wstring> files_asked;
bool copy_present = false;
bool FakeIsFile(const wchar_t* path) {
  files_asked.push_back(path);
  return copy_present;
}

class VirtualizationPath : public testing::TestWithParam<VirtualizationCase> {};

TEST_P(VirtualizationPath, IsTheVirtualStoreCopyOnlyWhenVirtualizedAndThere) {
  const VirtualizationCase& c = GetParam();
  files_asked.clear();
  copy_present = c.copy_present;
  wchar_t store[kMaxPath];
  EXPECT_EQ(std::wstring(PathAsOtherProgramsSeeIt(c.path.c_str(), c.virtualized, c.local_app_data.c_str(), FakeIsFile,
                                                  store)),
            c.expected);
  EXPECT_EQ(files_asked, c.asked.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.asked});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualizationPath,
    testing::Values(
        VirtualizationCase{"NotVirtualized", false, kLocal, kNotice, true, kNotice, L""},
        VirtualizationCase{"VirtualizedWithCopy", true, kLocal, kNotice, true, kInStore, kInStore},
        VirtualizationCase{"VirtualizedWithoutCopy", true, kLocal, kNotice, false, kNotice, kInStore},
        VirtualizationCase{"VirtualizedLocalFolderWithTrailingBackslash", true, kLocal + L"\\", kNotice, true,
                           kInStore, kInStore},
        VirtualizationCase{"VirtualizedLocalFolderEndsInGbkUserName", true, kGbkLocal, kNotice, true,
                           kGbkLocal + kStoreTail, kGbkLocal + kStoreTail},
        VirtualizationCase{"VirtualizedLocalFolderEndsInGbkNameThenBackslash", true, kGbkLocal + L"\\", kNotice,
                           true, kGbkLocal + kStoreTail, kGbkLocal + kStoreTail},
        VirtualizationCase{"VirtualizedLocalFolderOfAKoreanUserName", true, kKoreanLocal, kNotice, true,
                           kKoreanLocal + kStoreTail, kKoreanLocal + kStoreTail},
        VirtualizationCase{"VirtualizedLocalFolderOfAnEmojiUserName", true, kEmojiLocal, kNotice, true,
                           kEmojiLocal + kStoreTail, kEmojiLocal + kStoreTail},
        VirtualizationCase{"VirtualizedUncPathHasNoDrive", true, kLocal, L"\\\\server\\share\\tougao.txt", true,
                           L"\\\\server\\share\\tougao.txt", L""},
        VirtualizationCase{"VirtualizedRelativePathHasNoDrive", true, kLocal, L"tougao.txt", true, L"tougao.txt", L""},
        VirtualizationCase{"VirtualizedDriveRelativePath", true, kLocal, L"C:tougao.txt", true, L"C:tougao.txt", L""},
        VirtualizationCase{"VirtualizedNoLocalFolder", true, L"", kNotice, true, kNotice, L""},
        VirtualizationCase{"VirtualizedLongestThatFits", true, kLocalLongest, kNotice, true,
                           kLocalLongest + kStoreTail, kLocalLongest + kStoreTail},
        VirtualizationCase{"VirtualizedTooLongForMaxPath", true, kLocalTooLong, kNotice, true, kNotice, L""}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
