// The option string's switch syntax: finding, reading and removing one switch at a time, the
// removal rule /-X, and taking movie names from what is left. Every call edits the string in
// place and removes exactly the text it took.
#ifndef ZELKPLAY_CORE_OPTIONSTRING_H
#define ZELKPLAY_CORE_OPTIONSTRING_H

#include <cstdint>
#include <string>

namespace zelkplay {

// The option string holds at most this many characters (a 512-character buffer).
constexpr size_t kOptionStringChars = 511;

// A signed fraction numerator / denominator, reduced; the denominator is at least 1.
struct Fraction {
  int32_t num = 0;
  int32_t div = 1;
};

// Flag switch "/X": the character after the letter is below '0' or the string ends there.
bool TakeFlag(std::string& s, char letter);
// Number switch "/X" followed by a digit or '-' and a digit: a signed decimal number (held at the
// 32-bit range when it has too many digits).
bool TakeNumber(std::string& s, char letter, int32_t* value);
// Fraction switch: like a number switch, with an optional ".digits" part and an optional ";"
// divisor of the same form.
bool TakeFraction(std::string& s, char letter, Fraction* value);
// Text switch "/X" followed by a character that is not a space: a double-quoted text or the text
// up to the next space or '/'.
bool TakeText(std::string& s, char letter, std::string* value);

// The removal rule: each "/-X" removes every earlier switch /X with its value, then itself; a
// "/-" at the end cuts the string there.
void ApplyRemovals(std::string& s);

// Takes the next movie name from the front of the names list; empty when none is left.
std::string TakeName(std::string& list);

// Trims leading and trailing spaces and control characters.
std::string Trim(const std::string& s);

}  // namespace zelkplay

#endif
