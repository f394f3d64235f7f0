#pragma once
// The figures of a benchmark over its rounds: min and median.
#include <algorithm>
#include <vector>

namespace bench {

struct Spread {
  std::vector<double> Values;
  double Min() const { return *std::min_element(Values.begin(), Values.end()); }
  double Median() const {
    std::vector<double> v = Values;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
};

}  // namespace bench
