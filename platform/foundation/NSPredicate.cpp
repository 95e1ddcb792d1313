/*
 * Turns a predicate format into a tree of nodes and evaluates that tree against objects. A
 * recursive-descent parser reads the text once from left to right, with one method for each level
 * of precedence, taking arguments in order as it meets placeholders. A null node or an empty
 * optional means failure and is passed up unchanged, so a bad format yields no predicate at all.
 * Evaluation walks the finished tree, reading key paths afresh each time, and changes nothing in
 * it.
 */
#include "zrkeel/platform/foundation/NSPredicate.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "zrkeel/platform/foundation/NSNumber.h"

namespace {

enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// One side of a comparison: a key path read on the object, or a constant.
struct Expression {
  bool isKeyPath = false;
  std::string keyPath;
  NSAny constant;

  // A key path on a null object gives an empty value, so the comparison still runs and decides the
  // result.
  NSAny valueFor(const NSKeyValueCoding* object) const {
    if (!isKeyPath) return constant;
    return object ? object->valueForKeyPath(keyPath) : NSAny();
  }
};

}  // namespace

// Type decides which fields count. Evaluation follows left for Not, and left and right for And and
// Or, without null checks, so the parser must never build such a node with a missing operand. A
// fresh node is a constant false.
struct NSPredicate::Node {
  enum class Type { Constant, Not, And, Or, Comparison } type = Type::Constant;
  bool value = false;                        // Constant
  std::unique_ptr<Node> left, right;         // Not (left), And, Or
  Expression lhs, rhs;                       // Comparison
  Operator op = Operator::Equal;

  bool evaluate(const NSKeyValueCoding* object) const;
};

namespace {

bool compare(const NSAny& a, Operator op, const NSAny& b) {
  switch (op) {
    // Equality is settled before the ordering code, because it has an answer for values of
    // different types, where ordering has none.
    case Operator::Equal: return a.isEqual(b);
    case Operator::NotEqual: return !a.isEqual(b);
    default: break;
  }
  int order = 0;
  if (auto x = a.asNumber(), y = b.asNumber(); x && y) {
    order = static_cast<int>(x->compare(*y));
  } else if (const NSString *s = a.asString(), *t = b.asString(); s && t) {
    int c = s->characters().compare(t->characters());
    order = c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else {
    // Every ordering operator is false for values that cannot be ordered, so NOT (a < b) is not
    // the same as a >= b: when a is nil the first holds and the second does not.
    return false;
  }
  switch (op) {
    case Operator::Less: return order < 0;
    case Operator::LessOrEqual: return order <= 0;
    case Operator::Greater: return order > 0;
    case Operator::GreaterOrEqual: return order >= 0;
    default: return false;
  }
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: std::toupper is undefined for negative char values, which bytes of
    // non-ASCII text can be.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Holds the position in the text and the next unused argument. Text and arguments are only
// referred to, so both must outlive the parser. After a failure the position is not restored; the
// parse as a whole is given up.
class Parser {
 public:
  Parser(std::string_view text, const std::vector<NSAny>& arguments) : text_(text), arguments_(arguments) {}

  std::unique_ptr<NSPredicate::Node> parse() {
    auto node = parseOr();
    skipSpace();
    // Succeeds only when text and arguments are both used up, so "a == 1 b" fails, and so does a
    // format with a spare argument.
    if (!node || pos_ != text_.size() || nextArgument_ != arguments_.size()) return nullptr;
    return node;
  }

 private:
  using Node = NSPredicate::Node;

  void skipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  // Consumes the symbol (such as "&&") when it comes next.
  bool symbol(std::string_view s) {
    skipSpace();
    // Checks a prefix only, whatever follows it: "<" also matches the start of "<=". Callers have
    // to try longer symbols first or rule them out.
    if (text_.substr(pos_, s.size()) != s) return false;
    pos_ += s.size();
    return true;
  }

  // The name that comes next, without consuming it.
  std::string_view peekWord() {
    skipSpace();
    std::size_t end = pos_;
    if (end < text_.size() && isNameStart(text_[end])) {
      while (end < text_.size() && isNamePart(text_[end])) ++end;
    }
    // Empty when no name comes next. Leading space has been skipped by then, which does no harm as
    // space carries no meaning between tokens.
    return text_.substr(pos_, end - pos_);
  }

  bool word(std::string_view w) {
    // Compares the whole name, so "ORDER" is not taken for OR followed by "DER".
    if (!sameWord(peekWord(), w)) return false;
    pos_ += w.size();
    return true;
  }

  std::unique_ptr<Node> join(Node::Type type, std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
    // Returning null also ends the loops in parseOr and parseAnd, since they test left before
    // going on.
    if (++nodes_ > kMaxNodes) return nullptr;
    auto node = std::make_unique<Node>();
    node->type = type;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  // Operands come from parseAnd, which makes AND bind tighter: "a == 1 OR b == 2 AND c == 3"
  // becomes Or(a, And(b, c)). Chains nest to the left, so a OR b OR c becomes Or(Or(a, b), c).
  std::unique_ptr<Node> parseOr() {
    auto left = parseAnd();
    while (left && (symbol("||") || word("OR"))) {
      auto right = parseAnd();
      if (!right) return nullptr;
      left = join(Node::Type::Or, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> parseAnd() {
    auto left = parseNot();
    while (left && (symbol("&&") || word("AND"))) {
      auto right = parseNot();
      if (!right) return nullptr;
      left = join(Node::Type::And, std::move(left), std::move(right));
    }
    return left;
  }

  std::unique_ptr<Node> parseNot() {
    // Each NOT and each opening parenthesis comes back through here, so this one counter bounds
    // the parser's own recursion. Leave lowers it again on every later return, which makes it
    // measure nesting and not the total.
    if (++depth_ > kMaxDepth) return nullptr;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    skipSpace();
    // A "!" directly followed by "=" is left alone, as it belongs to the operator "!=". NOT
    // applies to the next operand only: "NOT a == 1 AND b == 2" negates just the first comparison.
    if ((pos_ < text_.size() && text_[pos_] == '!' && text_.substr(pos_, 2) != "!=" && symbol("!")) || word("NOT")) {
      auto operand = parseNot();
      if (!operand) return nullptr;
      return join(Node::Type::Not, std::move(operand), nullptr);
    }
    // Parentheses group whole predicates, not values: "(a) == 1" fails because parseOr expects a
    // comparison inside them.
    if (symbol("(")) {
      auto inner = parseOr();
      if (!inner || !symbol(")")) return nullptr;
      return inner;
    }
    // Has to come before parseComparison, which refuses these words as key paths.
    for (bool value : {true, false}) {
      if (word(value ? "TRUEPREDICATE" : "FALSEPREDICATE")) {
        auto node = std::make_unique<Node>();
        node->value = value;
        return node;
      }
    }
    return parseComparison();
  }

  // Either side may be a key path or a constant, so "3 < pid" and "1 == 1" both parse.
  std::unique_ptr<Node> parseComparison() {
    auto lhs = parseExpression();
    if (!lhs) return nullptr;
    auto op = parseOperator();
    if (!op) return nullptr;
    auto rhs = parseExpression();
    if (!rhs || ++nodes_ > kMaxNodes) return nullptr;
    auto node = std::make_unique<Node>();
    node->type = Node::Type::Comparison;
    node->lhs = std::move(*lhs);
    node->rhs = std::move(*rhs);
    node->op = *op;
    return node;
  }

  std::optional<Operator> parseOperator() {
    // Longest symbols first.
    static const std::pair<std::string_view, Operator> kOperators[] = {
        {"==", Operator::Equal},         {"!=", Operator::NotEqual},       {"<>", Operator::NotEqual},
        {"<=", Operator::LessOrEqual},   {"=<", Operator::LessOrEqual},    {">=", Operator::GreaterOrEqual},
        {"=>", Operator::GreaterOrEqual}, {"=", Operator::Equal},          {"<", Operator::Less},
        {">", Operator::Greater},
    };
    // The first match wins. If "=" came before "=>", then "a => 3" would be read as an equality
    // and fail at the ">" left behind.
    for (const auto& [text, op] : kOperators) {
      if (symbol(text)) return op;
    }
    return std::nullopt;
  }

  static Expression constant(NSAny value) {
    Expression e;
    e.constant = std::move(value);
    return e;
  }

  std::optional<Expression> parseExpression() {
    skipSpace();
    if (pos_ >= text_.size()) return std::nullopt;
    char c = text_[pos_];
    if (c == '%') return parsePlaceholder();
    if (c == '"' || c == '\'') return parseText();
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) return parseNumber();
    if (!isNameStart(c)) return std::nullopt;
    static const std::pair<std::string_view, bool> kBooleans[] = {{"YES", true}, {"TRUE", true}, {"NO", false}, {"FALSE", false}};
    // Whole names only: "YES" is a constant while "YESTERDAY" goes on to be a key path.
    for (const auto& [name, value] : kBooleans) {
      if (word(name)) return constant(NSNumber::numberWithBool(value));
    }
    if (word("NIL") || word("NULL")) return constant(NSAny());
    // Refusing these words as key paths makes a missing operand an error: in "a == AND b == 1" the
    // AND is not read as a property.
    for (const char* reserved : {"AND", "OR", "NOT", "TRUEPREDICATE", "FALSEPREDICATE"}) {
      if (sameWord(peekWord(), reserved)) return std::nullopt;
    }
    Expression e;
    e.isKeyPath = true;
    std::size_t start = pos_;
    while (true) {
      while (pos_ < text_.size() && isNamePart(text_[pos_])) ++pos_;
      // A dot is taken only when a name follows it. In "a.b.1" the path ends at "a.b", and the
      // remaining ".1" then makes the parse fail.
      if (pos_ + 1 < text_.size() && text_[pos_] == '.' && isNameStart(text_[pos_ + 1])) {
        ++pos_;
        continue;
      }
      break;
    }
    e.keyPath = std::string(text_.substr(start, pos_ - start));
    return e;
  }

  std::optional<Expression> parsePlaceholder() {
    if (pos_ + 1 >= text_.size()) return std::nullopt;
    char kind = text_[pos_ + 1];
    if (kind != '@' && kind != 'K') return std::nullopt;
    pos_ += 2;
    if (nextArgument_ >= arguments_.size()) return std::nullopt;
    // Arguments are matched to placeholders purely by position, %@ and %K drawing on the same
    // sequence.
    const NSAny& argument = arguments_[nextArgument_++];
    if (kind == '@') return constant(argument);
    const NSString* path = argument.asString();
    if (!path) return std::nullopt;
    Expression e;
    e.isKeyPath = true;
    // The text becomes the path as it is, without the name checks applied to paths written in the
    // format.
    e.keyPath = path->UTF8String();
    return e;
  }

  std::optional<Expression> parseText() {
    char quote = text_[pos_++];
    std::string value;
    // Only the quote that opened the text closes it, so "it's" in double quotes needs no escape.
    while (pos_ < text_.size() && text_[pos_] != quote) {
      char c = text_[pos_++];
      if (c == '\\') {
        // A backslash at the very end has nothing to escape.
        if (pos_ >= text_.size()) return std::nullopt;
        char escaped = text_[pos_++];
        switch (escaped) {
          case 'n': c = '\n'; break;
          case 't': c = '\t'; break;
          case '\\':
          case '"':
          case '\'': c = escaped; break;
          default: return std::nullopt;
        }
      }
      value += c;
    }
    if (pos_ >= text_.size()) return std::nullopt;  // no closing quote
    ++pos_;
    return constant(NSString(value));
  }

  // Reads the sign, then either 0x digits or decimal digits with an optional fraction and
  // exponent. Whole numbers go to integer() to stay exact; a fraction or exponent gives a double,
  // so "5." and "1e3" are doubles though their values are whole.
  std::optional<Expression> parseNumber() {
    std::size_t start = pos_;
    bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    std::size_t digits = pos_;
    // Tested before the decimal digits, which would otherwise stop after the 0 and leave "x10"
    // unread.
    if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
      pos_ += 2;
      std::size_t hexStart = pos_;
      while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      return integer(text_.substr(hexStart, pos_ - hexStart), 16, negative);
    }
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    // Catches a minus sign with no digit after it.
    if (pos_ == digits) return std::nullopt;
    bool isDecimal = false;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      isDecimal = true;
      ++pos_;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      isDecimal = true;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      std::size_t exponent = pos_;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      if (pos_ == exponent) return std::nullopt;
    }
    if (pos_ < text_.size() && isNamePart(text_[pos_])) return std::nullopt;  // "12abc"
    if (!isDecimal) return integer(text_.substr(digits, pos_ - digits), 10, negative);
    // Starts at the sign, so std::strtod applies it; the integer paths get digits only and apply
    // it themselves.
    std::string number(text_.substr(start, pos_ - start));
    return constant(NSNumber::numberWithDouble(std::strtod(number.c_str(), nullptr)));
  }

  // An integer literal: signed when it fits, else unsigned, else a double.
  std::optional<Expression> integer(std::string_view digits, int base, bool negative) {
    // Refuses "0x" without digits and a literal running into a name, such as "0x1G".
    if (digits.empty() || (pos_ < text_.size() && isNamePart(text_[pos_]))) return std::nullopt;
    unsigned long long magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (ec == std::errc() && end == digits.data() + digits.size()) {
      if (!negative) {
        // 9223372036854775807 is still signed; 9223372036854775808 is the first to become
        // unsigned.
        if (magnitude <= 0x7FFFFFFFFFFFFFFFULL) return constant(NSNumber::numberWithLongLong(static_cast<long long>(magnitude)));
        return constant(NSNumber::numberWithUnsignedLongLong(magnitude));
      }
      if (magnitude <= 0x8000000000000000ULL) {
        // Subtracting in unsigned arithmetic reaches -2^63, whose magnitude has no positive long
        // long to negate.
        return constant(NSNumber::numberWithLongLong(static_cast<long long>(0 - magnitude)));
      }
    }
    // Reached when the magnitude exceeds 64 bits or a negative one exceeds 2^63. The digits are
    // summed as a double: hexadecimal "1F" would go 1, then 1 * 16 + 15 = 31.
    double value = 0;
    for (char d : digits) value = value * base + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10);
    return constant(NSNumber::numberWithDouble(negative ? -value : value));
  }

  // Bounds on nesting and on size, so that evaluating and freeing a predicate (which
  // recurse) stay within the stack.
  static constexpr int kMaxDepth = 200;
  // Chains of AND and OR deepen the tree without deepening the nesting: each further operator puts
  // the earlier tree one level down on the left. The depth limit does not see that, so the size is
  // bounded as well.
  static constexpr int kMaxNodes = 4096;
  int nodes_ = 0;
  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  const std::vector<NSAny>& arguments_;
  std::size_t nextArgument_ = 0;
};

}  // namespace

bool NSPredicate::Node::evaluate(const NSKeyValueCoding* object) const {
  switch (type) {
    case Type::Constant: return value;
    case Type::Not: return !left->evaluate(object);
    // The right side is skipped once the left decides, so its key paths are then not read from the
    // object.
    case Type::And: return left->evaluate(object) && right->evaluate(object);
    case Type::Or: return left->evaluate(object) || right->evaluate(object);
    case Type::Comparison: return compare(lhs.valueFor(object), op, rhs.valueFor(object));
  }
  return false;
}

NSPredicate::NSPredicate(std::unique_ptr<Node> root) : root_(std::move(root)) {}
// Defaulted here, where Node is complete, because std::unique_ptr needs the full type to delete
// it.
NSPredicate::~NSPredicate() = default;

std::shared_ptr<NSPredicate> NSPredicate::predicateWithFormat(std::string_view format,
                                                              const std::vector<NSAny>& arguments) {
  // The parser lives only for this statement. Key paths are copied into the nodes, so the
  // predicate does not depend on the format text afterwards.
  auto root = Parser(format, arguments).parse();
  if (!root) return nullptr;
  return std::make_shared<NSPredicate>(std::move(root));
}

std::shared_ptr<NSPredicate> NSPredicate::predicateWithValue(bool value) {
  auto root = std::make_unique<Node>();
  root->value = value;
  return std::make_shared<NSPredicate>(std::move(root));
}

// Needs a non-null root, which both factories provide.
bool NSPredicate::evaluateWithObject(const NSKeyValueCoding* object) const { return root_->evaluate(object); }
