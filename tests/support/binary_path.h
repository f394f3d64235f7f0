#pragma once
// Where the build put a program or library the tests run. HHG_BINARY_DIR
// is given to every test program by the build.
#include <string>

namespace testsupport {

inline std::string BinaryPath(const std::string& name) {
  return std::string(HHG_BINARY_DIR) + "/" + name;
}

}  // namespace testsupport
