// Which path a program outside the launcher's file virtualization is given
// for a document the launcher has just written.
#include "host/virtual_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Sources are compiled to GBK: 淺 is 0x9C 0x5C, its trail byte a backslash.
static_assert(sizeof("淺") == 3 && "淺"[1] == '\\');

const std::string kNotice = "C:\\Program Files\\zorvalin\\tougao.txt";
const std::string kLocal = "C:\\Users\\li\\AppData\\Local";
const std::string kStoreTail = "\\VirtualStore\\Program Files\\zorvalin\\tougao.txt";
const std::string kInStore = kLocal + kStoreTail;
const std::string kGbkLocal = "C:\\用户\\陈淺";
// Local application-data folders that make the VirtualStore path of kNotice
// exactly as long as still fits, and one byte longer.
const std::string kLocalLongest = "C:\\" + std::string(209, 'x');
const std::string kLocalTooLong = "C:\\" + std::string(210, 'x');

struct VirtualizationCase {
  const char* what;
  bool virtualized;
  std::string local_app_data;
  std::string path;
  bool copy_present;
  std::string expected;
  std::string asked;  // the path whose file was looked for; empty when none was
};

void PrintTo(const VirtualizationCase& c, std::ostream* os) { *os << c.what; }

// The file check the choice is given: it notes what it was asked and answers
// as the case says.
std::vector<std::string> files_asked;
bool copy_present = false;
bool FakeIsFile(const char* path) {
  files_asked.push_back(path);
  return copy_present;
}

class VirtualizationPath : public testing::TestWithParam<VirtualizationCase> {};

TEST_P(VirtualizationPath, IsTheVirtualStoreCopyOnlyWhenVirtualizedAndThere) {
  const VirtualizationCase& c = GetParam();
  files_asked.clear();
  copy_present = c.copy_present;
  char store[kMaxPath];
  EXPECT_EQ(std::string(PathAsOtherProgramsSeeIt(c.path.c_str(), c.virtualized, c.local_app_data.c_str(), FakeIsFile,
                                                 store)),
            c.expected);
  EXPECT_EQ(files_asked, c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualizationPath,
    testing::Values(
        VirtualizationCase{"NotVirtualized", false, kLocal, kNotice, true, kNotice, ""},
        VirtualizationCase{"VirtualizedWithCopy", true, kLocal, kNotice, true, kInStore, kInStore},
        VirtualizationCase{"VirtualizedWithoutCopy", true, kLocal, kNotice, false, kNotice, kInStore},
        VirtualizationCase{"VirtualizedLocalFolderWithTrailingBackslash", true, kLocal + "\\", kNotice, true,
                           kInStore, kInStore},
        VirtualizationCase{"VirtualizedLocalFolderEndsInGbkUserName", true, kGbkLocal, kNotice, true,
                           kGbkLocal + kStoreTail, kGbkLocal + kStoreTail},
        VirtualizationCase{"VirtualizedLocalFolderEndsInGbkNameThenBackslash", true, kGbkLocal + "\\", kNotice,
                           true, kGbkLocal + kStoreTail, kGbkLocal + kStoreTail},
        VirtualizationCase{"VirtualizedUncPathHasNoDrive", true, kLocal, "\\\\server\\share\\tougao.txt", true,
                           "\\\\server\\share\\tougao.txt", ""},
        VirtualizationCase{"VirtualizedRelativePathHasNoDrive", true, kLocal, "tougao.txt", true, "tougao.txt", ""},
        VirtualizationCase{"VirtualizedDriveRelativePath", true, kLocal, "C:tougao.txt", true, "C:tougao.txt", ""},
        VirtualizationCase{"VirtualizedNoLocalFolder", true, "", kNotice, true, kNotice, ""},
        VirtualizationCase{"VirtualizedLongestThatFits", true, kLocalLongest, kNotice, true,
                           kLocalLongest + kStoreTail, kLocalLongest + kStoreTail},
        VirtualizationCase{"VirtualizedTooLongForMaxPath", true, kLocalTooLong, kNotice, true, kNotice, ""}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
