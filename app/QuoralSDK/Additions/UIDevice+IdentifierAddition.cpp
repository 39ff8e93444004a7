/*
 * Derives the device identifier from a network interface's hardware address. The system's
 * interfaces are gathered into a plain list, one is picked by preferred name or else by order, and
 * its six bytes become text. Both identifier functions return this same result, nullopt when no
 * interface qualifies.
 */
#include "QuoralSDK/Additions/UIDevice+IdentifierAddition.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>

#include "foundation/NSBundle.h"

namespace UIDeviceIdentifierAddition {
namespace {

// An entry without a link-layer address keeps an empty vector and fails the size test; an all-zero
// address is refused too.
bool usable(const NetworkInterface& entry) {
  return entry.hardwareAddress.size() == 6 &&
         std::any_of(entry.hardwareAddress.begin(), entry.hardwareAddress.end(), [](auto b) { return b != 0; });
}

// Needs at least six bytes, which usable() has checked before each call.
std::string format(const std::vector<std::uint8_t>& address) {
  std::array<std::uint8_t, 6> bytes{};
  std::copy_n(address.begin(), 6, bytes.begin());
  return formatHardwareAddress(bytes);
}

}  // namespace

std::vector<NetworkInterface> systemInterfaces() {
  std::vector<NetworkInterface> result;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return result;
  for (ifaddrs* item = list; item; item = item->ifa_next) {
    if (!item->ifa_name) continue;
    // getifaddrs lists an interface once per address, so entries are merged by name.
    auto found = std::find_if(result.begin(), result.end(), [&](const auto& e) { return e.name == item->ifa_name; });
    if (found == result.end()) {
      result.push_back({item->ifa_name, {}, (item->ifa_flags & IFF_LOOPBACK) != 0});
      // push_back may reallocate, so the iterator is taken anew.
      found = result.end() - 1;
    }
    if (item->ifa_addr && item->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(item->ifa_addr);
      // sll_addr holds 8 bytes, hence the cap on the reported length.
      found->hardwareAddress.assign(link->sll_addr, link->sll_addr + std::min<int>(link->sll_halen, 8));
    }
  }
  freeifaddrs(list);
  return result;
}

std::optional<std::string> macaddressFrom(const std::vector<NetworkInterface>& interfaces,
                                          const std::string& preferredName) {
  for (const auto& entry : interfaces) {
    if (entry.name == preferredName && usable(entry)) return format(entry.hardwareAddress);
  }
  // Reached only when the preferred name is absent or unusable; unlike the first pass, this one
  // skips loopback.
  for (const auto& entry : interfaces) {
    if (!entry.isLoopback && usable(entry)) return format(entry.hardwareAddress);
  }
  return std::nullopt;
}

std::string formatHardwareAddress(const std::array<std::uint8_t, 6>& b) {
  // Six pairs, five colons and the terminator: 12 + 5 + 1 = 18.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

std::optional<std::string> macaddress() {
  std::string preferred = NSBundle::mainBundle().buildSetting("DeviceInterface");
  if (preferred.empty()) preferred = "en0";
  return macaddressFrom(systemInterfaces(), preferred);
}

std::optional<std::string> uniqueGlobalDeviceIdentifier() { return macaddress(); }
std::optional<std::string> uniqueDeviceIdentifier() { return macaddress(); }

}  // namespace UIDeviceIdentifierAddition
