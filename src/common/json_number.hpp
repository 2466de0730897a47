// JSON numbers read from their own text. The parser only checks a number's
// form and hands its text over; the value is decided here, so that every
// digit string, however long, gets its correctly rounded double or its exact
// integer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

namespace json::number {

// True when text is one number by JSON's grammar, and nothing else.
bool is_number(std::string_view text);

// Puts the value of one number's text on the document being built, as the
// parser's own events would: an integer within the 64-bit ranges exactly, any
// other number as the nearest double. A value beyond a double's range reads
// as 0.0; one too small for the smallest subnormal is a zero of its sign.
bool put(rapidjson::Document& doc, std::string_view text);

// The parser refuses a number whose digits alone pass a double's range (an
// integer part of 309 digits, an exponent past 308), whatever its value.
// Masking gives a text the parser takes: each number replaced by "0" padded
// with spaces to its length, so every offset stays where it was, and the
// replaced texts in document order, to be read in their place.
struct Masked {
  std::string text;
  std::vector<std::string_view> numbers;  // views into the text given to mask
};
Masked mask(std::string_view text);

}  // namespace json::number
