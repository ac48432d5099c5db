// CallFunction: signature strings, result types and the stack they leave.
#include <gtest/gtest.h>

#include <string>

#include "KlLua/LuaHandler.hpp"

namespace {

// echo hands its arguments back unchanged, so any conversion seen in a test comes from the
// signature codes. notfunction exists but cannot be called, unlike a name that is missing
// altogether.
const char* kScript =
    "function none() end\n"
    "function echo(...) return ... end\n"
    "function pair() return 'a', 'b' end\n"
    "function three() return 1, 2, 3 end\n"
    "function fail(x) error('failed with ' .. tostring(x)) end\n"
    "notfunction = 5\n";

// Gives each test its own state in which kScript has already run, so its functions are globals. A
// fatal failure in SetUp keeps the test body from running.
class LuaCall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.CreateState());
    ASSERT_TRUE(h.LoadString(true, "calls", kScript, err, sizeof err, true)) << err;
  }
  CLuaHandler h;
  char err[256] = {};
};

}  // namespace

TEST_F(LuaCall, ArgumentsAndResultsTravelByTheirCodes) {
  double d = 0;
  Int32 i = 0;
  const char* s = nullptr;
  bool b = false;
  // Letters before '>' say how to read the variadic arguments, and letters after it say what the
  // trailing pointers receive. The C types must match the letters exactly, hence Int32(-7). The
  // leading false keeps the results on the Lua stack, so s still points to a live string.
  ASSERT_TRUE(h.CallFunction(false, nullptr, err, sizeof err, "echo", "dis>dis", 2.5, Int32(-7),
                             "text", &d, &i, &s))
      << err;
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(i, -7);
  EXPECT_STREQ(s, "text");

  // Conversions: numeric text to number, number to text, truncation toward zero.
  ASSERT_TRUE(h.CallFunction(false, nullptr, err, sizeof err, "echo", "sdd>dsi", "3.5", 12.0,
                             -2.9, &d, &s, &i))
      << err;
  // The text "3.5" is read back as a number and 12.0 as the text "12". The -2.9 becomes -2, where
  // rounding down would give -3.
  EXPECT_EQ(d, 3.5);
  EXPECT_STREQ(s, "12");
  EXPECT_EQ(i, -2);

  // b: false only for nil and false.
  struct {
    const char* sig;
    bool expected;
  } bools[] = {{"i>b", true}, {"s>b", true}};
  for (auto& c : bools) {
    b = false;
    // The argument goes through varargs, so its C type has to follow the signature letter. Both
    // values, 0 and the empty string, are true in Lua although 0 is false in C.
    if (c.sig[0] == 'i') {
      ASSERT_TRUE(h.CallFunction(true, nullptr, err, sizeof err, "echo", c.sig, Int32(0), &b));
    } else {
      ASSERT_TRUE(h.CallFunction(true, nullptr, err, sizeof err, "echo", c.sig, "", &b));
    }
    EXPECT_EQ(b, c.expected) << c.sig;
  }
  // Preset to the opposite of the expected value, so a result that was not written would show.
  b = true;
  ASSERT_TRUE(h.CallFunction(true, nullptr, err, sizeof err, "none", ">b", &b));
  EXPECT_FALSE(b);
}

TEST_F(LuaCall, NilAndTypeErrorsGiveTheirTexts) {
  const char* s = "x";
  ASSERT_TRUE(h.CallFunction(false, nullptr, err, sizeof err, "none", ">S", &s)) << err;
  EXPECT_EQ(s, nullptr);
  // The call above kept its nil result, and the cases below expect an empty stack.
  lua_settop(h.State(), 0);

  // Skipped results count in the reported number: with ">.i" the dot passes over 'a', so the
  // failing 'b' is result 2. A bad argument letter is reported without a number.
  struct Case {
    const char* name;
    const char* function;
    const char* signature;
    const char* expected;
  } cases[] = {
      {"nil as s", "none", ">s", "Result 1: expected string"},
      {"nil as d", "none", ">d", "Result 1: expected number"},
      {"text as i", "pair", ">.i", "Result 2: expected number"},
      {"table as s", "three", ">..S", nullptr},  // number 3 is a text: succeeds
      {"unknown result", "three", ">.x", "Result 2: invalid option (x)"},
      {"unknown argument", "echo", "q>d", "invalid option (q)"},
  };
  for (const Case& c : cases) {
    double d = 0;
    const char* t = nullptr;
    const bool ok = h.CallFunction(true, nullptr, err, sizeof err, c.function, c.signature, &d, &t);
    if (c.expected == nullptr) {
      EXPECT_TRUE(ok) << c.name << ": " << err;
      continue;
    }
    EXPECT_FALSE(ok) << c.name;
    EXPECT_STREQ(err, c.expected) << c.name;
    // A failed conversion has to pop the results too, not just a successful call.
    EXPECT_EQ(lua_gettop(h.State()), 0) << c.name;
  }
}

TEST_F(LuaCall, FailingCallsNameTheFunction) {
  EXPECT_FALSE(h.CallFunction(true, nullptr, err, sizeof err, "fail", "i", Int32(9)));
  const std::string text = err;
  EXPECT_EQ(text.rfind("fail: ", 0), 0u) << text;
  EXPECT_NE(text.find("failed with 9"), std::string::npos) << text;
  EXPECT_NE(text.find("stack traceback"), std::string::npos) << text;

  // One name holds the number 5 and the other holds nil; both must give the name prefix and leave
  // nothing on the stack.
  for (const char* missing : {"notfunction", "nosuchfunction"}) {
    EXPECT_FALSE(h.CallFunction(true, nullptr, err, sizeof err, missing, ""));
    EXPECT_EQ(std::string(err).rfind(std::string(missing) + ": ", 0), 0u) << err;
    EXPECT_EQ(lua_gettop(h.State()), 0);
  }
  // The function name is cut to 100 characters in the prefix.
  const std::string longName(150, 'n');
  char big[512];
  EXPECT_FALSE(h.CallFunction(true, nullptr, big, sizeof big, longName.c_str(), ""));
  // The name has 150 letters, so a colon right after the hundredth proves the cut.
  EXPECT_EQ(std::string(big).rfind(std::string(100, 'n') + ": ", 0), 0u);
}

TEST_F(LuaCall, ResultsStayOnTheStackUnlessPopped) {
  lua_State* L = h.State();
  // "*" keeps every result; GetResultNumber reads them from the call's base.
  ASSERT_TRUE(h.CallFunction(false, nullptr, err, sizeof err, "three", ">*"));
  EXPECT_EQ(lua_gettop(L), 3);
  bool ok = false;
  // Indexes start at 0, so index 2 is the third result. Index 3 and -1 lie outside and give 0,
  // which could also be a real result, so ok has to tell the two apart.
  EXPECT_EQ(h.GetResultNumber(2, &ok), 3);
  EXPECT_TRUE(ok);
  EXPECT_EQ(h.GetResultNumber(3, &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(h.GetResultNumber(-1, &ok), 0);
  EXPECT_FALSE(ok);
  lua_settop(L, 0);

  // "**" expects two results and skips both; "." skips one.
  ASSERT_TRUE(h.CallFunction(false, nullptr, err, sizeof err, "three", ">**"));
  // three returns 1, 2 and 3, but the signature asks for two, so the third is dropped and two stay
  // on the stack.
  EXPECT_EQ(lua_gettop(L), 2);
  lua_settop(L, 0);
  ASSERT_TRUE(h.CallFunction(true, nullptr, err, sizeof err, "three", ">.*."));
  EXPECT_EQ(lua_gettop(L), 0);

  // A kept text result stays valid until the stack is reset.
  const char* a = nullptr;
  const char* b = nullptr;
  ASSERT_TRUE(h.CallFunction(false, nullptr, err, sizeof err, "pair", ">ss", &a, &b));
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "b");
  EXPECT_EQ(lua_gettop(L), 2);

  // Calls without a state fail cleanly.
  CLuaHandler empty;
  EXPECT_FALSE(empty.CallFunction(true, nullptr, err, sizeof err, "f", ""));
  EXPECT_EQ(empty.GetResultNumber(0, &ok), 0);
  EXPECT_FALSE(ok);
}
