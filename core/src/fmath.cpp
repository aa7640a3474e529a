// Transcendental functions made only of + - * /, exact operations (floor, fabs, scaling by powers
// of two, conversions of small integers) and bit manipulation, so that g++ and Emscripten compute
// the same bits. Ported from musl libc; copyright and licence in fmath_internal.h.
#include "vz/fmath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "fmath_internal.h"

namespace vz::fm {
namespace {

using namespace detail;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Every NaN result is this one, so results never depend on how a platform propagates NaN payloads.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint64_t kSignBit = uint64_t{1} << 63;

// The wasm toolchain's library has no std::bit_cast; both compilers have the builtin behind it.
constexpr uint64_t bitsOf(double x) { return __builtin_bit_cast(uint64_t, x); }
constexpr double fromBits(uint64_t i) { return __builtin_bit_cast(double, i); }
// Sign and exponent.
constexpr uint32_t top12(double x) { return uint32_t(bitsOf(x) >> 52); }
constexpr uint32_t highWord(double x) { return uint32_t(bitsOf(x) >> 32); }
// 2^n, exactly, for -1022 <= n <= 1023.
constexpr double pow2(int n) { return fromBits(uint64_t(0x3ff + n) << 52); }
constexpr double withSign(bool negative, double v) { return negative ? -v : v; }

// ---- sin and cos ----

// Kernels on [-pi/4, pi/4] for x + tail, |tail| tiny; polynomial errors are below 2^-58.
struct SinPoly {
  double z, v, r;
};

SinPoly sinPoly(double x) {
  constexpr double S2 = 8.33333333332248946124e-03, S3 = -1.98412698298579493134e-04,
                   S4 = 2.75573137070700676789e-06, S5 = -2.50507602534068634195e-08,
                   S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double w = z * z;
  return {z, z * x, S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6)};
}

constexpr double kS1 = -1.66666666666666324348e-01;

double sinKernel(double x) {
  const auto [z, v, r] = sinPoly(x);
  return x + v * (kS1 + z * r);
}

double sinKernel(double x, double tail) {
  const auto [z, v, r] = sinPoly(x);
  return x - ((z * (0.5 * tail - v * r) - tail) - v * kS1);
}

double cosKernel(double x, double tail) {
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  const double one = 1.0 - hz;
  // 1 - hz == one + ((1 - one) - hz) exactly, which keeps the rounding of 1 - hz out of the result.
  return one + (((1.0 - one) - hz) + (z * r - x * tail));
}

// x = n * pi/2 + hi + lo with |hi + lo| about pi/4 at most.
struct Reduced {
  int n;
  double hi, lo;
};

// pi/2 as three 33-bit pieces, each followed by the rest of pi/2 after it.
constexpr double kPio2_1 = 1.57079632673412561417e+00, kPio2_1t = 6.07710050650619224932e-11,
                 kPio2_2 = 6.07710050630396597660e-11, kPio2_2t = 2.02226624879595063154e-21,
                 kPio2_3 = 2.02226624871116645580e-21, kPio2_3t = 8.47842766036889956997e-32;

// |x| <= 9pi/4 away from the multiples where cancellation needs the medium path: one step, good
// to 85 bits.
Reduced reduceByMultiple(double x, int n) {
  const double fn = n;
  const double z = x - fn * kPio2_1;
  const double hi = z - fn * kPio2_1t;
  return {n, hi, (z - hi) - fn * kPio2_1t};
}

// |x| < 2^20 * pi/2: up to three steps, good to 151 bits, which covers every double in range.
Reduced reduceMedium(double x, uint32_t ix) {
  constexpr double kPio4 = 0x1.921fb54442d18p-1;
  constexpr double kInvPio2 = 6.36619772367581382433e-01;
  constexpr double kToInt = 0x1.8p52;  // adding and subtracting it rounds to an integer
  double fn = x * kInvPio2 + kToInt - kToInt;
  int n = int32_t(fn);
  double r = x - fn * kPio2_1;
  double w = fn * kPio2_1t;  // first step, good to 85 bits
  if (std::fabs(r - w) > kPio4) {  // fn one off: x * (2/pi) rounded across a half
    const int step = r - w < 0 ? -1 : 1;
    n += step;
    fn += step;
    r = x - fn * kPio2_1;
    w = fn * kPio2_1t;
  }
  double hi = r - w;
  const auto exponent = [](double v) { return int(bitsOf(v) >> 52 & 0x7ff); };
  const int ex = int(ix >> 20);
  if (ex - exponent(hi) > 16) {
    double t = r;
    w = fn * kPio2_2;
    r = t - w;
    w = fn * kPio2_2t - ((t - r) - w);
    hi = r - w;
    if (ex - exponent(hi) > 49) {
      t = r;
      w = fn * kPio2_3;
      r = t - w;
      w = fn * kPio2_3t - ((t - r) - w);
      hi = r - w;
    }
  }
  return {n, hi, (r - hi) - w};
}

// Multiplies x[0..nx) * 2^e0 (24-bit integer pieces, x > 0) by only those bits of 2/pi that
// matter modulo 8 and returns the last three bits of the quotient with the remainder.
Reduced reduceLarge(const double* x, int nx, int e0) {
  // pi/2 in 24-bit pieces.
  constexpr double kPiOver2[] = {1.57079625129699707031e+00, 7.54978941586159635335e-08,
                                 5.39030252995776476554e-15, 3.28200341580791294123e-22,
                                 1.27065575308067607349e-29};
  // Terms of 2/pi beyond the product's integer part: two more than the precision needs, so the
  // recomputation test below works.
  constexpr int jk = 4;
  int32_t iq[20];
  double f[20], fq[20], q[20];

  const int jx = nx - 1;
  const int jv = std::max(0, (e0 - 3) / 24);
  int q0 = e0 - 24 * (jv + 1);
  for (int i = 0, j = jv - jx; i <= jx + jk; i++, j++) f[i] = j < 0 ? 0.0 : double(kTwoOverPi[j]);
  const auto product = [&](int i) {
    double sum = 0.0;
    for (int j = 0; j <= jx; j++) sum += x[j] * f[jx + i - j];
    return sum;
  };
  for (int i = 0; i <= jk; i++) q[i] = product(i);

  int jz = jk;
  int n, ih;
  double z;
  for (;;) {
    // Distill q[] into 24-bit integers, most significant last.
    z = q[jz];
    for (int i = 0, j = jz; j > 0; i++, j--) {
      const double fw = double(int32_t(0x1p-24 * z));
      iq[i] = int32_t(z - 0x1p24 * fw);
      z = q[j - 1] + fw;
    }
    z *= pow2(q0);
    z -= 8.0 * std::floor(z * 0.125);
    n = int32_t(z);
    z -= double(n);
    ih = 0;
    if (q0 > 0) {
      const int32_t i = iq[jz - 1] >> (24 - q0);
      n += i;
      iq[jz - 1] -= i << (24 - q0);
      ih = iq[jz - 1] >> (23 - q0);
    } else if (q0 == 0) {
      ih = iq[jz - 1] >> 23;
    } else if (z >= 0.5) {
      ih = 2;
    }
    if (ih > 0) {  // fraction >= 0.5: take 1 - fraction
      n += 1;
      bool carry = false;
      for (int i = 0; i < jz; i++) {
        const int32_t j = iq[i];
        if (carry) {
          iq[i] = 0xffffff - j;
        } else if (j != 0) {
          carry = true;
          iq[i] = 0x1000000 - j;
        }
      }
      if (q0 > 0) iq[jz - 1] &= 0xffffff >> q0;
      if (ih == 2) {
        z = 1.0 - z;
        if (carry) z -= pow2(q0);
      }
    }
    // The fraction cancelled out completely: take more bits of 2/pi.
    if (z != 0.0) break;
    int32_t rest = 0;
    for (int i = jz - 1; i >= jk; i--) rest |= iq[i];
    if (rest != 0) break;
    int k = 1;
    while (iq[jk - k] == 0) k++;
    for (int i = jz + 1; i <= jz + k; i++) {
      f[jx + i] = double(kTwoOverPi[jv + i]);
      q[i] = product(i);
    }
    jz += k;
  }

  // Chop off zero terms, or split z into 24-bit pieces.
  if (z == 0.0) {
    jz -= 1;
    q0 -= 24;
    while (iq[jz] == 0) {
      jz--;
      q0 -= 24;
    }
  } else {
    z *= pow2(-q0);
    if (z >= 0x1p24) {
      const double fw = double(int32_t(0x1p-24 * z));
      iq[jz] = int32_t(z - 0x1p24 * fw);
      jz += 1;
      q0 += 24;
      iq[jz] = int32_t(fw);
    } else {
      iq[jz] = int32_t(z);
    }
  }

  double fw = pow2(q0);
  for (int i = jz; i >= 0; i--) {
    q[i] = fw * double(iq[i]);
    fw *= 0x1p-24;
  }
  for (int i = jz; i >= 0; i--) {
    double sum = 0.0;
    for (int k = 0; k <= jk && k <= jz - i; k++) sum += kPiOver2[k] * q[i + k];
    fq[jz - i] = sum;
  }

  double sum = 0.0;
  for (int i = jz; i >= 0; i--) sum += fq[i];
  const double hi = sum;
  sum = fq[0] - sum;
  for (int i = 1; i <= jz; i++) sum += fq[i];
  return {n & 7, withSign(ih != 0, hi), withSign(ih != 0, sum)};
}

// x finite, |x| >= 2^20 * pi/2.
Reduced reduceHuge(double x, uint32_t ix) {
  // |x| scaled to [2^23, 2^24), then cut into three 24-bit integers.
  double z = fromBits((bitsOf(x) & (~uint64_t{0} >> 12)) | uint64_t(0x3ff + 23) << 52);
  double pieces[3];
  for (int i = 0; i < 2; i++) {
    pieces[i] = double(int32_t(z));
    z = (z - pieces[i]) * 0x1p24;
  }
  pieces[2] = z;
  int count = 3;
  while (pieces[count - 1] == 0.0) count--;
  const auto [n, hi, lo] = reduceLarge(pieces, count, int(ix >> 20) - (0x3ff + 23));
  return x < 0 ? Reduced{-n, -hi, -lo} : Reduced{n, hi, lo};
}

// x finite, |x| > about pi/4.
Reduced reduce(double x, uint32_t ix) {
  const int side = x < 0 ? -1 : 1;
  if (ix <= 0x400f6a7a) {                         // |x| ~<= 5pi/4
    if ((ix & 0xfffff) == 0x921fb) return reduceMedium(x, ix);  // ~= pi/2 or 2pi/2
    return reduceByMultiple(x, side * (ix <= 0x4002d97c ? 1 : 2));  // 3pi/4
  }
  if (ix <= 0x401c463b) {                         // |x| ~<= 9pi/4
    if (ix == 0x4012d97c || ix == 0x401921fb) return reduceMedium(x, ix);  // ~= 3pi/2, 4pi/2
    return reduceByMultiple(x, side * (ix <= 0x4015fdbc ? 3 : 4));  // 7pi/4
  }
  if (ix < 0x413921fb) return reduceMedium(x, ix);
  return reduceHuge(x, ix);
}

// sin(n * pi/2 + hi + lo).
double sinOfReduced(int n, double hi, double lo) {
  switch (n & 3) {
    case 0: return sinKernel(hi, lo);
    case 1: return cosKernel(hi, lo);
    case 2: return -sinKernel(hi, lo);
    default: return -cosKernel(hi, lo);
  }
}

// ---- atan ----

double arctan(double x) {  // x is not NaN
  constexpr double kAtanHi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                9.82793723247329054082e-01, 1.57079632679489655800e+00};
  constexpr double kAtanLo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                1.39033110312309984516e-17, 6.12323399573676603587e-17};
  constexpr double aT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01,
                           1.42857142725034663711e-01,  -1.11111104054623557880e-01,
                           9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                           6.66107313738753120669e-02,  -5.83357013379057348645e-02,
                           4.97687799461593236017e-02,  -3.65315727442169155270e-02,
                           1.62858201153657823623e-02};
  const bool negative = std::signbit(x);
  const uint32_t ix = highWord(x) & 0x7fffffff;
  if (ix >= 0x44100000) return withSign(negative, kAtanHi[3]);  // |x| >= 2^66
  // Reduce to |x| < 7/16 around one of atan(1/2), atan(1), atan(3/2), atan(inf).
  int id = -1;
  if (ix < 0x3fdc0000) {              // |x| < 7/16
    if (ix < 0x3e400000) return x;    // |x| < 2^-27
  } else {
    x = std::fabs(x);
    if (ix < 0x3fe60000) {            // |x| < 11/16
      id = 0;
      x = (2.0 * x - 1.0) / (2.0 + x);
    } else if (ix < 0x3ff30000) {     // |x| < 19/16
      id = 1;
      x = (x - 1.0) / (x + 1.0);
    } else if (ix < 0x40038000) {     // |x| < 39/16
      id = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {
      id = 3;
      x = -1.0 / x;
    }
  }
  const double z = x * x;
  const double w = z * z;
  // Odd and even halves of the series, for shorter dependency chains.
  const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
  const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
  if (id < 0) return x - x * (s1 + s2);
  return withSign(negative, kAtanHi[id] - (x * (s1 + s2) - kAtanLo[id] - x));
}

// ---- exp, shared with pow ----

constexpr double kInvLn2N = 0x1.71547652b82fep0 * kExpTableSize;
constexpr double kNegLn2HiN = -0x1.62e42fefa0000p-8, kNegLn2LoN = -0x1.cf79abc9e3b3ap-47;
// Adding and subtracting it rounds to an integer, which then sits in the low bits.
constexpr double kExpShift = 0x1.8p52;
constexpr double kExpC2 = 0x1.ffffffffffdbdp-2, kExpC3 = 0x1.555555555543cp-3,
                 kExpC4 = 0x1.55555cf172b91p-5, kExpC5 = 0x1.1111167a4d017p-7;
// Added to k, it carries into the sign bit of the scale.
constexpr uint64_t kSignBias = uint64_t{0x800} << kExpTableBits;

double overflow(bool negative) { return withSign(negative, kInf); }
double underflow(bool negative) { return withSign(negative, 0.0); }

// scale * (1 + tmp) where the exponent of scale (bits sbits) may have overflowed; k's sign tells
// which way.
double expSpecialCase(double tmp, uint64_t sbits, uint64_t ki) {
  if ((ki & 0x80000000) == 0) {  // k > 0: the exponent is at most 460 too large
    const double scale = fromBits(sbits - (uint64_t{1009} << 52));
    return 0x1p1009 * (scale + scale * tmp);
  }
  // k < 0: round to the final precision before scaling into the subnormal range, avoiding a
  // double rounding.
  sbits += uint64_t{1022} << 52;  // now carries the sign of the result
  const double scale = fromBits(sbits);
  double y = scale + scale * tmp;
  if (std::fabs(y) < 1.0) {
    const double one = y < 0.0 ? -1.0 : 1.0;
    double lo = scale - y + scale * tmp;
    const double hi = one + y;
    lo = one - hi + y + lo;
    y = (hi + lo) - one;
    if (y == 0.0) y = fromBits(sbits & kSignBit);
  }
  return 0x1p-1022 * y;
}

// ±exp(x + xtail), |xtail| < 2^-8/N; x is not NaN or infinite. signBias is 0 or kSignBias.
double expWithTail(double x, double xtail, uint64_t signBias) {
  uint32_t abstop = top12(x) & 0x7ff;
  if (abstop - top12(0x1p-54) >= top12(512.0) - top12(0x1p-54)) {
    if (abstop - top12(0x1p-54) >= 0x80000000)  // |x| < 2^-54; also avoids spurious underflow
      return withSign(signBias != 0, 1.0 + x);
    if (abstop >= top12(1024.0))
      return std::signbit(x) ? underflow(signBias != 0) : overflow(signBias != 0);
    abstop = 0;  // large |x|: the scale may leave the normal range
  }
  // exp(x) = 2^(k/N) * exp(r), x = k*ln2/N + r, |r| <= ln2/2N.
  const double z = kInvLn2N * x;
  double kd = z + kExpShift;
  const uint64_t ki = bitsOf(kd);
  kd -= kExpShift;
  double r = x + kd * kNegLn2HiN + kd * kNegLn2LoN;
  r += xtail;
  // 2^(k/N) ~= scale * (1 + tail).
  const uint64_t idx = 2 * (ki % kExpTableSize);
  const uint64_t top = (ki + signBias) << (52 - kExpTableBits);
  const double tail = fromBits(kExpTable[idx]);
  const uint64_t sbits = kExpTable[idx + 1] + top;
  const double r2 = r * r;
  const double tmp = tail + r + r2 * (kExpC2 + r * kExpC3) + r2 * r2 * (kExpC4 + r * kExpC5);
  if (abstop == 0) return expSpecialCase(tmp, sbits, ki);
  const double scale = fromBits(sbits);
  return scale + scale * tmp;
}

// ---- log, for pow: y + tail = log(x) with about 15 extra bits ----

// ix is x's bits, a subnormal x normalized so that its exponent goes negative.
double logWithTail(uint64_t ix, double& tail) {
  constexpr uint64_t kOff = 0x3fe6955500000000;
  constexpr double kLn2Hi = 0x1.62e42fefa3800p-1, kLn2Lo = 0x1.ef35793c76730p-45;
  constexpr double A[] = {-0x1p-1,
                          0x1.555555555556p-2 * -2,
                          -0x1.0000000000006p-2 * -2,
                          0x1.999999959554ep-3 * 4,
                          -0x1.555555529a47ap-3 * 4,
                          0x1.2495b9b4845e9p-3 * -8,
                          -0x1.0002b8b263fc3p-3 * -8};
  // x = 2^k z with z in [kOff, 2 kOff) split into N subintervals; c is near the centre of the ith.
  const uint64_t tmp = ix - kOff;
  const int i = int((tmp >> (52 - kPowLogTableBits)) % kPowLogTableSize);
  const int k = int(int64_t(tmp) >> 52);
  const uint64_t iz = ix - (tmp & uint64_t{0xfff} << 52);
  const double z = fromBits(iz);
  const double kd = k;
  const auto [invc, logc, logctail] = kPowLogTable[i];

  // r = z/c - 1 is exact; split z so that rhi, rlo and rhi*rhi are exact too.
  const double zhi = fromBits((iz + (uint64_t{1} << 31)) & (~uint64_t{0} << 32));
  const double zlo = z - zhi;
  const double rhi = zhi * invc - 1.0;
  const double rlo = zlo * invc;
  const double r = rhi + rlo;

  // k*ln2 + log(c) + r.
  const double t1 = kd * kLn2Hi + logc;
  const double t2 = t1 + r;
  const double lo1 = kd * kLn2Lo + logctail;
  const double lo2 = t1 - t2 + r;

  // + A[0]*r*r, A[0] = -0.5.
  const double ar = A[0] * r;
  const double ar2 = r * ar;
  const double ar3 = r * ar2;
  const double arhi = A[0] * rhi;
  const double arhi2 = rhi * arhi;
  const double hi = t2 + arhi2;
  const double lo3 = rlo * (ar + arhi);
  const double lo4 = t2 - hi + arhi2;
  // log1p(r) - r - A[0]*r*r.
  const double p = ar3 * (A[1] + r * A[2] + ar2 * (A[3] + r * A[4] + ar2 * (A[5] + r * A[6])));
  const double lo = lo1 + lo2 + lo3 + lo4 + p;
  const double y = hi + lo;
  tail = hi - y + lo;
  return y;
}

// 0 if not an integer, 1 if odd, 2 if even; iy is the bits of a finite non-zero value.
int integerKind(uint64_t iy) {
  const int e = int(iy >> 52 & 0x7ff);
  if (e < 0x3ff) return 0;
  if (e > 0x3ff + 52) return 2;
  const uint64_t unit = uint64_t{1} << (0x3ff + 52 - e);
  if (iy & (unit - 1)) return 0;
  return iy & unit ? 1 : 2;
}

// True for the bits of ±0, ±inf and NaN.
bool isZeroInfNaN(uint64_t i) { return 2 * i - 1 >= 2 * bitsOf(kInf) - 1; }

}  // namespace

double sin(double x) {
  const uint32_t ix = highWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {                 // |x| ~<= pi/4
    if (ix < 0x3e500000) return x;        // |x| < 2^-26
    return sinKernel(x);
  }
  if (ix >= 0x7ff00000) return kNaN;
  const auto [n, hi, lo] = reduce(x, ix);
  return sinOfReduced(n, hi, lo);
}

double cos(double x) {
  const uint32_t ix = highWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) {                 // |x| ~<= pi/4
    if (ix < 0x3e46a09e) return 1.0;      // |x| < 2^-27 * sqrt(2)
    return cosKernel(x, 0.0);
  }
  if (ix >= 0x7ff00000) return kNaN;
  const auto [n, hi, lo] = reduce(x, ix);
  return sinOfReduced(n + 1, hi, lo);
}

double atan2(double y, double x) {
  constexpr double kPi = 3.1415926535897931160E+00;
  constexpr double kPiLo = 1.2246467991473531772E-16;  // pi - kPi
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  if (x == 1.0) return arctan(y);
  const bool yNegative = std::signbit(y);
  const bool xNegative = std::signbit(x);
  const uint32_t ix = highWord(x) & 0x7fffffff;
  const uint32_t iy = highWord(y) & 0x7fffffff;
  if (y == 0.0) return xNegative ? withSign(yNegative, kPi) : y;
  if (x == 0.0) return withSign(yNegative, kPi / 2);
  if (std::isinf(x)) {
    if (std::isinf(y)) return withSign(yNegative, xNegative ? 3 * kPi / 4 : kPi / 4);
    return withSign(yNegative, xNegative ? kPi : 0.0);
  }
  if (ix + (64 << 20) < iy || std::isinf(y)) return withSign(yNegative, kPi / 2);  // |y/x| > 2^64
  // atan(|y/x|), without a spurious underflow when x < 0 makes it vanish next to pi anyway.
  const double z = xNegative && iy + (64 << 20) < ix ? 0.0 : arctan(std::fabs(y / x));
  return withSign(yNegative, xNegative ? kPi - (z - kPiLo) : z);
}

double exp(double x) {
  if (std::isnan(x)) return kNaN;
  if (x == -kInf) return 0.0;
  return expWithTail(x, 0.0, 0);
}

double log(double x) {
  constexpr double kLn2Hi = 0x1.62e42fefa3800p-1, kLn2Lo = 0x1.ef35793c76730p-45;
  constexpr double A[] = {-0x1.0000000000001p-1, 0x1.555555551305bp-2, -0x1.fffffffeb459p-3,
                          0x1.999b324f10111p-3, -0x1.55575e506c89fp-3};
  // log1p(r) - r on [1 - 2^-4, 1 + 0x1.09p-4], B[0] = -0.5.
  constexpr double B[] = {-0x1p-1,
                          0x1.5555555555577p-2,
                          -0x1.ffffffffffdcbp-3,
                          0x1.999999995dd0cp-3,
                          -0x1.55555556745a7p-3,
                          0x1.24924a344de3p-3,
                          -0x1.fffffa4423d65p-4,
                          0x1.c7184282ad6cap-4,
                          -0x1.999eb43b068ffp-4,
                          0x1.78182f7afd085p-4,
                          -0x1.5521375d145cdp-4};
  constexpr uint64_t kNearOneLow = bitsOf(1.0 - 0x1p-4);
  constexpr uint64_t kNearOneHigh = bitsOf(1.0 + 0x1.09p-4);
  constexpr uint64_t kOff = 0x3fe6000000000000;

  uint64_t ix = bitsOf(x);
  if (ix - kNearOneLow < kNearOneHigh - kNearOneLow) {
    // Near 1 the table's log(c) would cancel; a longer polynomial in r = x - 1 instead.
    if (x == 1.0) return 0.0;
    const double r = x - 1.0;
    const double r2 = r * r;
    const double r3 = r * r2;
    double y = r3 * (B[1] + r * B[2] + r2 * B[3] +
                     r3 * (B[4] + r * B[5] + r2 * B[6] + r3 * (B[7] + r * B[8] + r2 * B[9] + r3 * B[10])));
    // r + B[0]*r*r with rhi*rhi exact; worst-case error about 0.507 ulp.
    const double w = r * 0x1p27;
    const double rhi = r + w - w;
    const double rlo = r - rhi;
    const double half = rhi * rhi * B[0];
    const double hi = r + half;
    double lo = r - hi + half;
    lo += B[0] * rlo * (rhi + r);
    y += lo;
    return y + hi;
  }
  const uint32_t top = uint32_t(ix >> 48);
  if (top - 0x0010 >= 0x7ff0 - 0x0010) {  // x < 2^-1022, or inf, or NaN
    if (ix * 2 == 0) return -kInf;
    if (x == kInf) return x;
    if ((top & 0x8000) || (top & 0x7ff0) == 0x7ff0) return kNaN;
    ix = bitsOf(x * 0x1p52) - (uint64_t{52} << 52);  // subnormal: normalize
  }
  // x = 2^k z with z in [kOff, 2 kOff) split into N subintervals; c is near the centre of the ith.
  const uint64_t tmp = ix - kOff;
  const int i = int((tmp >> (52 - kLogTableBits)) % kLogTableSize);
  const int k = int(int64_t(tmp) >> 52);
  const double z = fromBits(ix - (tmp & uint64_t{0xfff} << 52));
  const auto [invc, logc] = kLogTable[i];
  // log(x) = log1p(z/c - 1) + log(c) + k*ln2, |r| < 1/2N.
  const double r = (z - kLogSplit[i].chi - kLogSplit[i].clo) * invc;
  const double kd = k;
  const double w = kd * kLn2Hi + logc;
  const double hi = w + r;
  const double lo = w - hi + r + kd * kLn2Lo;
  const double r2 = r * r;
  return lo + r2 * A[0] + r * r2 * (A[1] + r * A[2] + r2 * (A[3] + r * A[4])) + hi;
}

double pow(double x, double y) {
  uint64_t signBias = 0;
  uint64_t ix = bitsOf(x);
  const uint64_t iy = bitsOf(y);
  uint32_t topx = top12(x);
  const uint32_t topy = top12(y);
  // Special cases: x < 2^-126, inf or NaN; or |y| < 2^-65, |y| >= 2^63 or NaN. Beyond those bounds
  // on y the result is ±1 or overflows or underflows for every x.
  if (topx - 0x001 >= 0x7ff - 0x001 || (topy & 0x7ff) - 0x3be >= 0x43e - 0x3be) {
    if (isZeroInfNaN(iy)) {
      if (2 * iy == 0) return 1.0;
      if (ix == bitsOf(1.0)) return 1.0;
      if (std::isnan(x) || std::isnan(y)) return kNaN;
      if (2 * ix == 2 * bitsOf(1.0)) return 1.0;
      if ((2 * ix < 2 * bitsOf(1.0)) == !(iy >> 63)) return 0.0;  // |x|<1, y=inf or |x|>1, y=-inf
      return kInf;
    }
    if (isZeroInfNaN(ix)) {
      if (std::isnan(x)) return kNaN;
      double x2 = x * x;
      if (ix >> 63 && integerKind(iy) == 1) x2 = -x2;
      return iy >> 63 ? 1 / x2 : x2;
    }
    // x and y are finite and non-zero.
    if (ix >> 63) {
      const int yKind = integerKind(iy);
      if (yKind == 0) return kNaN;
      if (yKind == 1) signBias = kSignBias;
      ix &= ~kSignBit;
      topx &= 0x7ff;
    }
    if ((topy & 0x7ff) - 0x3be >= 0x43e - 0x3be) {  // here y is even if x < 0
      if (ix == bitsOf(1.0)) return 1.0;
      if ((topy & 0x7ff) < 0x3be) return ix > bitsOf(1.0) ? 1.0 + y : 1.0 - y;  // 1 + y*log(x)
      return (ix > bitsOf(1.0)) == (topy < 0x800) ? overflow(false) : underflow(false);
    }
    if (topx == 0) ix = (bitsOf(x * 0x1p52) & ~kSignBit) - (uint64_t{52} << 52);  // subnormal
  }

  double lo;
  const double hi = logWithTail(ix, lo);
  // y * (hi + lo) as ehi + elo, splitting y and hi so the main product is exact.
  const double yhi = fromBits(iy & ~uint64_t{0} << 27);
  const double ylo = y - yhi;
  const double lhi = fromBits(bitsOf(hi) & ~uint64_t{0} << 27);
  const double llo = hi - lhi + lo;
  const double ehi = yhi * lhi;
  const double elo = ylo * lhi + y * llo;  // |elo| < |ehi| * 2^-25
  return expWithTail(ehi, elo, signBias);
}

}  // namespace vz::fm
