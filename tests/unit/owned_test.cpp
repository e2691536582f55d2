// Owned: which value is no handle, what is released when, and what Close reports.
#include "base/owned.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The handles released, in order; a release of handle 13 fails.
std::vector<int> g_released;
bool RecordRelease(int handle) {
  g_released.push_back(handle);
  return handle != 13;
}

constexpr int MinusOne() { return -1; }
using ZeroIsNone = Owned<int, RecordRelease>;
using MinusOneIsNone = Owned<int, RecordRelease, MinusOne>;

class OwnedTest : public testing::Test {
protected:
  void SetUp() override { g_released.clear(); }
};

TEST_F(OwnedTest, EachOwnerKnowsItsOwnEmptyValue) {
  EXPECT_FALSE(ZeroIsNone());
  EXPECT_FALSE(ZeroIsNone(0));
  EXPECT_TRUE(ZeroIsNone(-1));
  EXPECT_FALSE(MinusOneIsNone());
  EXPECT_EQ(MinusOneIsNone().get(), -1);
  EXPECT_FALSE(MinusOneIsNone(-1));
  EXPECT_TRUE(MinusOneIsNone(0)) << "0 is a handle where -1 means none";
  // Only the handles that were held are released.
  EXPECT_EQ(g_released, (std::vector<int>{-1, 0}));
}

TEST_F(OwnedTest, ResetAndMoveReleaseOnlyTheOldHandle) {
  {
    MinusOneIsNone a(4);
    a.reset(5);
    EXPECT_EQ(g_released, std::vector<int>{4});
    MinusOneIsNone b(std::move(a));
    EXPECT_EQ(a.get(), -1);
    EXPECT_EQ(b.get(), 5);
    MinusOneIsNone c(6);
    c = std::move(b);
    EXPECT_EQ(g_released, (std::vector<int>{4, 6}));
    EXPECT_EQ(b.get(), -1);
  }
  EXPECT_EQ(g_released, (std::vector<int>{4, 6, 5}));
}

struct CloseCase {
  const char* what;
  int handle;
  bool reported;
  std::vector<int> released;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.what; }

class OwnedClose : public testing::TestWithParam<CloseCase> {
protected:
  void SetUp() override { g_released.clear(); }
};

TEST_P(OwnedClose, ReportsTheReleaseAndLeavesTheOwnerEmpty) {
  const CloseCase& c = GetParam();
  {
    MinusOneIsNone owner(c.handle);
    EXPECT_EQ(owner.Close(), c.reported);
    EXPECT_FALSE(owner);
    EXPECT_EQ(g_released, c.released);
  }
  EXPECT_EQ(g_released, c.released) << "released again when the owner went";
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnedClose,
                         testing::Values(CloseCase{"Released", 7, true, {7}},
                                         CloseCase{"ReleaseFails", 13, false, {13}},
                                         CloseCase{"ZeroIsAHandleHere", 0, true, {0}},
                                         CloseCase{"EmptyHasNothingToFail", -1, true, {}}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
