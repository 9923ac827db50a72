// Waiting for another thread of this process to block in poll(), so that a test can send bytes
// only once a read has found nothing waiting and gone to sleep on the line.
#pragma once

#include <sys/types.h>

namespace norvane::testing {

// Waits (bounded, five seconds) until the thread `tid` of this process sits in poll() or
// ppoll(). False when it never got there.
bool WaitUntilBlockedInPoll(pid_t tid);

}  // namespace norvane::testing
