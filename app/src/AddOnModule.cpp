/*
 * Loads an add-on's shared library and wraps its entry points so that the host can call them. Open
 * checks the file, resolves the two exported functions, has the module fill its exchange record
 * and accepts it only if the versions match and the four entries are present. The calls then go
 * through Guarded, which turns an exception into APIERR_GENERAL. The object owns the library
 * handle, so the entries work only while it lives.
 */
#include "SpApp/AddOnModule.hpp"

#include "HostAPI/ErrorCodes.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace spapp {

std::string HexCode(Int32 code) {
  // The text takes ten characters and a NUL; -1 becomes 0xFFFFFFFF.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(static_cast<UInt32>(code)));
  return buffer;
}

AddOnModule::AddOnModule(std::string path, void* handle) : path_(std::move(path)), handle_(handle) {}

AddOnModule::~AddOnModule() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::unique_ptr<AddOnModule> AddOnModule::Open(const std::string& path, std::string* error) {
  // Returns a null pointer for Open to hand back, and writes the reason only if the caller passed
  // somewhere to put it.
  auto fail = [&](const std::string& what) {
    if (error != nullptr) *error = "add-on module \"" + path + "\": " + what;
    return nullptr;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("no such file");
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  // A path without a slash would make dlopen search the library path; keep it ours.
  const std::string openPath = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
  // the module's symbols from resolving those of libraries loaded later.
  void* handle = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is fetched once and kept.
    const char* why = dlerror();
    return fail(std::string("cannot be loaded: ") + (why != nullptr ? why : "unknown reason"));
  }
  // The module owns the handle from here on, so each failed return below also closes the library.
  std::unique_ptr<AddOnModule> module(new AddOnModule(path, handle));

  auto getExported = reinterpret_cast<GetExportedFuncAddrsFn>(dlsym(handle, "GetExportedFuncAddrs"));
  if (getExported == nullptr) return fail("does not export GetExportedFuncAddrs");
  module->setImported_ = reinterpret_cast<SetImportedFuncAddrsFn>(dlsym(handle, "SetImportedFuncAddrs"));
  if (module->setImported_ == nullptr) return fail("does not export SetImportedFuncAddrs");

  HostAPI::ExchangeRecord& record = module->exchange_;
  // Zeroing first makes an entry the add-on leaves unset show up as null in the check below.
  std::memset(&record, 0, sizeof record);
  const GSErrCode err = getExported(&record);
  if (err != NoError) return fail("GetExportedFuncAddrs failed with " + HexCode(err));
  // The version words are compared before the entries are looked at, since a record of another
  // layout would have its pointers elsewhere.
  if (record.versionWord != HostAPI::kExchangeVersionWord)
    return fail("version word " + HexCode(static_cast<Int32>(record.versionWord)) + ", this host needs " +
                HexCode(static_cast<Int32>(HostAPI::kExchangeVersionWord)));
  if (record.apiVersion != HostAPI::kApiVersion)
    return fail("API version " + std::to_string(record.apiVersion) + ", this host needs " +
                std::to_string(HostAPI::kApiVersion));
  const char* missing = record.identify == nullptr       ? "identify"
                        : record.registerMenu == nullptr ? "register-menu"
                        : record.start == nullptr        ? "start"
                        : record.release == nullptr      ? "release"
                                                         : nullptr;
  if (missing != nullptr) return fail(std::string("the ") + missing + " entry is missing from the exchange record");
  return module;
}

namespace {
// An exception escaping an entry point is the add-on's fault; the host goes on and
// treats the call as failed rather than letting it unwind through the host, and
// keeps what it caught (the entry, the exception's type and text) in its fault log.
template <class F>
GSErrCode Guarded(SpHost::Host* host, const char* entry, F&& call) {
  try {
    return call();
  } catch (...) {
    // Runs inside the handler, while the exception is still current; without a fault host the
    // exception is only turned into the error code.
    if (host != nullptr) host->RecordCaught("entry point", entry);
    return APIERR_GENERAL;
  }
}
}  // namespace

// The add-on receives the address of the caller's table, not a copy made here.
GSErrCode AddOnModule::Import(const HostAPI::FunctionTable& table) {
  return Guarded(faultHost_, "SetImportedFuncAddrs", [&] { return setImported_(&table); });
}
Int32 AddOnModule::Identify(HostToken token, HostAddOnIdentity* identity) {
  return Guarded(faultHost_, "identify", [&] { return exchange_.identify(token, identity); });
}
GSErrCode AddOnModule::RegisterMenu(HostToken token) {
  return Guarded(faultHost_, "register menu", [&] { return exchange_.registerMenu(token); });
}
GSErrCode AddOnModule::Start(HostToken token) {
  return Guarded(faultHost_, "start", [&] { return exchange_.start(token); });
}
GSErrCode AddOnModule::Release(HostToken token) {
  return Guarded(faultHost_, "release", [&] { return exchange_.release(token); });
}

void* AddOnModule::Symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace spapp
