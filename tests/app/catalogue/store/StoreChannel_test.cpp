// The store channel's container and top menu, driven as the root screen and
// the user drive them, against the demo service.

#include <gtest/gtest.h>

#include "StoreTestSupport.h"

namespace {

class StoreChannelTest : public StoreTest {};

TEST_F(StoreChannelTest, Smoke) {
  launch();
  auto s = store();
  EXPECT_EQ(s->curViewPos(), 0);
  EXPECT_EQ(s->fristColumn()->cateId(), "11");
  EXPECT_EQ(s->fristColumn()->rowCount(), 5);
  for (auto& r : menRequests()) std::cout << r << "\n";
}

}  // namespace
