#pragma once
// The two programs' conversions, by name, for the tests.
#include "convert/conversion.h"

namespace testsupport {

inline constexpr convert::ConversionPair kPair103 = convert::PairInto(103);  // convert103
inline constexpr convert::ConversionPair kPair104 = convert::PairInto(104);  // convert104

}  // namespace testsupport
