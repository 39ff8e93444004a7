/*
 * Cuts the address at the first ? or #, then erases user information from the rest.
 */
#include "net/AddressForLog.h"

#include <algorithm>

std::string addressForLog(const std::string& url) {
  std::string address = url.substr(0, url.find_first_of("?#"));
  const std::size_t scheme = address.find("://");
  if (scheme != std::string::npos) {
    const std::size_t hostStart = scheme + 3;
    const std::size_t hostEnd = std::min(address.find('/', hostStart), address.size());
    // The last @ before the path counts: a@b@h/x keeps only h/x.
    const std::size_t at = address.rfind('@', hostEnd - 1);
    if (at != std::string::npos && at >= hostStart) address.erase(hostStart, at + 1 - hostStart);
  }
  return address;
}
