/*
 * Reads a list of actions, one per line, and plays it against the application through run-loop
 * timers. The whole text is parsed before anything runs, so a typing mistake on the last line
 * prevents the first action too. While playing, step performs the action at next_ and schedules
 * the following one, until the list ends, an action fails or the script quits; all three go
 * through finish. The timers hold the runner weakly, so whoever started it must keep its shared
 * pointer for the length of the run.
 */
#include "ScriptRunner.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/Log.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"
#include "foundation/NSURL.h"
#include "ui/UIApplication.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITouchDispatcher.h"
#include "ui/UIWindow.h"

namespace {
// How long a tap's finger stays down, which gives the run loop turns between touch down and touch
// up.
constexpr double kPressSeconds = 0.05;

// Carriage returns count as blanks, so scripts with Windows line ends parse alike; a line of
// blanks alone becomes empty.
std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

Error lineError(int line, const std::string& message) {
  return Error::make("script", line, "script line " + std::to_string(line) + ": " + message);
}

// The first visible view, depth-first with the view itself first, for which
// `match` holds.
UIView::Ptr findVisible(const UIView::Ptr& view, const std::function<bool(const UIView::Ptr&)>& match) {
  // Ends the search for the whole subtree: a visible label inside a hidden or almost transparent
  // parent is not found.
  if (!view || view->isHidden() || view->alpha() <= 0.01) return nullptr;
  if (match(view)) return view;
  const auto& subviews = view->subviews();
  // Front-most subviews first: what the user would see and touch.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto found = findVisible(*it, match)) return found;
  }
  return nullptr;
}
}  // namespace

Result<std::vector<ScriptAction>> ScriptRunner::parse(const std::string& text) {
  std::vector<ScriptAction> actions;
  std::istringstream input(text);
  int number = 0;
  for (std::string raw; std::getline(input, raw);) {
    // Counted before blank lines and # comments are skipped, so an error names the line an editor
    // shows.
    ++number;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : trim(line.substr(space + 1));
    ScriptAction action;
    action.line = number;
    if (verb == "tap") {
      // Only the first space splits, so a label may hold spaces: "tap label Sign in" gives "label"
      // and "Sign in".
      const auto split = rest.find(' ');
      const std::string how = rest.substr(0, split);
      const std::string what = split == std::string::npos ? "" : trim(rest.substr(split + 1));
      if (how == "tag") {
        char* end = nullptr;
        const long tag = std::strtol(what.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "12x" fails on the x. Empty text
        // needs its own test, because there the stop is already at the terminator.
        if (what.empty() || *end != '\0') return lineError(number, "tap tag needs a whole number");
        action.kind = ScriptAction::Kind::TapTag;
        action.tag = static_cast<int>(tag);
      } else if (how == "label") {
        if (what.empty()) return lineError(number, "tap label needs a text");
        action.kind = ScriptAction::Kind::TapLabel;
        action.text = what;
      } else {
        return lineError(number, "tap takes \"tag N\" or \"label TEXT\"");
      }
    } else if (verb == "wait") {
      char* end = nullptr;
      const double seconds = std::strtod(rest.c_str(), &end);
      // The same end test as for tags: "0.5" passes and "5s" is refused.
      if (rest.empty() || *end != '\0' || seconds < 0 || seconds > 3600)
        return lineError(number, "wait needs seconds from 0 to 3600");
      action.kind = ScriptAction::Kind::Wait;
      action.seconds = seconds;
    } else if (verb == "open-url") {
      if (rest.empty() || !NSURL::URLWithString(rest)) return lineError(number, "open-url needs a URL");
      action.kind = ScriptAction::Kind::OpenURL;
      action.text = rest;
    } else if (verb == "screenshot") {
      action.kind = ScriptAction::Kind::Screenshot;
      action.text = rest.empty() ? "screen" : rest;
    } else if (verb == "quit") {
      action.kind = ScriptAction::Kind::Quit;
    } else {
      return lineError(number, "unknown action \"" + verb + "\"");
    }
    actions.push_back(std::move(action));
  }
  return actions;
}

Result<std::vector<ScriptAction>> ScriptRunner::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Error::make("script", 0, "cannot read the script " + path);
  std::ostringstream text;
  // An empty file leaves the text empty and gives an empty list, which plays as an immediate
  // success.
  text << file.rdbuf();
  return parse(text.str());
}

std::shared_ptr<ScriptRunner> ScriptRunner::create(std::vector<ScriptAction> actions, Screenshotter screenshotter) {
  return std::make_shared<ScriptRunner>(std::move(actions), std::move(screenshotter));
}

ScriptRunner::ScriptRunner(std::vector<ScriptAction> actions, Screenshotter screenshotter)
    : actions_(std::move(actions)), screenshotter_(std::move(screenshotter)) {}

std::shared_ptr<UIView> ScriptRunner::findView(const ScriptAction& action) {
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) return nullptr;
  if (action.kind == ScriptAction::Kind::TapTag) {
    return findVisible(window, [&](const UIView::Ptr& v) { return v->tag() == action.tag; });
  }
  return findVisible(window, [&](const UIView::Ptr& v) {
    // The title must match exactly. A button is tested before its subviews, so the tap aims at the
    // button's centre and not at a title label inside it; when the title differs, the search goes
    // on into those subviews.
    if (auto button = std::dynamic_pointer_cast<UIButton>(v)) return button->currentTitle() == action.text;
    if (auto label = std::dynamic_pointer_cast<UILabel>(v)) return label->text() == action.text;
    return false;
  });
}

void ScriptRunner::start(Completion done) {
  done_ = std::move(done);
  // The first step also waits for a timer, so even an empty script reports completion from the run
  // loop and not from inside start.
  after(0, [](ScriptRunner& self) { self.step(); });
}

void ScriptRunner::after(double seconds, std::function<void(ScriptRunner&)> then) {
  // shared_from_this needs the runner to be owned by a shared pointer, as create makes it. The
  // lock in the callback keeps the runner alive while its step runs, and a finished runner ignores
  // a late timer.
  std::weak_ptr<ScriptRunner> weakSelf = shared_from_this();
  timer_ = NSTimer::scheduledTimerWithTimeInterval(seconds, false, [weakSelf, then](NSTimer&) {
    if (auto self = weakSelf.lock(); self && !self->finished_) then(*self);
  });
}

void ScriptRunner::step() {
  if (next_ >= actions_.size()) return finish(Status::success());
  const ScriptAction action = actions_[next_];
  switch (action.kind) {
    case ScriptAction::Kind::TapTag:
    case ScriptAction::Kind::TapLabel: {
      auto view = findView(action);
      auto window = view ? view->window() : nullptr;
      // The view is looked up once, without retrying, so a script needs a wait before it taps
      // something that appears later.
      if (!window) {
        return finish(lineError(action.line, action.kind == ScriptAction::Kind::TapTag
                                                 ? "no view with tag " + std::to_string(action.tag)
                                                 : "no label or button \"" + action.text + "\""));
      }
      const CGRect b = view->bounds();
      // The centre of the bounds, converted to window coordinates: bounds of 100 by 40 at the
      // origin give (50, 20) before conversion. The dispatcher receives a window and a point, not
      // the view that was found.
      const CGPoint point = view->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
      auto touches = UITouchDispatcher::shared().touchesBegan(window, {point});
      // The captured touches are the ones that began, so the same finger is lifted. next_ moves on
      // only after that, and no other action runs while the finger is down.
      after(kPressSeconds, [touches](ScriptRunner& self) {
        UITouchDispatcher::shared().touchesEnded(touches);
        ++self.next_;
        self.step();
      });
      return;
    }
    case ScriptAction::Kind::Wait:
      after(action.seconds, [](ScriptRunner& self) {
        ++self.next_;
        self.step();
      });
      return;
    case ScriptAction::Kind::OpenURL: {
      auto url = NSURL::URLWithString(action.text);
      if (!url || !UIApplication::sharedApplication()->openURL(*url)) {
        return finish(lineError(action.line, "nobody opens " + action.text));
      }
      break;
    }
    case ScriptAction::Kind::Screenshot: {
      // In a run without a screenshotter the action fails and ends the script at its line.
      Status status = screenshotter_ ? screenshotter_(action.text)
                                     : Status(Error::make("script", action.line, "no screenshots in this run"));
      if (!status) return finish(lineError(action.line, status.error().message));
      break;
    }
    case ScriptAction::Kind::Quit:
      ++next_;
      // Completion is reported before the main run loop is told to stop. Reaching the end of the
      // list only reports completion and leaves the loop running.
      finish(Status::success());
      NSRunLoop::main().stop();
      return;
  }
  ++next_;
  // The next action on a later run-loop turn, so that work this one posted runs first.
  after(0, [](ScriptRunner& self) { self.step(); });
}

void ScriptRunner::finish(const Status& status) {
  if (finished_) return;
  // Set before the completion is called, so a finish from within it returns at once and the first
  // result is the one reported. Invalidating the timer drops a step that is still pending.
  finished_ = true;
  if (timer_) timer_->invalidate();
  if (!status) Log::error() << status.error().message;
  if (done_) done_(status);
}
