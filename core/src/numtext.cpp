#include "vz/numtext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vz {

namespace {

// The fewest significant digits that read back as v (correctly rounded, so the closest such
// decimal) and the decimal exponent of the first: v = 0.d1d2… × 10^point.
std::string shortestDigits(double v, int& point) {
  char buf[40];
  for (int precision = 0;; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision, v);
    if (std::strtod(buf, nullptr) == v || precision == 16) break;
  }
  std::string digits;
  const char* c = buf;
  for (; *c != 'e'; ++c)
    if (*c != '.') digits += *c;
  point = std::atoi(c + 1) + 1;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

}  // namespace

std::string jsNumberText(double v) {
  if (std::isnan(v)) return "NaN";
  if (v == 0) return "0";
  std::string text = v < 0 ? "-" : "";
  v = std::fabs(v);
  if (std::isinf(v)) return text + "Infinity";
  int n = 0;
  const std::string d = shortestDigits(v, n);
  const int k = static_cast<int>(d.size());
  if (k <= n && n <= 21) return text.append(d).append(n - k, '0');
  if (0 < n && n <= 21) return text.append(d, 0, n).append(".").append(d, n);
  if (-6 < n && n <= 0) return text.append("0.").append(-n, '0').append(d);
  const int e = n - 1;
  text.append(d, 0, 1);
  if (k > 1) text.append(".").append(d, 1);
  return text.append(e < 0 ? "e-" : "e+").append(std::to_string(std::abs(e)));
}

}  // namespace vz
