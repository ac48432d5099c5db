// kl::CEval: evaluator of the small numeric expressions of data files and presets.
//
// Numbers, + - * / ^, the comparison =, parentheses, sin( cos( abs( round( and pi;
// every other name comes from the symbol hook or from LookupSymbol. Operators are
// left-associative. Errors are short texts quoting the rest of the lower-cased
// expression where evaluation stopped. An expression is never evaluated in part: one
// longer than the input buffer is an error, as is round() of a value outside 32 bits.
#pragma once
#include <map>
#include <string>

#include "GSRoot/Definitions.hpp"

namespace kl {

class CEval;

// Answers of a symbol lookup.
constexpr Int32 kEvalSymFound = 0;     // value written
constexpr Int32 kEvalSymUnknown = 1;   // not one of this hook's names
constexpr Int32 kEvalSymFailed = 2;    // the hook wrote an error with CEval::SetError

class IEvalSymHook {
 public:
  virtual ~IEvalSymHook() = default;
  // name is lower case. A hook installed for a while keeps the previous hook pointer,
  // may pass names it does not know on to it, and puts it back when done.
  virtual Int32 LookupSymbol(const char* name, double& value) = 0;
};

class CEval;

// Puts a hook in front of the evaluator's current one for its own life: a name the
// hook does not know (kEvalSymUnknown) goes on to the hook it replaced, and the
// destructor puts that hook back. Handlers live on the stack, so they unwind in order.
class CEvalSymHookHandler : public IEvalSymHook {
 public:
  CEvalSymHookHandler(CEval& eval, IEvalSymHook& hook);
  ~CEvalSymHookHandler() override;
  CEvalSymHookHandler(const CEvalSymHookHandler&) = delete;
  CEvalSymHookHandler& operator=(const CEvalSymHookHandler&) = delete;
  Int32 LookupSymbol(const char* name, double& value) override;

 private:
  IEvalSymHook& hook_;
  IEvalSymHook* previous_;
  CEval& eval_;
};

class CEval {
 public:
  static constexpr int kInputSize = 8192;  // expressions hold at most kInputSize - 1 characters
  static constexpr int kErrorSize = 256;
  static constexpr int kMaxDepth = 100;    // nested levels (groups and precedence steps)

  CEval();
  virtual ~CEval() = default;

  // True and value; false with the error text set. A blank expression gives 0.
  bool Eval(const char* expression, double& value);
  // The value; throws std::runtime_error "<expression>: <error>" on failure.
  double EvalX(const char* expression);

  // The own symbols (exact names); overrides may answer kEvalSymFailed after SetError.
  virtual Int32 LookupSymbol(const char* name, double& value);
  void SetError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const char* GetError() const { return error_; }

  std::map<std::string, double> symbols;
  IEvalSymHook* hook = nullptr;  // consulted before LookupSymbol; callers set and restore it

 private:
  struct Level {
    double value;
    int op;
  };
  bool Prepare(const char* expression);
  bool EvalLevel(Level acc, bool outermost, double& result, int& endOp);
  bool ReadOperand(double& value, int& op);
  bool ReadOperator(int& op);
  bool ReadSymbol(double& value);
  bool Apply(int op, double& acc, double v);
  void SkipBlanks();

  char error_[kErrorSize];
  char input_[kInputSize];
  const char* pos_ = nullptr;
  int depth_ = 0;
};

}  // namespace kl
