#pragma once
// A second thread for work that overlaps the program's own: it takes no
// signal (they all reach the program's thread) and has a small stack, so it
// fits under the same memory limits as the program. Where no thread can be
// started, Start says so and the caller does the work itself.
#include <pthread.h>
#include <sys/types.h>

namespace platform {

struct Worker {
  pthread_t Thread{};
  bool Running = false;
  pid_t Process = 0;  // the process that started it
};

// Runs work(argument) on a thread of its own; false when none could be
// started.
bool StartWorker(Worker& w, void (*work)(void*), void* argument);
// Waits for the work to end; a worker not running is left alone, and so is
// one a parent process started (a child made by fork has no such thread).
void JoinWorker(Worker& w);

}  // namespace platform
