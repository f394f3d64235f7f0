/*
 * Holds the single screen and a pointer to the chosen back end, which Use replaces without
 * deleting the earlier one.
 */
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

namespace platform::console {
namespace {

Screen screen;
Backend* current = nullptr;
unsigned generation = 0;

}  // namespace

Screen& TheScreen() { return screen; }

void Use(Backend* backend) {
  current = backend;
  // Goes up even when the same pointer or null is passed.
  ++generation;
}

unsigned BackendGeneration() { return generation; }

bool HasBackend() { return current != nullptr; }

Backend& Current() {
  if (!current) {
    std::fputs("console: no back end chosen\n", stderr);
    std::abort();
  }
  return *current;
}

void Present() {
  if (current) current->Present(screen);
}

}  // namespace platform::console
