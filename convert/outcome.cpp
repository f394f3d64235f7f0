/*
 * Moves a trapped run-time error into an outcome, which stays untouched when no error was trapped.
 */
#include "convert/outcome.h"

#include "platform/runtime_error.h"

namespace convert {

bool TakeTrappedError(Outcome& outcome, Step step) {
  if (!platform::RunErrorTrapped()) return false;
  const platform::TrappedError error = platform::TakeTrappedError();
  outcome.RunTimeError = error.Code;
  outcome.RunTimeErrno = error.Errno;
  outcome.RunTimeStep = step;
  return true;
}

}  // namespace convert
