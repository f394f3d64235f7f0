/*
 * Runs one piece of work at a time per Worker on a pthread; Running tells JoinWorker whether there
 * is a thread to wait for.
 */
#include "platform/worker.h"

#include <unistd.h>

#include <csignal>

namespace platform {
namespace {

constexpr std::size_t kStack = 256 * 1024;

struct Task {
  void (*Work)(void*);
  void* Argument;
};

void* Run(void* task) {
  const Task t = *static_cast<Task*>(task);
  delete static_cast<Task*>(task);
  t.Work(t.Argument);
  return nullptr;
}

}  // namespace

bool StartWorker(Worker& w, void (*work)(void*), void* argument) {
  // Work still running is waited for before its thread handle is overwritten.
  JoinWorker(w);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, kStack);
  // The thread starts with every signal blocked.
  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so the block must precede pthread_create.
  pthread_sigmask(SIG_BLOCK, &all, &saved);
  auto* task = new Task{work, argument};
  w.Running = pthread_create(&w.Thread, &attributes, Run, task) == 0;
  w.Process = getpid();
  // Run frees the task when a thread starts; without one it is still owned here.
  if (!w.Running) delete task;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  pthread_attr_destroy(&attributes);
  return w.Running;
}

void JoinWorker(Worker& w) {
  if (!w.Running) return;
  if (w.Process == getpid()) pthread_join(w.Thread, nullptr);
  w.Running = false;
}

}  // namespace platform
