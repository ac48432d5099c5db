/*
 * Runs kl::CEval over tables of expressions and checks the value, the error text and the order in
 * which a name is looked up. Eval reports failure by returning false with a text in GetError,
 * while EvalX throws that text after the expression. Names go to the installed hook first and then
 * to the evaluator's own symbols. A CEvalSymHookHandler installs itself as the hook and puts the
 * replaced one back when its scope ends, so handlers must be destroyed in reverse order of
 * creation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "SpText/Eval.hpp"

namespace {

// Answers x and fails on "broken"; other names come back as unknown, which lets the lookup go on.
// The eval pointer must be set before "broken" is evaluated, because that branch reports its error
// through it.
struct MapHook : kl::IEvalSymHook {
  kl::CEval* eval = nullptr;
  Int32 LookupSymbol(const char* name, double& value) override {
    // Each request is logged with a closing semicolon, so a search for "width;" finds the end of a
    // name and not just the start of a longer one.
    asked += name;
    asked += ';';
    if (std::string(name) == "x") {
      value = x;
      return kl::kEvalSymFound;
    }
    if (std::string(name) == "broken") {
      eval->SetError("hook failed");
      return kl::kEvalSymFailed;
    }
    return kl::kEvalSymUnknown;
  }
  double x = 7;
  std::string asked;
};

// Nested(2) gives "((5))". The count must not be negative, since the cast to size_t would turn it
// into a huge length.
std::string Nested(int pairs) { return std::string(static_cast<std::size_t>(pairs), '(') + "5" + std::string(static_cast<std::size_t>(pairs), ')'); }

}  // namespace

TEST(Eval, Values) {
  struct Case {
    std::string expr;
    double value;
  } cases[] = {
      {"", 0},           {"   ", 0},          {"1 + 2^2*3", 13},   {"2^3^2", 64},     {"(1+2)*3", 9},
      {"10/4", 2.5},     {"-pi", -M_PI},      {"PI", M_PI},        {"round(2.5)", 3}, {"round(-2.5)", -3},
      {"abs(-3)", 3},    {"(1+2", 3},         {"1+2)", 3},         {"8-2-1", 5},      {"2*3-4/2", 4},
      {"cos(0)+sin(0)", 1}, {"2*-3", -6},     {"1 = 1", 1},        {"\t1\n+\r1", 2},  {"1e2", 100},
      {Nested(99), 5},
  };
  kl::CEval e;
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a call that leaves v untouched is noticed even
    // where the result is 0.
    double v = -1;
    EXPECT_TRUE(e.Eval(c.expr.c_str(), v)) << c.expr << ": " << e.GetError();
    EXPECT_DOUBLE_EQ(v, c.value) << c.expr;
    EXPECT_STREQ(e.GetError(), "");
  }
}

// A minus sign must stand directly before a number or name: "-pi" works, "- 1" and "-(1)" do not.
// A comparison is accepted at the top level but not within parentheses. The brackets in a message
// show the text left at the point of failure, or the name that was not found.
TEST(Eval, Errors) {
  struct Case {
    std::string expr;
    const char* error;
  } cases[] = {
      {"- 1", "excpected number or variable [ 1]"},
      {"-(1)", "excpected number or variable [(1)]"},
      {"+1", "excpected number or variable [+1]"},
      {"sin (0)", "unknown symbol [sin]"},
      {"(y = 1)", "expected operator [1)]"},
      {"1/0.00000000001", "division by zero []"},
      {"1+2)*3", "unexpected end of expression, unused part [*3]"},
      {"1 2", "expected operator [2]"},
      {"foo*2", "unknown symbol [foo]"},
      {Nested(100), "recursion overflow [5))"},
      {"round(3e9)", "round: value out of range []"},
      {"round(-2147483649)", "round: value out of range []"},
  };
  kl::CEval e;
  // With y known, "(y = 1)" gets past the name and fails at the comparison instead of as an
  // unknown symbol.
  e.symbols["y"] = 1;
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_FALSE(e.Eval(c.expr.c_str(), v)) << c.expr;
    // Only the start of the message is compared, so a case may list a prefix: for 100 pairs "[5))"
    // stands for the 5 and a long run of closing parentheses.
    EXPECT_EQ(std::string(e.GetError()).substr(0, std::strlen(c.error)), c.error) << c.expr;
  }
  double v = 0;
  EXPECT_TRUE(e.Eval("round(2147483647.2)", v));  // the edge of the range still rounds
  EXPECT_DOUBLE_EQ(v, 2147483647);
}

TEST(Eval, TooLongExpressionIsAnErrorNotATruncation) {
  kl::CEval e;
  // One digit and kInputSize - 2 blanks make kInputSize - 1 characters, which leaves one place for
  // the terminator.
  std::string expr = "1" + std::string(kl::CEval::kInputSize - 2, ' ');  // 8191 characters
  double v = 0;
  EXPECT_TRUE(e.Eval(expr.c_str(), v));
  expr = "1" + std::string(kl::CEval::kInputSize - 3, ' ') + "+1";  // 8192: "+1" would be lost
  EXPECT_FALSE(e.Eval(expr.c_str(), v));
  EXPECT_NE(std::string(e.GetError()).find("too long"), std::string::npos);
  EXPECT_THROW(e.EvalX(expr.c_str()), std::runtime_error);
}

TEST(Eval, HooksLookupAndComparison) {
  kl::CEval e;
  MapHook hook;
  hook.eval = &e;
  e.hook = &hook;
  e.symbols["width"] = 3;
  double v = 0;
  // The hook's x is 7 and 2*3+1 is 7, so the comparison yields 1. With x at 6 the same expression
  // yields 0. The capital X also reaches the hook as "x".
  ASSERT_TRUE(e.Eval("X = 2*3+1", v));
  EXPECT_EQ(v, 1);
  hook.x = 6;
  ASSERT_TRUE(e.Eval("x = 2*3+1", v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(e.Eval("Width*x", v));  // the hook passes width on to the own lookup
  EXPECT_EQ(v, 18);
  EXPECT_NE(hook.asked.find("width;"), std::string::npos);  // asked in lower case
  EXPECT_FALSE(e.Eval("broken+1", v));
  EXPECT_STREQ(e.GetError(), "hook failed");
  try {
    e.EvalX("2*Nothing");
    FAIL();
  } catch (const std::runtime_error& ex) {
    // The message quotes the expression in lower case, although it was passed with a capital N.
    EXPECT_STREQ(ex.what(), "2*nothing: unknown symbol [nothing]");
  }
  // The evaluator stays usable after a failure.
  EXPECT_DOUBLE_EQ(e.EvalX("1+1"), 2);
}

TEST(Eval, ChainedHooksPassUnknownNamesOnAndUnwind) {
  kl::CEval e;
  MapHook outer;
  outer.eval = &e;
  outer.x = 1;
  e.hook = &outer;
  e.symbols["width"] = 3;
  {
    struct Inner : kl::IEvalSymHook {
      Int32 LookupSymbol(const char* name, double& value) override {
        if (std::string(name) != "y") return kl::kEvalSymUnknown;
        value = 10;
        return kl::kEvalSymFound;
      }
    } innerHook;
    kl::CEvalSymHookHandler inner(e, innerHook);
    EXPECT_EQ(e.hook, &inner);
    // Three sources add up: y is 10 from innerHook, x is 1 from outer, and width is 3 from the
    // symbols.
    EXPECT_DOUBLE_EQ(e.EvalX("y+x+width"), 14) << "own name, the replaced hook's, the evaluator's";
    {
      MapHook shadow;  // a further hook shadows x and fails "broken" on its own
      shadow.eval = &e;
      shadow.x = 100;
      kl::CEvalSymHookHandler front(e, shadow);
      EXPECT_DOUBLE_EQ(e.EvalX("x+y"), 110);
      double v = 0;
      EXPECT_FALSE(e.Eval("broken", v)) << "a failure is the answer, not passed on";
      // The front hook's failure ended the search, so outer was never asked for the name.
      EXPECT_EQ(outer.asked.find("broken"), std::string::npos);
    }
    EXPECT_EQ(e.hook, &inner) << "each handler puts back the hook it replaced";
  }
  EXPECT_EQ(e.hook, &outer);
  EXPECT_DOUBLE_EQ(e.EvalX("x"), 1);
}

TEST(Eval, OverrideAppendsUnknownSymbol) {
  // An override may set its own error and still return unknown; the evaluator then appends its
  // message after a comma instead of replacing the text. The dot belongs to the name, so "a.b" is
  // looked up as one symbol.
  struct Strict : kl::CEval {
    Int32 LookupSymbol(const char* name, double& value) override {
      SetError("no table for %s", name);
      return kl::kEvalSymUnknown;
    }
  } e;
  double v = 0;
  EXPECT_FALSE(e.Eval("a.b", v));
  EXPECT_STREQ(e.GetError(), "no table for a.b, Unknown symbol [a.b]");
}
