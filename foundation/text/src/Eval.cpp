// Precedence-climbing evaluator over a lower-cased copy of the expression.
//
// A level holds an accumulator (value, pending operator). It reads operands and
// the operators after them; a stronger operator opens a deeper level, an equally
// strong one continues, a weaker one ends the level. Only the outermost level goes
// on past a weaker operator, so "=" works only outside groups.
#include "SpText/Eval.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "GSRoot/RealMath.hpp"
#include "SpText/TextFormat.hpp"

namespace kl {
namespace {

// The values double as indexes: ReadOperator turns an offset in kOpChars into an Op, and
// kPrecedence is looked up by the same number. All three must change together. kClose and kEnd
// have precedence 0, so they end any level.
enum Op { kCompare = 0, kAdd, kSub, kMul, kDiv, kPow, kClose, kEnd };
constexpr int kPrecedence[] = {1, 2, 2, 3, 3, 4, 0, 0};
constexpr char kOpChars[] = "=+-*/^)";

// Two values closer than this compare equal; a divisor smaller than this is zero.
constexpr double kEvalEpsilon = 1e-10;
constexpr double kPi = GS::Pi;

// Lower-casing of the Windows-1252 code page.
unsigned char LowerAnsi(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // The accented capitals lie 32 below their small letters; 0xD7 in their midst is the
  // multiplication sign and stays.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

bool IsSymbolChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0xC5: case 0xC4: case 0xD6: case 0xE5: case 0xE4: case 0xF6:
    case '[': case ']': case '_': case '$': case '%': case 0xA3: case '@': case '&':
      return true;
    default:
      return false;
  }
}

// A digit may continue a name but not start one, so "a2" is a symbol while "2a" reads the number 2
// and then fails for want of an operator.
bool IsSymbolStart(unsigned char c) { return IsSymbolChar(c) || c == '_' || c == '.'; }
bool IsSymbolRest(unsigned char c) {
  return IsSymbolChar(c) || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

struct Function {
  // The parenthesis belongs to the name so that a symbol such as "sinus" is not taken for a
  // function. For the same reason "sin (" with a blank is not recognised as one.
  const char* name;  // with its "("
  int len;
};
constexpr Function kFunctions[] = {{"sin(", 4}, {"cos(", 4}, {"abs(", 4}, {"round(", 6}};

}  // namespace

CEval::CEval() {
  error_[0] = '\0';
  input_[0] = '\0';
}

void CEval::SetError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  StrVPrintf(error_, sizeof error_, format, args);
  va_end(args);
}

CEvalSymHookHandler::CEvalSymHookHandler(CEval& eval, IEvalSymHook& hook)
    : hook_(hook), previous_(eval.hook), eval_(eval) {
  // Installs itself as the evaluator's hook and remembers the one before. Handlers must end in the
  // reverse order of their creation, and before the evaluator does, since the destructor writes
  // the old pointer back.
  eval_.hook = this;
}

CEvalSymHookHandler::~CEvalSymHookHandler() { eval_.hook = previous_; }

Int32 CEvalSymHookHandler::LookupSymbol(const char* name, double& value) {
  const Int32 own = hook_.LookupSymbol(name, value);
  // Only an unknown name is passed on to the earlier hook; a failure of the own hook is final.
  if (own != kEvalSymUnknown || previous_ == nullptr) return own;
  return previous_->LookupSymbol(name, value);
}

Int32 CEval::LookupSymbol(const char* name, double& value) {
  auto it = symbols.find(name);
  if (it == symbols.end()) return kEvalSymUnknown;
  value = it->second;
  return kEvalSymFound;
}

bool CEval::Prepare(const char* expression) {
  error_[0] = '\0';
  // A failed evaluation leaves its levels counted, because EvalLevel lowers the depth only on
  // success. This reset makes the evaluator usable again.
  depth_ = 0;
  if (expression == nullptr) expression = "";
  std::size_t len = std::strlen(expression);
  if (len >= static_cast<std::size_t>(kInputSize)) {
    input_[0] = '\0';
    pos_ = input_;
    SetError("expression too long (%zu characters, at most %d)", len, kInputSize - 1);
    return false;
  }
  for (std::size_t i = 0; i <= len; ++i) {
    input_[i] = static_cast<char>(LowerAnsi(static_cast<unsigned char>(expression[i])));
  }
  pos_ = input_;
  return true;
}

bool CEval::Eval(const char* expression, double& value) {
  if (!Prepare(expression)) return false;
  SkipBlanks();
  // A blank expression is not an error; its value is 0.
  if (*pos_ == '\0') {
    value = 0;
    return true;
  }
  double result = 0;
  int endOp = kEnd;
  // Starting with "0 +" lets the first operand go through Apply like all later ones.
  if (!EvalLevel(Level{0, kAdd}, true, result, endOp)) return false;
  // The level also ends at a closing parenthesis; in "1)2" the "2" is left over and is reported
  // here. value is set only on success.
  if (*pos_ != '\0') {
    SetError("unexpected end of expression, unused part [%s]", pos_);
    return false;
  }
  value = result;
  return true;
}

double CEval::EvalX(const char* expression) {
  double value = 0;
  if (Eval(expression, value)) return value;
  char buffer[1024];
  // Prepare empties the input when the expression is too long, and an empty expression never
  // fails, so an empty input_ here means a text that was not stored.
  if (input_[0] != '\0' || expression == nullptr) {
    StrPrintf(buffer, sizeof buffer, "%s: %s", input_, error_);
  } else {
    // The expression did not fit the input: quote its beginning, lower-cased.
    std::string head(expression, std::strlen(expression) > 64 ? 64 : std::strlen(expression));
    for (char& c : head) c = static_cast<char>(LowerAnsi(static_cast<unsigned char>(c)));
    StrPrintf(buffer, sizeof buffer, "%s...: %s", head.c_str(), error_);
  }
  throw std::runtime_error(buffer);
}

void CEval::SkipBlanks() {
  while (*pos_ == ' ' || *pos_ == '\t' || *pos_ == '\r' || *pos_ == '\n') ++pos_;
}

bool CEval::ReadOperator(int& op) {
  SkipBlanks();
  if (*pos_ == '\0') {
    op = kEnd;
    return true;
  }
  const char* hit = std::strchr(kOpChars, *pos_);
  if (hit == nullptr) {
    SetError("expected operator [%s]", pos_);
    return false;
  }
  op = static_cast<int>(hit - kOpChars);
  // Blanks are skipped on both sides of the operator, so pos_ then stands on the next operand or
  // the end.
  ++pos_;
  SkipBlanks();
  return true;
}

bool CEval::ReadSymbol(double& value) {
  const char* start = pos_;
  while (IsSymbolRest(static_cast<unsigned char>(*pos_))) ++pos_;
  int len = static_cast<int>(pos_ - start);
  std::string name(start, static_cast<std::size_t>(len));
  // Tested before any lookup, so neither a hook nor the symbol table can redefine pi.
  if (name == "pi") {
    value = kPi;
    return true;
  }
  Int32 answer = kEvalSymUnknown;
  if (hook != nullptr) answer = hook->LookupSymbol(name.c_str(), value);
  // The hook goes first and can therefore override an entry of the symbol table, which is asked
  // only when the hook does not know the name.
  if (answer == kEvalSymUnknown) answer = LookupSymbol(name.c_str(), value);
  if (answer == kEvalSymFound) return true;
  if (answer == kEvalSymFailed) return false;
  if (error_[0] == '\0') {
    SetError("unknown symbol [%.*s]", len, start);
  } else {
    // error_ is both an argument and the target of the formatting, so its text must be copied
    // first. It can already hold a message here if a lookup set one and still answered unknown.
    std::string previous = error_;
    SetError("%s, Unknown symbol [%.*s]", previous.c_str(), len, start);
  }
  return false;
}

bool CEval::ReadOperand(double& value, int& op) {
  SkipBlanks();
  int function = -1;
  bool group = false;
  if (*pos_ == '(') {
    group = true;
    ++pos_;
  } else {
    for (int f = 0; f < 4; ++f) {
      if (std::strncmp(pos_, kFunctions[f].name, static_cast<std::size_t>(kFunctions[f].len)) == 0) {
        function = f;
        pos_ += kFunctions[f].len;
        break;
      }
    }
  }
  if (group || function >= 0) {
    double inner = 0;
    int endOp = kEnd;
    if (!EvalLevel(Level{0, kAdd}, false, inner, endOp)) return false;
    switch (function) {
      case 0: inner = std::sin(inner); break;
      case 1: inner = std::cos(inner); break;
      case 2: inner = std::fabs(inner); break;
      case 3: {
        // Rounds halves away from zero: 2.5 becomes 3.0 and -2.5 becomes -3.0 before the fraction
        // is cut off.
        double r = inner > 0 ? inner + 0.5 : inner - 0.5;
        r = std::trunc(r);
        // Outside 32 bits (or not a number) the result would be undefined: an error.
        if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
          SetError("round: value out of range [%s]", pos_);
          return false;
        }
        inner = static_cast<double>(static_cast<Int32>(r));
        break;
      }
      default: break;
    }
    value = inner;
    // The group's closing character (or a weaker operator) is consumed; what follows
    // must be an operator or the end.
    return ReadOperator(op);
  }
  double sign = 1;
  if (*pos_ == '-') {
    // The sign belongs to the number and is applied before any operator, so "-2^2" is 4 and "2--3"
    // is 5.
    sign = -1;
    ++pos_;
  }
  unsigned char c = static_cast<unsigned char>(*pos_);
  if (c >= '0' && c <= '9') {
    char* end = nullptr;
    value = std::strtod(pos_, &end);
    pos_ = end;
  } else if (IsSymbolStart(c)) {
    if (!ReadSymbol(value)) return false;
  } else {
    SetError("excpected number or variable [%s]", pos_);
    return false;
  }
  value *= sign;
  return ReadOperator(op);
}

bool CEval::Apply(int op, double& acc, double v) {
  switch (op) {
    case kCompare: acc = std::fabs(acc - v) < kEvalEpsilon ? 1 : 0; break;
    case kAdd: acc += v; break;
    case kSub: acc -= v; break;
    case kMul: acc *= v; break;
    case kDiv:
      // Tested against the epsilon rather than 0, so a divisor left tiny by rounding is an error
      // instead of a huge quotient.
      if (std::fabs(v) < kEvalEpsilon) {
        SetError("division by zero [%s]", pos_);
        return false;
      }
      acc /= v;
      break;
    case kPow: acc = std::pow(acc, v); break;
    default: break;
  }
  return true;
}

// For "2+3*4" the level starts as 0 +, takes 2 and holds 2 +. It then reads 3 with "*" behind it,
// which is stronger, so a deeper level starts as 3 * and returns 12 with the end as operator; 2 +
// 12 gives 14. Every failure returns at once, with result and endOp unset.
bool CEval::EvalLevel(Level acc, bool outermost, double& result, int& endOp) {
  if (++depth_ > kMaxDepth) {
    SetError("recursion overflow [%s]", pos_);
    return false;
  }
  for (;;) {
    double v = 0;
    int f = kEnd;
    if (!ReadOperand(v, f)) return false;
    // A loop, because the deeper level may come back with an operator that is still stronger than
    // the pending one. In "1+2^3*4" the first descent returns 8 and "*", the second 32, and only
    // then is 1 added.
    while (kPrecedence[f] > kPrecedence[acc.op]) {
      if (!EvalLevel(Level{v, f}, false, v, f)) return false;
    }
    int replaced = acc.op;
    if (!Apply(replaced, acc.value, v)) return false;
    acc.op = f;
    // Equal strength stays in this level and so works from left to right, powers included: "2^3^2"
    // is 64.
    if (kPrecedence[f] == kPrecedence[replaced]) continue;
    // In "1+2=3" the sum 3 becomes the accumulator of "=", and the comparison yields 1.
    if (outermost && f != kClose && f != kEnd) continue;
    --depth_;
    result = acc.value;
    endOp = f;
    return true;
  }
}

}  // namespace kl
