// The portable functions against the C library, on arguments from the ranges the game uses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "vz/fmath.h"
#include "vz/rng.h"

namespace {

// The two columns are parallel: index i in both gives one argument pair. run() takes the length
// from a alone, so b must never be shorter.
struct Args {
  std::vector<double> a, b;
};

Args makeArgs(double aLo, double aHi, double bLo, double bHi) {
  // The generator starts from the same seed on every call, so a portable function and its library
  // counterpart are timed on the same numbers, and results compare between runs.
  vz::Rng rng(7);
  Args args;
  for (int i = 0; i < 4096; i++) {
    args.a.push_back(rng.range(aLo, aHi));
    args.b.push_back(rng.range(bLo, bHi));
  }
  return args;
}

template <class F>
void run(benchmark::State& state, F f, const Args& args) {
  for (auto _ : state) {
    double sum = 0;
    // Every result goes into the sum, which is then handed to DoNotOptimize; without that use the
    // compiler could drop the calls being timed.
    for (size_t i = 0; i < args.a.size(); i++) sum += f(args.a[i], args.b[i]);
    benchmark::DoNotOptimize(sum);
  }
  // An item is one call of f: 10 iterations over 4096 pairs count as 40960, so the reported rate
  // is calls per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(args.a.size()));
}

const Args kAngles = makeArgs(-100, 100, 0, 1);
const Args kPlane = makeArgs(-100, 100, -100, 100);
const Args kExponents = makeArgs(-50, 50, 0, 1);
const Args kPositive = makeArgs(1e-3, 1e3, 0, 1);
// The bases start at 0 because a negative base with a fractional exponent, such as -2 to the power
// 0.5, gives NaN.
const Args kPowers = makeArgs(0, 10, -4, 4);

}  // namespace

BENCHMARK_CAPTURE(run, FmSin, [](double x, double) { return vz::fm::sin(x); }, kAngles);
BENCHMARK_CAPTURE(run, LibSin, [](double x, double) { return std::sin(x); }, kAngles);
BENCHMARK_CAPTURE(run, FmCos, [](double x, double) { return vz::fm::cos(x); }, kAngles);
BENCHMARK_CAPTURE(run, LibCos, [](double x, double) { return std::cos(x); }, kAngles);
BENCHMARK_CAPTURE(run, FmAtan2, [](double y, double x) { return vz::fm::atan2(y, x); }, kPlane);
BENCHMARK_CAPTURE(run, LibAtan2, [](double y, double x) { return std::atan2(y, x); }, kPlane);
BENCHMARK_CAPTURE(run, FmExp, [](double x, double) { return vz::fm::exp(x); }, kExponents);
BENCHMARK_CAPTURE(run, LibExp, [](double x, double) { return std::exp(x); }, kExponents);
BENCHMARK_CAPTURE(run, FmLog, [](double x, double) { return vz::fm::log(x); }, kPositive);
BENCHMARK_CAPTURE(run, LibLog, [](double x, double) { return std::log(x); }, kPositive);
BENCHMARK_CAPTURE(run, FmPow, [](double x, double y) { return vz::fm::pow(x, y); }, kPowers);
BENCHMARK_CAPTURE(run, LibPow, [](double x, double y) { return std::pow(x, y); }, kPowers);
