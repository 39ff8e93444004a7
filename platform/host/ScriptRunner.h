#pragma once
// Runs a small script of actions against the running client (headless
// mode), one action after another on the main run loop:
//
//   # a comment
//   tap tag 101          tap the view with that tag in the key window
//   tap label 书架        tap the label or button showing exactly that text
//   wait 1.5             let the program run for that many seconds
//   open-url URL         open a URL as the program would (UIApplication::openURL)
//   screenshot NAME      write a screenshot (through the host's screenshot taker)
//   quit                 stop the main run loop
//
// A tap presses for 0.05 s at the centre of the view. A step that fails
// (no such view, a URL nobody opens, a failed screenshot) ends the script
// with an error naming its line.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Result.h"

class NSTimer;
class UIView;

struct ScriptAction {
  enum class Kind { TapTag, TapLabel, Wait, OpenURL, Screenshot, Quit };
  Kind kind = Kind::Wait;
  std::string text;    // label text, URL or screenshot name
  int tag = 0;
  double seconds = 0;
  int line = 0;
};

class ScriptRunner : public std::enable_shared_from_this<ScriptRunner> {
 public:
  using Screenshotter = std::function<Status(const std::string& name)>;
  using Completion = std::function<void(const Status& status)>;

  static Result<std::vector<ScriptAction>> parse(const std::string& text);
  static Result<std::vector<ScriptAction>> load(const std::string& path);

  static std::shared_ptr<ScriptRunner> create(std::vector<ScriptAction> actions, Screenshotter screenshotter);

  // Starts the first action on the next run-loop turn; `done` runs once at
  // the end (also after quit) or at the first failure.
  void start(Completion done);
  bool isFinished() const { return finished_; }
  // Actions completed so far.
  std::size_t completedCount() const { return next_; }

  // The view a tap action aims at in the key window (nullptr when none).
  static std::shared_ptr<UIView> findView(const ScriptAction& action);

  ScriptRunner(std::vector<ScriptAction> actions, Screenshotter screenshotter);

 private:
  void step();
  void finish(const Status& status);
  void after(double seconds, std::function<void(ScriptRunner&)> then);

  std::vector<ScriptAction> actions_;
  Screenshotter screenshotter_;
  Completion done_;
  std::size_t next_ = 0;
  bool finished_ = false;
  std::shared_ptr<NSTimer> timer_;
};
