#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zrkeel/platform/foundation/NSAny.h"
#include "zrkeel/platform/foundation/NSKeyValueCoding.h"
#include "zrkeel/platform/Export.h"

// A condition on an object's properties, read through key-value coding, built from a
// format as the platform's predicates are. The formats understood:
//
//   predicate   := or
//   or          := and { ("OR" | "||") and }
//   and         := not { ("AND" | "&&") not }
//   not         := ("NOT" | "!") not | "(" predicate ")" | "TRUEPREDICATE" | "FALSEPREDICATE"
//                | expression operator expression
//   operator    := "==" | "=" | "!=" | "<>" | "<" | "<=" | "=<" | ">" | ">=" | "=>"
//   expression  := key path | "YES" | "NO" | "TRUE" | "FALSE" | "NIL" | "NULL" | number
//                | quoted text | "%@" | "%K"
//
// Reserved words are case-insensitive. A key path is a name ("pid") or dotted names
// ("bounds.Width"), read with valueForKeyPath on the object at each evaluation, so the
// object's own operations answer. Numbers are decimal integers, 0x hexadecimal integers
// or decimals with a fraction or an exponent, with an optional minus sign. Texts are in
// single or double quotes, with \\, \", \', \n and \t. %@ stands for the next argument,
// %K for the next argument read as a key path (it must be a text).
//
// Comparisons: == and != by NSAny::isEqual (numbers by value, so YES == 1; nil equals only
// nil); <, <=, >, >= between two numbers (NSNumber::compare) or two texts (by UTF-16 code
// units), false for anything else, nil included.
class ZR_EXPORT NSPredicate {
 public:
  struct Node;

  NSPredicate() = delete;
  ~NSPredicate();
  NSPredicate(const NSPredicate&) = delete;
  NSPredicate& operator=(const NSPredicate&) = delete;

  // The predicate of the format with the arguments in place of its %@ and %K, or null
  // when the format does not parse, or when there are more or fewer arguments than
  // placeholders, or when a %K argument is not a text.
  static std::shared_ptr<NSPredicate> predicateWithFormat(std::string_view format,
                                                          const std::vector<NSAny>& arguments = {});
  // The predicate that always (or never) holds.
  static std::shared_ptr<NSPredicate> predicateWithValue(bool value);

  // Whether the condition holds for the object; an absent object answers nil for every key.
  bool evaluateWithObject(const NSKeyValueCoding* object) const;
  bool evaluateWithObject(const NSKeyValueCoding& object) const { return evaluateWithObject(&object); }

  explicit NSPredicate(std::unique_ptr<Node> root);

 private:
  std::unique_ptr<Node> root_;
};

// The elements for which the predicate holds, in their order (the platform's
// filteredArrayUsingPredicate: on an array of objects that answer key-value reading).
template <typename T>
  requires std::derived_from<T, NSKeyValueCoding>
std::vector<std::shared_ptr<T>> filteredArrayUsingPredicate(const std::vector<std::shared_ptr<T>>& array,
                                                            const NSPredicate& predicate) {
  std::vector<std::shared_ptr<T>> kept;
  for (const auto& element : array) {
    if (predicate.evaluateWithObject(element.get())) kept.push_back(element);
  }
  return kept;
}
