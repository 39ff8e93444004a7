/*
 * Keeps a stack of open transactions, each holding its settings and a completion group that is
 * also pushed on the shared animation engine. Beginning pushes on both stacks and committing pops
 * both, so the two must move together. Setters touch only the innermost frame and do nothing when
 * none is open.
 */
#include "ui/CATransaction.h"

#include <vector>

#include "ui/AnimationEngine.h"

namespace {
struct Frame {
  AnimationCompletionGroup::Ptr group;
  std::function<void()> completion;
  bool disableActions = false;
  double duration = 0.25;
  CAMediaTimingFunction::Ptr timing;
};
std::vector<Frame>& frames() {
  static std::vector<Frame> stack;
  return stack;
}
}  // namespace

void CATransaction::begin() {
  auto& engine = AnimationEngine::shared();
  Frame frame;
  // Reads the current group before pushing the new one, so the argument is the enclosing group and
  // not the new group itself.
  frame.group = AnimationCompletionGroup::create(engine.currentGroup());
  // A nested transaction starts with copies of the outer settings; later changes to them do not
  // flow back. The completion block is not inherited.
  if (!frames().empty()) {
    frame.disableActions = frames().back().disableActions;
    frame.duration = frames().back().duration;
    frame.timing = frames().back().timing;
  }
  engine.pushGroup(frame.group);
  frames().push_back(std::move(frame));
}

void CATransaction::commit() {
  if (frames().empty()) return;
  // Moved out first because pop_back destroys the stored frame, while its group and block are
  // still needed below.
  Frame frame = std::move(frames().back());
  frames().pop_back();
  AnimationEngine::shared().popGroup();
  if (frame.completion) {
    // Set before the group commits, so the block is already in place when commit runs.
    frame.group->setCompletion([completion = std::move(frame.completion)](bool) { completion(); });
  }
  frame.group->commit();
}

void CATransaction::setCompletionBlock(std::function<void()> block) {
  if (!frames().empty()) frames().back().completion = std::move(block);
}

bool CATransaction::disableActions() { return !frames().empty() && frames().back().disableActions; }
void CATransaction::setDisableActions(bool disable) {
  if (!frames().empty()) frames().back().disableActions = disable;
}
double CATransaction::animationDuration() { return frames().empty() ? 0.25 : frames().back().duration; }
void CATransaction::setAnimationDuration(double seconds) {
  if (!frames().empty()) frames().back().duration = seconds;
}
CAMediaTimingFunction::Ptr CATransaction::animationTimingFunction() {
  return frames().empty() ? nullptr : frames().back().timing;
}
void CATransaction::setAnimationTimingFunction(CAMediaTimingFunction::Ptr f) {
  if (!frames().empty()) frames().back().timing = std::move(f);
}
int CATransaction::depth() { return static_cast<int>(frames().size()); }
