#pragma once

#include <cmath>

namespace gentrans {

// A correlation of two fitted parameters beyond this (in magnitude) means the recording hardly
// tells them apart: the fit warns of it, and every front end marks it.
inline constexpr double StrongCorrelation = 0.95;

inline bool IsStrongCorrelation(double correlation) { return std::fabs(correlation) > StrongCorrelation; }

}  // namespace gentrans
