#pragma once
// Standard input held whole, so the steps can read it as often as they need.
#include <string>

namespace program {

// Copies standard input whole to a file without a name; its descriptor, or
// -1 with the reason in problem.
int TakeStandardInput(std::string& problem);

}  // namespace program
