/*
 * A worker thread sleeps on a condition variable until one of two flags, both guarded by the
 * mutex, is set.
 */
#include "platform/system/coalesced_call.h"

namespace vorna {

CoalescedCall::CoalescedCall(std::function<void()> call) : call_(std::move(call)), thread_([this] { run(); }) {}

CoalescedCall::~CoalescedCall() { stop(); }

void CoalescedCall::request() {
  {
    std::lock_guard lock(mutex_);
    requested_ = true;
  }
  changed_.notify_one();
}

void CoalescedCall::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void CoalescedCall::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return requested_ || stopping_; });
    if (stopping_) return;
    // Cleared before the call, so that a request made while it runs sets the flag again.
    requested_ = false;
    lock.unlock();
    call_();
    lock.lock();
  }
}

}  // namespace vorna
