// Tables shared by fmath.cpp and fmath_tables.cpp.
//
// The functions and tables are ported from musl libc, which carries this notice:
//
//   Copyright © 2005-2020 Rich Felker, et al.
//
//   Permission is hereby granted, free of charge, to any person obtaining a copy of this software
//   and associated documentation files (the "Software"), to deal in the Software without
//   restriction, including without limitation the rights to use, copy, modify, merge, publish,
//   distribute, sublicense, and/or sell copies of the Software, and to permit persons to whom the
//   Software is furnished to do so, subject to the following conditions:
//
//   The above copyright notice and this permission notice shall be included in all copies or
//   substantial portions of the Software.
//
//   THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING
//   BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND
//   NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM,
//   DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
//   OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
//
// sin, cos, their argument reduction and atan2 come to musl from FreeBSD's msun:
//
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this
//   software is freely granted, provided that this notice
//   is preserved.
//
//   (The argument reduction was optimized by Bruce D. Evans.)
//
// exp, log, pow and their tables:
//
//   Copyright (c) 2018, Arm Limited.
//   SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace vz::fm::detail {

inline constexpr int kTwoOverPiSize = 66;
inline constexpr int kExpTableBits = 7;
inline constexpr int kExpTableSize = 1 << kExpTableBits;
inline constexpr int kLogTableBits = 7;
inline constexpr int kLogTableSize = 1 << kLogTableBits;
inline constexpr int kPowLogTableBits = 7;
inline constexpr int kPowLogTableSize = 1 << kPowLogTableBits;

struct LogEntry {
  double invc, logc;
};
// c split as chi + clo, so z/c - 1 = (z - chi - clo) * invc with one rounding (no fma needed).
struct LogSplit {
  double chi, clo;
};
struct PowLogEntry {
  double invc, logc, logctail;
};

extern const int32_t kTwoOverPi[kTwoOverPiSize];
extern const uint64_t kExpTable[2 * kExpTableSize];
extern const LogEntry kLogTable[kLogTableSize];
extern const LogSplit kLogSplit[kLogTableSize];
extern const PowLogEntry kPowLogTable[kPowLogTableSize];

}  // namespace vz::fm::detail
