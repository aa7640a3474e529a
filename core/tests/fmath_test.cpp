/*
 * Checks the vz::fm versions of sin, cos, exp, log, atan2 and pow in two ways. A random sweep
 * compares them with the C library: accuracyRanges() builds a table of rows, each with a function
 * pair and two samplers, and the first test draws arguments for each row and keeps the worst
 * ulpDistance(). The later tests are fixed tables of edge cases that expectSame() compares bit for
 * bit, so there a single ulp or the sign of a zero counts. The sweep's rows share one seeded
 * generator, so each row's samples depend on the rows before it.
 */
#include "vz/fmath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vz/rng.h"

namespace fm = vz::fm;
using vz::Rng;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
// The smallest positive subnormal, 2^-1074, whose bit pattern is the integer 1.
constexpr double kTiniest = std::numeric_limits<double>::denorm_min();
// The double nearest to pi, not pi itself: the difference is why sin(kPi) is expected to be about
// 1.22e-16 instead of 0.
constexpr double kPi = 3.141592653589793;

// Distance in units in the last place, counting across zero; two NaNs are equal.
uint64_t ulpDistance(double a, double b) {
  // A NaN on one side only gives the largest distance, so it fails the one-ulp limit instead of
  // slipping through a comparison.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : UINT64_MAX;
  // A double's bits are sign and magnitude, so negative values would sort backwards as integers.
  // Negating the magnitude puts the doubles on one rising line: both zeros map to 0, the tiniest
  // positive value to 1 and its negative to -1, which makes those two 2 apart.
  const auto ordered = [](double v) {
    const auto i = std::bit_cast<int64_t>(v);
    return i < 0 ? -(i & INT64_MAX) : i;
  };
  const int64_t d = ordered(a) - ordered(b);
  return uint64_t(d < 0 ? -d : d);
}

// Builds 64 bits from two draws, each scaled by 2^32 and truncated to supply one half. A single
// draw scaled to 64 bits could not fill the low bits, since a double carries only 53.
uint64_t randomBits(Rng& rng) {
  const auto word = [&] { return uint64_t(rng.next() * 0x1p32); };
  return word() << 32 | word();
}

using Sampler = std::function<double(Rng&)>;

// The bounds are captured by value, because the sampler is called long after this function has
// returned.
Sampler uniform(double a, double b) {
  return [=](Rng& rng) { return rng.range(a, b); };
}

// Uniform over the doubles between two positive bounds, so every binade is covered alike.
Sampler logUniform(double lo, double hi) {
  // Needs 0 < lo <= hi. The bit patterns of positive doubles rise with their value, so an integer
  // picked between the two patterns is a double between the bounds, and the + 1 lets hi itself
  // come up. From 1 to 4, for example, [1,2) and [2,4) hold 2^52 patterns each and are drawn about
  // equally often, while uniform(1, 4) would favour the second two to one.
  return [=](Rng& rng) {
    const uint64_t a = std::bit_cast<uint64_t>(lo), b = std::bit_cast<uint64_t>(hi);
    return std::bit_cast<double>(a + randomBits(rng) % (b - a + 1));
  };
}

// The sign is drawn first and the magnitude once in either branch, so both signs use up the same
// number of draws.
Sampler eitherSign(Sampler magnitude) {
  return [=](Rng& rng) { return rng.chance(0.5) ? -magnitude(rng) : magnitude(rng); };
}

// Whole numbers as doubles, for exponents of negative bases. A fractional exponent there gives NaN
// on both sides, which counts as equal and would test nothing.
Sampler integers(int a, int b) {
  return [=](Rng& rng) { return double(rng.integer(a, b)); };
}

// One row of the sweep: a label for the printout, the two functions to compare and a sampler for
// each argument. For atan2 the first argument is y.
struct Range {
  std::string what;
  std::function<double(double, double)> ours, reference;
  Sampler first, second;
};

// Unary functions get an unused second argument so that every range fits one table.
std::vector<Range> unary(const std::string& name, double (*ours)(double), double (*reference)(double),
                         std::vector<std::pair<std::string, Sampler>> samplers) {
  // Function pointers of type double(double) as parameters also select the double overload when a
  // caller passes an overloaded name such as std::sin.
  std::vector<Range> ranges;
  for (auto& [what, sampler] : samplers)
    ranges.push_back({name + " " + what, [=](double x, double) { return ours(x); },
                      [=](double x, double) { return reference(x); }, sampler, uniform(0, 1)});
  return ranges;
}

std::vector<Range> accuracyRanges() {
  // Shared by sin and cos. The rows go from arguments so small that sin(x) is nearly x up to the
  // largest double, where subtracting multiples of pi naively would leave no correct digits.
  const std::vector<std::pair<std::string, Sampler>> trig = {
      {"[-10,10]", uniform(-10, 10)},
      {"[-1e6,1e6]", uniform(-1e6, 1e6)},
      {"|x| in [1e6,1e300]", eitherSign(logUniform(1e6, 1e300))},
      {"|x| in [1e300,max]", eitherSign(logUniform(1e300, kMax))},
      {"|x| in [tiniest,1e-3]", eitherSign(logUniform(kTiniest, 1e-3))},
  };
  std::vector<Range> ranges = unary("sin", fm::sin, std::sin, trig);
  for (auto& r : unary("cos", fm::cos, std::cos, trig)) ranges.push_back(r);
  // The first range crosses both ends of exp: results overflow above about 709.78 and become
  // subnormal below about -708.4.
  for (auto& r : unary("exp", fm::exp, std::exp,
                       {{"[-745,710]", uniform(-745, 710)},
                        {"[-1,1]", uniform(-1, 1)},
                        {"subnormal results [-745,-708]", uniform(-745, -708)},
                        {"|x| in [tiniest,1e-3]", eitherSign(logUniform(kTiniest, 1e-3))}}))
    ranges.push_back(r);
  // Near 1 the logarithm passes through zero, so a small absolute error there is a large one in
  // ulps; that range is therefore sampled on its own.
  for (auto& r : unary("log", fm::log, std::log,
                       {{"[tiniest,max]", logUniform(kTiniest, kMax)},
                        {"near 1 [0.9,1.1]", uniform(0.9, 1.1)},
                        {"[0,100]", uniform(0, 100)}}))
    ranges.push_back(r);

  // The lambdas are needed because std::atan2 and std::pow are overloaded, and an overloaded name
  // cannot initialise a std::function.
  const auto atan2 = [](double y, double x) { return fm::atan2(y, x); };
  const auto atan2Ref = [](double y, double x) { return std::atan2(y, x); };
  const auto pow = [](double x, double y) { return fm::pow(x, y); };
  const auto powRef = [](double x, double y) { return std::pow(x, y); };
  // The pow rows are chosen to stress different things while results stay mostly finite: 1e10 to
  // the power 30 is 1e300, just inside the range. With x near 1 and y up to 1e5, an error in the
  // logarithm of x is multiplied by y before the exponential, yet 1.001 to the power 1e5 is only
  // about 2.6e43.
  const std::vector<Range> binary = {
      {"atan2 all quadrants [-10,10]^2", atan2, atan2Ref, uniform(-10, 10), uniform(-10, 10)},
      {"atan2 any magnitudes", atan2, atan2Ref, eitherSign(logUniform(kTiniest, kMax)),
       eitherSign(logUniform(kTiniest, kMax))},
      {"atan2 y in [-1,1], |x| in [1e-20,1e20]", atan2, atan2Ref, uniform(-1, 1),
       eitherSign(logUniform(1e-20, 1e20))},
      {"pow x in [0,2], y in [-100,100]", pow, powRef, uniform(0, 2), uniform(-100, 100)},
      {"pow x in [1e-10,1e10], y in [-30,30]", pow, powRef, logUniform(1e-10, 1e10), uniform(-30, 30)},
      {"pow x near 1, y in [-1e5,1e5]", pow, powRef, uniform(0.999, 1.001), uniform(-1e5, 1e5)},
      {"pow x in [tiniest,max], y in [-1,1]", pow, powRef, logUniform(kTiniest, kMax), uniform(-1, 1)},
      {"pow x in [-10,-0.1], integer y in [-60,60]", pow, powRef, uniform(-10, -0.1), integers(-60, 60)},
  };
  ranges.insert(ranges.end(), binary.begin(), binary.end());
  return ranges;
}

// One table row. The value in got is already computed when the table is built, so a failure can
// only report it with the text in what.
struct Special {
  const char* what;
  double got, want;
};

// Compares bits because == would accept 0.0 for -0.0. Where NaN is wanted, any NaN passes,
// whatever its sign or payload.
void expectSame(const std::vector<Special>& cases) {
  for (const auto& c : cases) {
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(c.got)) << c.what << " = " << c.got;
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(c.got), std::bit_cast<uint64_t>(c.want))
          << c.what << " = " << c.got << ", want " << c.want;
    }
  }
}

}  // namespace

// Within one ulp of glibc everywhere; the figures show how often and how far the two differ.
TEST(FMath, AgreesWithTheCLibraryToOneUlp) {
  constexpr int kSamples = 200000;
  // The constant seed keeps the samples the same from run to run. Adding, removing or reordering
  // rows, or changing kSamples, shifts the draws of the rows that follow.
  Rng rng(20240601);
  for (const auto& range : accuracyRanges()) {
    uint64_t worst = 0;
    int differing = 0;
    double worstA = 0, worstB = 0;
    for (int i = 0; i < kSamples; i++) {
      // Separate declarations fix the order of the draws, a before b; as two arguments of one call
      // they could be evaluated in either order.
      const double a = range.first(rng), b = range.second(rng);
      const uint64_t d = ulpDistance(range.ours(a, b), range.reference(a, b));
      differing += d != 0;
      // The strict comparison keeps the first pair that reached the worst distance, and the commas
      // keep all three assignments under the if.
      if (d > worst) worst = d, worstA = a, worstB = b;
    }
    std::printf("  %-45s max %llu ulp, %6.3f %% differ\n", range.what.c_str(), (unsigned long long)worst,
                100.0 * differing / kSamples);
    // Checked once after the loop, so a bad row yields one failure with its worst arguments
    // instead of up to 200000, and the remaining rows still run.
    EXPECT_LE(worst, 1u) << range.what << " at (" << worstA << ", " << worstB << ")";
  }
}

// For tiny x the next term of the sine, x^3/6, is far below one ulp, so x itself must come back,
// with its sign. Infinite arguments have no sine or cosine and give NaN.
TEST(FMath, SinAndCosSpecialValues) {
  expectSame({
      {"sin(nan)", fm::sin(kNaN), kNaN},
      {"sin(inf)", fm::sin(kInf), kNaN},
      {"sin(-inf)", fm::sin(-kInf), kNaN},
      {"sin(0)", fm::sin(0.0), 0.0},
      {"sin(-0)", fm::sin(-0.0), -0.0},
      {"sin(tiniest)", fm::sin(kTiniest), kTiniest},
      {"sin(-1e-300)", fm::sin(-1e-300), -1e-300},
      {"sin(pi)", fm::sin(kPi), 1.2246467991473532e-16},
      // Huge arguments need the full reduction by 2/pi.
      {"sin(1e22)", fm::sin(1e22), -0x1.b453ab76bf397p-1},
      {"sin(1e300)", fm::sin(1e300), -0x1.a2c16b010e385p-1},
      {"sin(max)", fm::sin(kMax), 0x1.452fc98b34e97p-8},
      {"cos(nan)", fm::cos(kNaN), kNaN},
      {"cos(inf)", fm::cos(kInf), kNaN},
      {"cos(-inf)", fm::cos(-kInf), kNaN},
      {"cos(0)", fm::cos(0.0), 1.0},
      {"cos(-0)", fm::cos(-0.0), 1.0},
      {"cos(1e-300)", fm::cos(1e-300), 1.0},
      {"cos(pi)", fm::cos(kPi), -1.0},
      {"cos(1e300)", fm::cos(1e300), -0x1.2699022adc4c1p-1},
      {"cos(-max)", fm::cos(-kMax), -0x1.fffe62ecfab75p-1},
  });
}

// Zeros are written as 0.0 and -0.0 because an integer -0 is plain 0 and would lose the sign that
// these cases depend on. In the extreme ratios, y / x would be 1e-600 or 1e600, outside the range
// of a double, though the angle itself is an ordinary number or rounds to zero.
TEST(FMath, Atan2SpecialValues) {
  expectSame({
      {"atan2(nan, 1)", fm::atan2(kNaN, 1), kNaN},
      {"atan2(1, nan)", fm::atan2(1, kNaN), kNaN},
      // Signed zeros pick the side of the cut.
      {"atan2(0, 0)", fm::atan2(0.0, 0.0), 0.0},
      {"atan2(-0, 0)", fm::atan2(-0.0, 0.0), -0.0},
      {"atan2(0, -0)", fm::atan2(0.0, -0.0), kPi},
      {"atan2(-0, -0)", fm::atan2(-0.0, -0.0), -kPi},
      {"atan2(0, 5)", fm::atan2(0.0, 5), 0.0},
      {"atan2(-0, 5)", fm::atan2(-0.0, 5), -0.0},
      {"atan2(0, -5)", fm::atan2(0.0, -5), kPi},
      {"atan2(-0, -5)", fm::atan2(-0.0, -5), -kPi},
      {"atan2(1, 0)", fm::atan2(1, 0.0), kPi / 2},
      {"atan2(-1, -0)", fm::atan2(-1, -0.0), -kPi / 2},
      {"atan2(inf, inf)", fm::atan2(kInf, kInf), kPi / 4},
      {"atan2(-inf, inf)", fm::atan2(-kInf, kInf), -kPi / 4},
      {"atan2(inf, -inf)", fm::atan2(kInf, -kInf), 3 * kPi / 4},
      {"atan2(-inf, -inf)", fm::atan2(-kInf, -kInf), -3 * kPi / 4},
      {"atan2(1, inf)", fm::atan2(1, kInf), 0.0},
      {"atan2(-1, inf)", fm::atan2(-1, kInf), -0.0},
      {"atan2(1, -inf)", fm::atan2(1, -kInf), kPi},
      {"atan2(-1, -inf)", fm::atan2(-1, -kInf), -kPi},
      {"atan2(inf, 1)", fm::atan2(kInf, 1), kPi / 2},
      {"atan2(-inf, -1)", fm::atan2(-kInf, -1), -kPi / 2},
      // Extreme ratios: no spurious underflow or overflow.
      {"atan2(1e-300, -1e300)", fm::atan2(1e-300, -1e300), kPi},
      {"atan2(1e300, 1e-300)", fm::atan2(1e300, 1e-300), kPi / 2},
      {"atan2(1e-300, 1e300)", fm::atan2(1e-300, 1e300), 0.0},
      {"atan2(1, 1)", fm::atan2(1, 1), kPi / 4},
      {"atan2(-1, -1)", fm::atan2(-1, -1), -3 * kPi / 4},
  });
}

// The result of exp(log(max)) is 213 ulps below max because the rounding of the argument, near
// 709.78, is magnified by the exponential. At the bottom, exp(-745) is about 0.57 of the tiniest
// value and rounds up to it, while exp(-746) is about 0.21 of it and rounds to zero.
TEST(FMath, ExpAndLogSpecialValues) {
  expectSame({
      {"exp(nan)", fm::exp(kNaN), kNaN},
      {"exp(inf)", fm::exp(kInf), kInf},
      {"exp(-inf)", fm::exp(-kInf), 0.0},
      {"exp(0)", fm::exp(0.0), 1.0},
      {"exp(-0)", fm::exp(-0.0), 1.0},
      {"exp(1)", fm::exp(1), 2.718281828459045},
      {"exp(log(max))", fm::exp(0x1.62e42fefa39efp+9), 0x1.fffffffffff2ap+1023},
      {"exp(710) overflows", fm::exp(710), kInf},
      {"exp(1e300) overflows", fm::exp(1e300), kInf},
      {"exp(-745) is the tiniest", fm::exp(-745), kTiniest},
      {"exp(-746) underflows", fm::exp(-746), 0.0},
      {"exp(-1e300) underflows", fm::exp(-1e300), 0.0},
      {"log(nan)", fm::log(kNaN), kNaN},
      {"log(inf)", fm::log(kInf), kInf},
      {"log(-inf)", fm::log(-kInf), kNaN},
      {"log(0)", fm::log(0.0), -kInf},
      {"log(-0)", fm::log(-0.0), -kInf},
      {"log(-1)", fm::log(-1), kNaN},
      {"log(-tiniest)", fm::log(-kTiniest), kNaN},
      {"log(1)", fm::log(1), 0.0},
      {"log(e)", fm::log(2.718281828459045), 1.0},
      {"log(tiniest)", fm::log(kTiniest), -0x1.74385446d71c3p+9},
      {"log(max)", fm::log(kMax), 0x1.62e42fefa39efp+9},
  });
}

// The sign of a result with a negative base hangs on the parity of the exponent: 1025 and -1075
// are odd, so overflow and underflow keep the minus. Doubles from 2^53 up are even integers, hence
// +1 for 2^60. 2^-1075 lies exactly halfway between zero and the tiniest value and rounds to the
// even neighbour, zero.
TEST(FMath, PowSpecialValues) {
  expectSame({
      // x^0 = 1 and 1^y = 1, even for NaN.
      {"pow(nan, 0)", fm::pow(kNaN, 0.0), 1.0},
      {"pow(-inf, -0)", fm::pow(-kInf, -0.0), 1.0},
      {"pow(0, 0)", fm::pow(0.0, 0.0), 1.0},
      {"pow(-5, 0)", fm::pow(-5, 0.0), 1.0},
      {"pow(1, nan)", fm::pow(1, kNaN), 1.0},
      {"pow(1, -inf)", fm::pow(1, -kInf), 1.0},
      {"pow(nan, 1)", fm::pow(kNaN, 1), kNaN},
      {"pow(2, nan)", fm::pow(2, kNaN), kNaN},
      // Negative bases: only integer exponents have a real result.
      {"pow(-8, 1/3)", fm::pow(-8, 1.0 / 3), kNaN},
      {"pow(-2, 0.5)", fm::pow(-2, 0.5), kNaN},
      {"pow(-2, 3)", fm::pow(-2, 3), -8.0},
      {"pow(-2, 2)", fm::pow(-2, 2), 4.0},
      {"pow(-2, -1)", fm::pow(-2, -1), -0.5},
      {"pow(-2, 1025)", fm::pow(-2, 1025), -kInf},
      {"pow(-2, -1075)", fm::pow(-2, -1075), -0.0},
      {"pow(-1, inf)", fm::pow(-1, kInf), 1.0},
      {"pow(-1, -inf)", fm::pow(-1, -kInf), 1.0},
      {"pow(-1, 2^60 + even)", fm::pow(-1, 0x1p60), 1.0},
      // Zeros and infinities keep the sign only for odd integer exponents.
      {"pow(0, -1)", fm::pow(0.0, -1), kInf},
      {"pow(-0, -1)", fm::pow(-0.0, -1), -kInf},
      {"pow(-0, -2)", fm::pow(-0.0, -2), kInf},
      {"pow(-0, 3)", fm::pow(-0.0, 3), -0.0},
      {"pow(-0, 2)", fm::pow(-0.0, 2), 0.0},
      {"pow(0, -inf)", fm::pow(0.0, -kInf), kInf},
      {"pow(0, inf)", fm::pow(0.0, kInf), 0.0},
      {"pow(-inf, 3)", fm::pow(-kInf, 3), -kInf},
      {"pow(-inf, -3)", fm::pow(-kInf, -3), -0.0},
      {"pow(-inf, 2)", fm::pow(-kInf, 2), kInf},
      {"pow(inf, -1)", fm::pow(kInf, -1), 0.0},
      {"pow(0.5, inf)", fm::pow(0.5, kInf), 0.0},
      {"pow(0.5, -inf)", fm::pow(0.5, -kInf), kInf},
      {"pow(2, inf)", fm::pow(2, kInf), kInf},
      {"pow(2, -inf)", fm::pow(2, -kInf), 0.0},
      // Overflow, underflow, subnormal results and huge or tiny exponents.
      {"pow(2, 1024)", fm::pow(2, 1024), kInf},
      {"pow(2, 1023)", fm::pow(2, 1023), 0x1p1023},
      {"pow(2, -1074)", fm::pow(2, -1074), kTiniest},
      {"pow(2, -1075)", fm::pow(2, -1075), 0.0},
      {"pow(2, -1030)", fm::pow(2, -1030), 0x1p-1030},
      {"pow(tiniest, 0.5)", fm::pow(kTiniest, 0.5), 0x1p-537},
      {"pow(1.5, 1e300)", fm::pow(1.5, 1e300), kInf},
      {"pow(1.5, -1e300)", fm::pow(1.5, -1e300), 0.0},
      {"pow(1.5, 1e-300)", fm::pow(1.5, 1e-300), 1.0},
      // Exact cases come out exact.
      {"pow(10, 2)", fm::pow(10, 2), 100.0},
      {"pow(4, 0.5)", fm::pow(4, 0.5), 2.0},
      {"pow(2, 0.5)", fm::pow(2, 0.5), 1.4142135623730951},
      {"pow(3.7, 1)", fm::pow(3.7, 1), 3.7},
      {"pow(8, -1/3)", fm::pow(8, -1.0 / 3), 0.5},
  });
}
