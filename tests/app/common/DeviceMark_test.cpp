/*
 * Checks how a hardware address is picked from a list of interfaces and how it is written out.
 * Fixed lists test the choice, while the machine's own mark is checked only for its form, as its
 * value differs between machines.
 */
#include <gtest/gtest.h>

#include "QuoralSDK/Additions/UIDevice+IdentifierAddition.h"
#include "common/Utils.h"

using namespace UIDeviceIdentifierAddition;

namespace {

TEST(DeviceMarkTest, ChoosesTheNamedInterfaceElseTheFirstWithAnAddress) {
  const std::vector<std::uint8_t> a{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}, b{0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
  const std::vector<NetworkInterface> interfaces = {
      {"lo", {0, 0, 0, 0, 0, 0}, true}, {"tun0", {}, false}, {"eth0", a, false}, {"wlan0", b, false}};
  EXPECT_EQ(macaddressFrom(interfaces, "wlan0").value_or(""), "DE:AD:BE:EF:00:01");
  EXPECT_EQ(macaddressFrom(interfaces, "en0").value_or(""), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(macaddressFrom(interfaces, "tun0").value_or(""), "0A:1B:2C:3D:4E:5F");
  // The flagged entry is passed over although it has address bytes, and the other has none.
  EXPECT_FALSE(macaddressFrom({{"lo", {1, 2, 3, 4, 5, 6}, true}, {"tun0", {}, false}}, "en0").has_value());
}

TEST(DeviceMarkTest, TheMarkOfThisMachineIsWellFormedOrEmpty) {
  auto mark = Utils::getIphoneUDID();
  if (mark.empty()) GTEST_SKIP() << "no interface with a hardware address here";
  ASSERT_EQ(mark.size(), 17u);
  for (std::size_t i = 0; i < mark.size(); ++i) {
    // Six pairs and five colons make 17 characters, with colons at 2, 5, 8, 11 and 14.
    if (i % 3 == 2) {
      EXPECT_EQ(mark[i], ':');
    } else {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(mark[i])) || (mark[i] >= 'A' && mark[i] <= 'F'));
    }
  }
}

}  // namespace
