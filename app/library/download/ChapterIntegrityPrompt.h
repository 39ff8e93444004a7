#pragma once
// The check a downloaded chapter passes before it opens: when some of its
// files are missing, the user is asked whether to download it again. Shared
// by the download manager and the detail page.

#include <functional>
#include <string>

class ChapterDownloadItem;

class ChapterIntegrityPrompt {
 public:
  using Answered = std::function<void(const std::string& chapterId, bool downloadAgain)>;

  // True when the chapter is whole. Otherwise shows the prompt ("YES" asks to
  // download again) and answers false; `answered` hears the choice.
  static bool check(const ChapterDownloadItem& chapter, Answered answered);

  // Sets the chapter's downloaded counts to what is intact (from 0, so a
  // chapter without its description starts over), saves, then resumes the
  // download or marks it failed. False when the chapter went meanwhile.
  static bool applyAnswer(const std::string& chapterId, bool downloadAgain);
};
