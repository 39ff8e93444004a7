#pragma once
// A path builder under the Documents folder.

#include <optional>
#include <string>

class QKFilePath {
 public:
  // Relative to Documents; empty means Documents itself.
  const std::string& iFilePath() const { return iFilePath_; }
  void setIFilePath(std::string path) { iFilePath_ = std::move(path); }

  // Documents, followed by "/" and iFilePath when that is not empty.
  std::string fullFilePath() const;
  // fullFilePath()/name, created as a folder (with parents) when absent;
  // nullopt for an empty name.
  std::optional<std::string> pushPathNode(const std::string& name) const;
  // The same, created as an empty file when absent.
  std::optional<std::string> addFileName(const std::string& name) const;
  // Removes fullFilePath()/name; false for an empty name or nothing there.
  bool deletePathNode(const std::string& name) const;

 private:
  std::string iFilePath_;
};
