// Switch syntax of the option string. Letters match without regard to case.
#include "src/tools/zelkplay/core/optionstring.h"

#include <cctype>
#include <cstdint>
#include <numeric>

namespace zelkplay {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Position of the first "/X" at or after `from` for which `accept(position after the letter)`
// holds, or npos.
template <typename Accept>
size_t FindSwitch(const std::string& s, char letter, Accept accept, size_t from = 0) {
  for (size_t i = from; i + 1 < s.size(); ++i)
    if (s[i] == '/' && SameLetter(s[i + 1], letter) && accept(i + 2)) return i;
  return std::string::npos;
}

bool NumberFollows(const std::string& s, size_t p) {
  if (p < s.size() && IsDigit(s[p])) return true;
  return p + 1 < s.size() && s[p] == '-' && IsDigit(s[p + 1]);
}

// Reads decimal digits at p, saturating at `limit`; returns the position after them.
size_t ReadDigits(const std::string& s, size_t p, int64_t limit, int64_t* value, int64_t* scale) {
  int64_t v = 0, sc = 1;
  for (; p < s.size() && IsDigit(s[p]); ++p) {
    v = v * 10 + (s[p] - '0');
    if (v > limit) v = limit;
    if (sc < limit) sc *= 10;
  }
  *value = v;
  if (scale) *scale = sc;
  return p;
}

// One "[-]digits[.digits]" number as a fraction n / d (not yet reduced).
size_t ReadDecimal(const std::string& s, size_t p, int64_t* n, int64_t* d) {
  constexpr int64_t kLimit = 1000000000;  // keeps every product below in 64 bits
  bool negative = p < s.size() && s[p] == '-';
  if (negative) ++p;
  int64_t whole = 0;
  p = ReadDigits(s, p, kLimit, &whole, nullptr);
  *n = whole;
  *d = 1;
  if (p < s.size() && s[p] == '.') {
    int64_t frac = 0, scale = 1;
    p = ReadDigits(s, p + 1, kLimit, &frac, &scale);
    if (scale >= kLimit) scale = kLimit;
    *n = whole * scale + frac;
    *d = scale;
  }
  if (negative) *n = -*n;
  return p;
}

int32_t Clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// End of a switch's value for the removal rule: a quoted value up to and including its closing
// quote, else up to the next space or '/'.
size_t ValueEnd(const std::string& s, size_t p) {
  if (p < s.size() && s[p] == '"') {
    size_t close = s.find('"', p + 1);
    return close == std::string::npos ? s.size() : close + 1;
  }
  while (p < s.size() && s[p] != ' ' && s[p] != '/') ++p;
  return p;
}

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

bool TakeFlag(std::string& s, char letter) {
  size_t i = FindSwitch(
      s, letter, [&](size_t p) { return p >= s.size() || static_cast<unsigned char>(s[p]) < '0'; });
  if (i == std::string::npos) return false;
  s.erase(i, 2);
  return true;
}

bool TakeNumber(std::string& s, char letter, int32_t* value) {
  size_t i = FindSwitch(s, letter, [&](size_t p) { return NumberFollows(s, p); });
  if (i == std::string::npos) return false;
  size_t p = i + 2;
  bool negative = s[p] == '-';
  if (negative) ++p;
  int64_t v = 0;
  p = ReadDigits(s, p, int64_t{INT32_MAX} + 1, &v, nullptr);
  *value = Clamp32(negative ? -v : v);
  s.erase(i, p - i);
  return true;
}

bool TakeFraction(std::string& s, char letter, Fraction* value) {
  size_t i = FindSwitch(s, letter, [&](size_t p) { return NumberFollows(s, p); });
  if (i == std::string::npos) return false;
  int64_t n = 0, d = 1;
  size_t p = ReadDecimal(s, i + 2, &n, &d);
  if (p < s.size() && s[p] == ';') {
    int64_t n2 = 0, d2 = 1;
    p = ReadDecimal(s, p + 1, &n2, &d2);
    // (n / d) / (n2 / d2) = (n * d2) / (d * n2), with the sign kept on the numerator.
    n *= d2;
    d *= n2;
    if (d < 0) {
      n = -n;
      d = -d;
    }
  }
  if (d == 0) d = 1;
  int64_t g = std::gcd(n < 0 ? -n : n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  value->num = Clamp32(n);
  value->div = Clamp32(d);
  s.erase(i, p - i);
  return true;
}

bool TakeText(std::string& s, char letter, std::string* value) {
  size_t i = FindSwitch(s, letter, [&](size_t p) { return p < s.size() && s[p] != ' '; });
  if (i == std::string::npos) return false;
  size_t p = i + 2, end;
  if (s[p] == '"') {
    size_t close = s.find('"', p + 1);
    end = close == std::string::npos ? s.size() : close + 1;
    *value = s.substr(p + 1, (close == std::string::npos ? s.size() : close) - p - 1);
  } else {
    end = ValueEnd(s, p);
    *value = s.substr(p, end - p);
  }
  s.erase(i, end - i);
  return true;
}

void ApplyRemovals(std::string& s) {
  size_t at = 0;
  while ((at = s.find("/-", at)) != std::string::npos) {
    if (at + 2 >= s.size()) {
      s.erase(at);
      return;
    }
    char letter = s[at + 2];
    // Remove earlier switches of that letter, each with its value; `at` moves back with them.
    size_t i = 0;
    while ((i = FindSwitch(
                s, letter, [](size_t) { return true; }, i)) != std::string::npos &&
           i < at) {
      size_t end = ValueEnd(s, i + 2);
      if (end > at) end = at;
      s.erase(i, end - i);
      at -= end - i;
    }
    s.erase(at, 3);
  }
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string TakeName(std::string& list) {
  size_t p = 0;
  while (p < list.size() && static_cast<unsigned char>(list[p]) < '!') ++p;
  if (p == list.size()) {
    list.clear();
    return {};
  }
  std::string name;
  size_t rest;
  size_t close = list[p] == '"' ? list.find('"', p + 1) : std::string::npos;
  if (close != std::string::npos) {
    name = list.substr(p + 1, close - p - 1);
    rest = close + 1;
  } else {
    size_t e = p;
    while (e < list.size() && !IsBlank(list[e])) ++e;
    name = list.substr(p, e - p);
    rest = e;
    while (rest < list.size() && list[rest] == ' ') ++rest;
    if (rest < list.size() && list[rest] == ',') ++rest;
  }
  list = Trim(list.substr(rest));
  return Trim(name);
}

}  // namespace zelkplay
