// Expressions from data files and presets.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "SpText/Eval.hpp"

namespace {
struct Hook : kl::IEvalSymHook {
  kl::CEval* eval = nullptr;
  Int32 LookupSymbol(const char* name, double& value) override {
    if (std::strcmp(name, "w") == 0) {
      value = 600;
      return kl::kEvalSymFound;
    }
    // The failure's message goes through the evaluator itself, so `eval` must be set before the
    // first evaluation.
    if (std::strcmp(name, "bad") == 0) {
      eval->SetError("%s is bad", name);
      return kl::kEvalSymFailed;
    }
    return kl::kEvalSymUnknown;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The fuzzer's bytes have no ending zero, so they are copied; a zero byte inside them ends the
  // expression early.
  std::string expr(reinterpret_cast<const char*>(data), size);
  kl::CEval eval;
  Hook hook;
  hook.eval = &eval;
  eval.hook = &hook;
  eval.symbols["h.x"] = 2.5;
  double v = 0;
  (void)eval.Eval(expr.c_str(), v);
  // A runtime_error is an accepted outcome here; another exception type would end the run.
  try {
    (void)eval.EvalX(expr.c_str());
  } catch (const std::runtime_error&) {
  }
  return 0;
}
