/*
 * Turns a predicate format string and its arguments into a tree of predicate nodes. The text is
 * first split completely into tokens, then read by recursive descent, where OR binds loosest, AND
 * tighter and NOT tightest. Arguments are consumed in the order their formats appear, and the two
 * counts must match. Any failure ends the work and is carried, with an offset into the text,
 * inside the returned predicate. Whether keys exist and values fit is not decided here but when
 * bindPredicate meets an entity.
 */
#include "store/PredicateParser.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// AND, OR and NOT have one kind each, whether written as words or as &&, || and !.
enum class Tok { End, Ident, Dot, LParen, RParen, Comma, Op, And, Or, Not, Format, String, Number };

// The offset counts characters from the start of the format and serves error messages; op has
// meaning only when the kind is Op.
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier, string contents, number text, format letters
  PredicateOperator op = PredicateOperator::Equal;
  std::size_t offset = 0;
};

// The keyword must be given in capitals, as only the text is converted. The final length check
// keeps "android" from matching "AND".
bool upperEquals(const std::string& text, const char* keyword) {
  std::size_t i = 0;
  for (; keyword[i]; ++i)
    if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
  return i == text.size();
}

// Holds only a view of the source, which must stay alive until run returns; the tokens copy their
// text.
class Lexer {
 public:
  explicit Lexer(std::string_view source) : source_(source) {}

  Result<std::vector<Token>> run() {
    std::vector<Token> tokens;
    while (true) {
      while (pos_ < source_.size() && std::isspace(static_cast<unsigned char>(source_[pos_]))) ++pos_;
      Token token;
      token.offset = pos_;
      if (pos_ >= source_.size()) {
        // The list ends with an End token even for empty input. The parser relies on it to look
        // ahead without a bounds check.
        tokens.push_back(token);
        return tokens;
      }
      char c = source_[pos_];
      char next = pos_ + 1 < source_.size() ? source_[pos_ + 1] : '\0';
      // $ and @ are accepted only as a first character, so $x and @count arrive as identifiers and
      // the parser decides where they are allowed.
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '@') {
        std::size_t start = pos_++;
        while (pos_ < source_.size() && (std::isalnum(static_cast<unsigned char>(source_[pos_])) || source_[pos_] == '_'))
          ++pos_;
        token.kind = Tok::Ident;
        token.text = std::string(source_.substr(start, pos_ - start));
        // These words become operators in any letter case, so a key named "or" cannot be typed in
        // a path; it can still be supplied through %K.
        if (upperEquals(token.text, "AND")) token.kind = Tok::And;
        else if (upperEquals(token.text, "OR")) token.kind = Tok::Or;
        else if (upperEquals(token.text, "NOT")) token.kind = Tok::Not;
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '-' && std::isdigit(static_cast<unsigned char>(next)))) {
        // A minus belongs to the number only when a digit follows it. Further on, a sign is taken
        // only straight after e or E, so 1e-5 is one token.
        std::size_t start = pos_++;
        while (pos_ < source_.size() &&
               (std::isdigit(static_cast<unsigned char>(source_[pos_])) || source_[pos_] == '.' ||
                source_[pos_] == 'e' || source_[pos_] == 'E' ||
                ((source_[pos_] == '+' || source_[pos_] == '-') && (source_[pos_ - 1] == 'e' || source_[pos_ - 1] == 'E'))))
          ++pos_;
        token.kind = Tok::Number;
        token.text = std::string(source_.substr(start, pos_ - start));
      } else if (c == '\'' || c == '"') {
        ++pos_;
        std::string text;
        bool closed = false;
        while (pos_ < source_.size()) {
          char d = source_[pos_++];
          // Only the opening kind of quote closes the text, so "it's" needs no escape. A format
          // such as %@ between quotes stays plain text.
          if (d == c) {
            closed = true;
            break;
          }
          if (d == '\\' && pos_ < source_.size()) {
            // \n and \t become control characters; any other escaped character stands for itself,
            // which lets \' appear without closing the text.
            char e = source_[pos_++];
            text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          } else {
            text += d;
          }
        }
        if (!closed) return error("unterminated text", token.offset);
        token.kind = Tok::String;
        token.text = std::move(text);
      } else if (c == '%') {
        ++pos_;
        std::size_t start = pos_;
        while (pos_ < source_.size() && source_[pos_] == 'l') ++pos_;
        if (pos_ >= source_.size()) return error("incomplete format", token.offset);
        char letter = source_[pos_++];
        std::string spec(source_.substr(start, pos_ - start));
        // spec holds the l's plus the letter, so "lld" has length 3 and "d" has length 1. Only
        // number formats may carry l's.
        bool longs = pos_ - start > 1;
        if (letter == '@' || letter == 'K') {
          if (longs) return error("unknown format %" + spec, token.offset);
        } else if (letter != 'd' && letter != 'i' && letter != 'u' && letter != 'f') {
          return error("unknown format %" + spec, token.offset);
        }
        token.kind = Tok::Format;
        // The l's are dropped, so %d and %lld give the same token; the argument brings its own
        // typed value.
        token.text = std::string(1, letter);
      } else {
        ++pos_;
        // Takes the second character only if it matches. pos_ already stands on next at this
        // point, so a successful match moves past it.
        auto two = [&](char second) {
          if (next == second) {
            ++pos_;
            return true;
          }
          return false;
        };
        switch (c) {
          case '.': token.kind = Tok::Dot; break;
          case '(': token.kind = Tok::LParen; break;
          case ')': token.kind = Tok::RParen; break;
          case ',': token.kind = Tok::Comma; break;
          case '&':
            if (!two('&')) return error("lone '&'", token.offset);
            token.kind = Tok::And;
            break;
          case '|':
            if (!two('|')) return error("lone '|'", token.offset);
            token.kind = Tok::Or;
            break;
          case '!':
            // "!=" is a comparison and a lone "!" is NOT. op is set in both cases but ignored for
            // NOT.
            token.kind = two('=') ? Tok::Op : Tok::Not;
            token.op = PredicateOperator::NotEqual;
            break;
          case '=':
            token.kind = Tok::Op;
            // = and == mean the same, and the reversed spellings =< and => are accepted too.
            if (two('=')) token.op = PredicateOperator::Equal;
            else if (two('<')) token.op = PredicateOperator::LessOrEqual;
            else if (two('>')) token.op = PredicateOperator::GreaterOrEqual;
            else token.op = PredicateOperator::Equal;
            break;
          case '<':
            token.kind = Tok::Op;
            if (two('=')) token.op = PredicateOperator::LessOrEqual;
            else if (two('>')) token.op = PredicateOperator::NotEqual;
            else token.op = PredicateOperator::Less;
            break;
          case '>':
            token.kind = Tok::Op;
            token.op = two('=') ? PredicateOperator::GreaterOrEqual : PredicateOperator::Greater;
            break;
          default:
            return error(std::string("unexpected character '") + c + "'", token.offset);
        }
      }
      tokens.push_back(std::move(token));
    }
  }

 private:
  static Error error(const std::string& message, std::size_t offset) {
    return Error::make("store", 30, "predicate: " + message + " at " + std::to_string(offset));
  }
  std::string_view source_;
  std::size_t pos_ = 0;
};

using NodePtr = std::shared_ptr<const PredicateNode>;

// Recursive descent over the token list, which must not be empty. The arguments are held by
// reference and must outlive the parser.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const std::vector<PredicateArgument>& arguments)
      : tokens_(std::move(tokens)), arguments_(arguments) {}

  Result<NodePtr> parse() {
    auto node = parseOr();
    if (!node) return node;
    // Without this check a valid beginning such as a == 1 would hide whatever follows it.
    if (peek().kind != Tok::End) return error("unexpected text");
    // Too few arguments are noticed in nextArgument; a surplus can only be seen once everything is
    // read.
    if (argument_ != arguments_.size()) return error("more arguments than formats");
    return node;
  }

 private:
  const Token& peek() const { return tokens_[index_]; }
  // Stays on the End token once it is reached, so index_ remains valid. The returned reference
  // stays good because tokens_ is not changed while parsing.
  const Token& take() { return tokens_[index_ < tokens_.size() - 1 ? index_++ : index_]; }
  bool accept(Tok kind) {
    if (peek().kind != kind) return false;
    take();
    return true;
  }
  bool peekKeyword(const char* keyword) const { return peek().kind == Tok::Ident && upperEquals(peek().text, keyword); }
  // The offset is that of the next unread token, which may lie after the one that caused the
  // error.
  Error error(const std::string& message) const {
    return Error::make("store", 31, "predicate: " + message + " at " + std::to_string(peek().offset));
  }

  static NodePtr compound(PredicateNode::Kind kind, std::vector<NodePtr> children) {
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    node->children = std::move(children);
    return node;
  }

  // a OR b AND c becomes Or(a, And(b, c)), because each operand is read by parseAnd.
  Result<NodePtr> parseOr() {
    auto first = parseAnd();
    if (!first) return first;
    std::vector<NodePtr> children{*first};
    while (accept(Tok::Or)) {
      auto next = parseAnd();
      if (!next) return next;
      children.push_back(*next);
    }
    // A chain a OR b OR c gives one node with three children, and a single operand is passed up
    // without a wrapper.
    return children.size() == 1 ? children[0] : compound(PredicateNode::Kind::Or, std::move(children));
  }

  Result<NodePtr> parseAnd() {
    auto first = parseNot();
    if (!first) return first;
    std::vector<NodePtr> children{*first};
    while (accept(Tok::And)) {
      auto next = parseNot();
      if (!next) return next;
      children.push_back(*next);
    }
    return children.size() == 1 ? children[0] : compound(PredicateNode::Kind::And, std::move(children));
  }

  Result<NodePtr> parseNot() {
    if (accept(Tok::Not)) {
      // Calling itself allows NOT NOT x. The operand ends before any AND, so NOT a == 1 AND b == 2
      // is And(Not(a == 1), b == 2).
      auto inner = parseNot();
      if (!inner) return inner;
      return compound(PredicateNode::Kind::Not, {*inner});
    }
    if (accept(Tok::LParen)) {
      // Parentheses start again at the loosest level and leave no node of their own.
      auto inner = parseOr();
      if (!inner) return inner;
      if (!accept(Tok::RParen)) return error("')' expected");
      return inner;
    }
    if (peekKeyword("TRUEPREDICATE") || peekKeyword("FALSEPREDICATE")) {
      bool truth = upperEquals(take().text, "TRUEPREDICATE");
      return compound(truth ? PredicateNode::Kind::True : PredicateNode::Kind::False, {});
    }
    return parseComparison();
  }

  Result<NodePtr> parseComparison() {
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::Comparison;
    // Refused by name, since they would otherwise be read as the first key of a path.
    if (peekKeyword("ALL") || peekKeyword("NONE")) return error("ALL and NONE are not supported");
    if (peekKeyword("ANY") || peekKeyword("SOME")) {
      take();
      // The node keeps the ANY form; bindPredicate later finds the to-many key and turns it into a
      // count.
      node->kind = PredicateNode::Kind::AnyComparison;
    }
    if (node->kind == PredicateNode::Kind::Comparison && peekKeyword("SUBQUERY")) return parseSubquery();
    auto path = parseKeyPath();
    if (!path) return path.error();
    node->keyPath = std::move(*path);
    // The key path stands on the left and the value on the right, so 5 == a is rejected by
    // parseKeyPath.
    if (peek().kind != Tok::Op) return error("comparison operator expected");
    node->op = take().op;
    auto value = parseValue();
    if (!value) return value.error();
    node->value = std::move(*value);
    return NodePtr(node);
  }

  // SUBQUERY(collection, $x, member).@count op value
  Result<NodePtr> parseSubquery() {
    take();
    if (!accept(Tok::LParen)) return error("'(' expected after SUBQUERY");
    auto collection = parseKeyPath();
    if (!collection) return collection.error();
    if (!accept(Tok::Comma)) return error("',' expected");
    // The size test rejects a lone "$" with no name behind it.
    if (peek().kind != Tok::Ident || peek().text.size() < 2 || peek().text[0] != '$')
      return error("subquery variable expected");
    // The variable is known only while the member condition is read. It is removed before the
    // result is checked, so an error leaves the stack balanced.
    variables_.push_back(take().text);
    if (!accept(Tok::Comma)) return error("',' expected");
    auto member = parseOr();
    variables_.pop_back();
    if (!member) return member;
    if (!accept(Tok::RParen)) return error("')' expected");
    // peekKeyword ignores letter case, so @count and @COUNT both match.
    if (!accept(Tok::Dot) || !peekKeyword("@COUNT")) return error(".@count expected after SUBQUERY(...)");
    take();
    if (peek().kind != Tok::Op) return error("comparison operator expected");
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::SubqueryCount;
    node->keyPath = std::move(*collection);
    node->children = {*member};
    node->op = take().op;
    auto value = parseValue();
    if (!value) return value.error();
    auto count = std::get_if<StoreValue>(&*value);
    // A literal 3 passes and 3.0 does not. bindPredicate depends on this when it takes the count
    // out of the operand as a StoreValue.
    if (!count || !std::holds_alternative<std::int64_t>(*count)) return error("a count must be an integer");
    node->value = *count;
    return NodePtr(node);
  }

  Result<std::vector<std::string>> splitKeyPath(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
      auto dot = text.find('.', start);
      // On the last part dot is npos, and npos - start still exceeds what is left, so substr
      // returns the rest of the text.
      parts.push_back(text.substr(start, dot - start));
      // Rejects "a..b", ".a", "a." and an empty text.
      if (parts.back().empty()) return error("empty key in key path \"" + text + "\"");
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return parts;
  }

  Result<std::vector<std::string>> parseKeyPath() {
    std::vector<std::string> parts;
    if (peek().kind == Tok::Format) {
      if (take().text != "K") return error("a key path or %K expected");
      auto argument = nextArgument();
      if (!argument) return argument.error();
      auto value = std::get_if<StoreValue>(&argument->operand());
      auto text = value ? std::get_if<std::string>(value) : nullptr;
      if (!text) return error("%K needs a text argument");
      // Keys from %K are used as they stand; the handling of SELF and variables below applies to
      // paths typed in the format.
      return splitKeyPath(*text);
    }
    if (peek().kind != Tok::Ident) return error("key path expected");
    parts.push_back(take().text);
    while (accept(Tok::Dot)) {
      if (peek().kind != Tok::Ident || peekKeyword("@COUNT")) return error("key expected after '.'");
      parts.push_back(take().text);
    }
    // Leading SELF and the innermost subquery variable name the object itself.
    if (upperEquals(parts.front(), "SELF") ||
        (!variables_.empty() && parts.front() == variables_.back())) {
      // With $x as the variable, $x.chapter.id becomes {chapter, id}, relative to the member being
      // tested.
      parts.erase(parts.begin());
      if (parts.empty()) return error("comparing the object itself is not supported");
    }
    // Catches the variable of an outer subquery too, as only the innermost one was removed above.
    for (const auto& part : parts)
      if (part[0] == '$' || part[0] == '@') return error("unknown variable or operator " + part);
    return parts;
  }

  Result<PredicateArgument> nextArgument() {
    if (argument_ >= arguments_.size()) return error("more formats than arguments");
    const auto& argument = arguments_[argument_++];
    // argument_ has already moved on, so the number in the message counts from 1.
    if (argument.unsupported()) return error("argument " + std::to_string(argument_) + ": " + *argument.unsupported());
    return argument;
  }

  // Number formats and %@ are treated alike here: the argument's own operand is returned and the
  // letter is not compared with its type.
  Result<PredicateOperand> parseValue() {
    const Token& token = peek();
    switch (token.kind) {
      case Tok::Format: {
        std::string letter = take().text;
        if (letter == "K") return error("%K is a key path, not a value");
        auto argument = nextArgument();
        if (!argument) return argument.error();
        return argument->operand();
      }
      case Tok::String:
        return PredicateOperand(StoreValue(take().text));
      case Tok::Number: {
        std::string text = take().text;
        if (text.find_first_of(".eE") == std::string::npos) {
          // strtoll sets errno on overflow but does not clear it on success, so an old error would
          // make a valid integer look too large.
          errno = 0;
          long long number = std::strtoll(text.c_str(), nullptr, 10);
          if (errno == 0) return PredicateOperand(StoreValue(static_cast<std::int64_t>(number)));
        }
        // Also receives integers beyond 64 bits: 9223372036854775808 overflows strtoll and is kept
        // as a floating-point value.
        return PredicateOperand(StoreValue(std::strtod(text.c_str(), nullptr)));
      }
      case Tok::Ident:
        // Only unquoted words count as these constants; 'nil' in quotes is ordinary text.
        if (peekKeyword("NIL") || peekKeyword("NULL")) {
          take();
          return PredicateOperand(StoreValue());
        }
        if (peekKeyword("YES") || peekKeyword("TRUE")) {
          take();
          return PredicateOperand(StoreValue(true));
        }
        if (peekKeyword("NO") || peekKeyword("FALSE")) {
          take();
          return PredicateOperand(StoreValue(false));
        }
        return error("a value expected (comparing two key paths is not supported)");
      default:
        return error("a value expected");
    }
  }

  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  const std::vector<PredicateArgument>& arguments_;
  std::size_t argument_ = 0;
  // Variables of the subqueries now open, innermost last.
  std::vector<std::string> variables_;
};

}  // namespace

// The parser runs only if all the text could be split into tokens. Callers get an NSPredicate in
// either case and have to look in it for the error.
NSPredicate parsePredicateFormat(std::string_view format, const std::vector<PredicateArgument>& arguments) {
  auto tokens = Lexer(format).run();
  if (!tokens) return NSPredicate::withError(tokens.error());
  auto root = Parser(std::move(*tokens), arguments).parse();
  if (!root) return NSPredicate::withError(root.error());
  return NSPredicate::withRoot(*root);
}
