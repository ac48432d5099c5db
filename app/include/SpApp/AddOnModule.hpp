// One add-on module opened from disk: its exchange record read and checked, its
// entry points callable, closed (dlclose) when the object goes.
//
// Opening succeeds only when the file loads, exports both GetExportedFuncAddrs and
// SetImportedFuncAddrs, answers GetExportedFuncAddrs with success, the version word
// 0x180002, the API version 24000 and all four entry points. Every other case is an
// expected failure and comes back as a message naming the module and what is wrong.
#pragma once
#include <memory>
#include <string>

#include "HostAPI/Exchange.hpp"
#include "HostAPI/FunctionTable.hpp"
#include "SpHost/Host.hpp"

namespace spapp {

class AddOnModule {
 public:
  // The module, or null with *error set.
  static std::unique_ptr<AddOnModule> Open(const std::string& path, std::string* error);
  ~AddOnModule();
  AddOnModule(const AddOnModule&) = delete;
  AddOnModule& operator=(const AddOnModule&) = delete;

  const std::string& Path() const { return path_; }
  const HostAPI::ExchangeRecord& Exchange() const { return exchange_; }

  // The host whose fault log takes an exception escaping an entry point (none:
  // such an exception is still caught, and only answered as a failure).
  void RecordFaultsIn(SpHost::Host* host) { faultHost_ = host; }

  // SetImportedFuncAddrs: the module copies the table.
  GSErrCode Import(const HostAPI::FunctionTable& table);
  // The identify entry's answer (the add-on's kind; an error code is negative).
  Int32 Identify(HostToken token, HostAddOnIdentity* identity);
  GSErrCode RegisterMenu(HostToken token);
  GSErrCode Start(HostToken token);
  GSErrCode Release(HostToken token);

  // Any other exported symbol (for tests that read back what a module saw); null if absent.
  void* Symbol(const char* name) const;

 private:
  AddOnModule(std::string path, void* handle);

  std::string path_;
  void* handle_;
  HostAPI::ExchangeRecord exchange_{};
  SetImportedFuncAddrsFn setImported_ = nullptr;
  SpHost::Host* faultHost_ = nullptr;
};

// "0x81060001" for messages.
std::string HexCode(Int32 code);

}  // namespace spapp
