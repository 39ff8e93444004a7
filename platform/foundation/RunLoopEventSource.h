#pragma once
// An outside source of events that a run loop sleeps on in place of its own
// condition variable: the host's window, whose event queue must be waited on
// from the thread that owns it. The loop asks it to do its work whenever the
// loop runs out of ready blocks and timers, sleeps in it until the next timer
// is due, and wakes it when a block or timer is added from anywhere.

class RunLoopEventSource {
 public:
  virtual ~RunLoopEventSource() = default;
  // On the loop's thread, whenever nothing is ready to run: handles the
  // source's pending events (and draws what changed). Answers the longest
  // the loop may sleep before calling again (seconds; +infinity: no limit).
  virtual double prepareToWait() = 0;
  // On the loop's thread after each block or timer that ran, so that a busy
  // loop that never sleeps still serves the source now and then.
  virtual void afterSource() {}
  // On the loop's thread: sleeps up to `seconds` of real time, returning
  // early when an event of the source arrives or wake() is called.
  virtual void wait(double seconds) = 0;
  // Ends a wait() in progress, or the next one. Safe from any thread.
  virtual void wake() = 0;
};
