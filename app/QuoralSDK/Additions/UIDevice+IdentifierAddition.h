#pragma once
// The device mark sent with every request: the hardware address of a
// network interface as "0A:1B:2C:3D:4E:5F".
//
// The interface is the one named by the build setting "DeviceInterface"
// (default "en0"); when it does not exist or has no hardware address, the
// first non-loopback interface that has one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace UIDeviceIdentifierAddition {

struct NetworkInterface {
  std::string name;
  std::vector<std::uint8_t> hardwareAddress;  // empty when it has none
  bool isLoopback = false;
};

// The system's interfaces with their hardware addresses, in system order.
std::vector<NetworkInterface> systemInterfaces();
// The mark chosen from `interfaces` by the rule above; nullopt when none fits.
std::optional<std::string> macaddressFrom(const std::vector<NetworkInterface>& interfaces,
                                          const std::string& preferredName);
// Six bytes as "%02X:%02X:%02X:%02X:%02X:%02X".
std::string formatHardwareAddress(const std::array<std::uint8_t, 6>& bytes);

// The device's mark; nullopt when no interface has a hardware address.
std::optional<std::string> macaddress();
std::optional<std::string> uniqueGlobalDeviceIdentifier();
std::optional<std::string> uniqueDeviceIdentifier();

}  // namespace UIDeviceIdentifierAddition
