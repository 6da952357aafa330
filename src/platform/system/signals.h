#pragma once
// Signals. The asynchronous ones are blocked in every thread and taken by
// one signal thread, so no handler ever runs in the middle of the
// program's own work:
//   SIGWINCH              -> resized()
//   SIGINT                -> interrupted() (reaches the program only when
//                            the keyboard is not in raw mode)
//   SIGTSTP               -> suspending(), then the process stops by
//                            SIGTSTP as it would have without the program
//   SIGCONT               -> continued() (after any stop, SIGSTOP's too)
// suspending() and continued() run on a job-control thread of their own,
// one at a time and in order, so a terminal that does not read can hold
// them but never the signal thread: an ending signal that follows is still
// taken at once. The process stops only once suspending() has returned,
// and not at all when a SIGCONT came before that (as a continue discards a
// stop still pending); continued() then runs after suspending().
//   every other signal whose default action ends the process (SIGTERM,
//   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
//   SIGXCPU, SIGXFSZ, SIGSYS, SIGTRAP, SIGIO, SIGPWR, SIGSTKFLT and the
//   real-time signals)
//                         -> terminating(signal) on the signal thread, then
//                            the signal's default action is restored and
//                            the same signal raised, so the process dies by
//                            it.
// A signal ignored when the program starts stays ignored. A write beyond
// the file-size limit does not end the program: SIGXFSZ is then sent to
// the writing thread, where it stays blocked, and the write fails (EFBIG).
// SIGPIPE is ignored by the program (a write to a closed pipe fails).
// The fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) get a
// handler that may run at any moment: it only writes a fixed restore
// sequence to the screen, puts the saved terminal mode back, and lets the
// signal take its course.

#include <termios.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/system/coalesced_call.h"

namespace vorna {

// Blocks the asynchronous signals in the calling thread. Call before any
// other thread starts: threads inherit the mask.
void blockAsyncSignals();

struct SignalActions {
  std::function<void()> resized;
  std::function<void()> interrupted;
  // Ends the program in an orderly way; must return (the process then dies
  // by the signal). May run while suspending or continued runs on the
  // job-control thread; it must make that one give up rather than wait
  // for it for good.
  std::function<void(int signal)> terminating;
  // Hands the terminal back before the process stops; must return.
  std::function<void()> suspending;
  // Takes the terminal again once the process runs on.
  std::function<void()> continued;
};

class SignalThread {
 public:
  // Starts taking the signals; blockAsyncSignals must have run before.
  explicit SignalThread(SignalActions actions);
  ~SignalThread();  // stop()
  SignalThread(const SignalThread&) = delete;
  SignalThread& operator=(const SignalThread&) = delete;

  // Stops taking signals and joins both threads (a job-control action in
  // progress is waited for). A terminating action that is already running
  // is not interrupted (it ends the process).
  void stop();

 private:
  void run();
  void take(int signal);
  // Job control on the signal thread.
  void askJob(std::uint64_t suspendFor, bool continueWanted);
  void handedBack(std::uint64_t suspension);
  // The job-control thread's one pass.
  void doJob();

  SignalActions actions_;
  int signalFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  // The job-control thread tells the signal thread which suspension's
  // hand-back is done: one std::uint64_t per message.
  int handedBackPipe_[2] = {-1, -1};
  // The signal thread's own: the number of the last SIGTSTP, and the one
  // whose stop is still owed (0: none).
  std::uint64_t suspensions_ = 0;
  std::uint64_t owedStop_ = 0;
  // What the job-control thread is asked to do next.
  std::mutex jobMutex_;
  std::uint64_t suspendFor_ = 0;  // hand back for this SIGTSTP (0: no)
  bool continueWanted_ = false;
  std::unique_ptr<CoalescedCall> job_;
  std::thread thread_;
};

// What the fatal-signal handler restores. The bytes are copied (at most
// 255). keyboardFd < 0 or savedMode == nullptr: no mode to restore.
void installFatalSignalHandlers(int screenFd, std::string_view restoreBytes, int keyboardFd, const termios* savedMode);
// Back to the default actions (at the end, once the terminal is handed back).
void removeFatalSignalHandlers();

}  // namespace vorna
