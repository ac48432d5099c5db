/*
 * Describes the exception in flight by asking the C++ runtime for its type, then rethrowing it
 * locally to reach its text.
 */
#include "HostAPI/CaughtException.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace HostAPI {

namespace {
std::string Demangled(const char* name) {
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free; on failure the mangled name
  // is returned.
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && readable != nullptr ? std::string(readable.get()) : std::string(name);
}
}  // namespace

CaughtException DescribeCaught() {
  CaughtException out;
  const std::type_info* type = abi::__cxa_current_exception_type();
  out.type = type != nullptr ? Demangled(type->name()) : "unknown";
  try {
    // With no exception being handled, this would call std::terminate.
    throw;
  } catch (const std::exception& e) {
    out.text = e.what();
  } catch (...) {
  }
  return out;
}

}  // namespace HostAPI
