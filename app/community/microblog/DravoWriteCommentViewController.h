#pragma once
// Comments on a Dravo post ("comments/create.json"), reposting it as well
// with the same text when the check box is selected. A successful comment
// posts "NotifyDravoCommentRefreshKey" so the post's comment list reloads.

#include <memory>
#include <string>

#include "community/microblog/DravoWritingViewController.h"

// Posted (object nil, no user info) after a comment was created.
inline constexpr char NotifyDravoCommentRefreshKey[] = "NotifyDravoCommentRefreshKey";

class DravoWriteCommentViewController : public DravoWritingViewController {
 public:
  using Ptr = std::shared_ptr<DravoWriteCommentViewController>;
  static constexpr char kCommentPath[] = "comments/create.json";
  static constexpr char kRepostPath[] = "statuses/repost.json";

  static Ptr initWithDravoId(const std::string& dravoId);
  DravoWriteCommentViewController();
  // Lets go of the repost request too: the base class's destructor reaches
  // only its own request.
  ~DravoWriteCommentViewController() override;
  std::string className() const override { return "DravoWriteCommentViewController"; }

  const std::shared_ptr<KoluDravoRequest>& referReq() const { return referReq_; }

 protected:
  std::string mainPath() const override { return kCommentPath; }
  std::string titleKey() const override { return "DravoComment"; }
  std::string successKey() const override { return "DravoCommentSucess"; }
  std::string failureKey() const override { return "DravoCommentFailed"; }
  void sendText(const std::string& text) override;
  std::string successNotification() const override { return NotifyDravoCommentRefreshKey; }
  void didLoadWritingView() override;
  void clearRequestDelegates() override;

 private:
  std::shared_ptr<KoluDravoRequest> referReq_;
};
