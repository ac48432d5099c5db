// CFrameListLuaHandler: the script host of listing and machine-file scripts;
// CFrameListScript: one loaded script file in its own host.
//
// Listing and machine-file scripts are the user's own tools from the data folders
// (the user settings folder first, then the data folders): they write files and
// run with Lua's standard libraries, the ac_ functions, sp_request with the plank
// and element requests, the spreadsheet library xl and the COM bridge's stand-in.
// They are trusted as code of the installation; each load writes the file it ran
// to the notices, and a refused chunk (precompiled, holding a zero byte) is never
// run.
//
// Guarantees:
//   - a host is made whole or not at all; a spreadsheet library that cannot be
//     registered is noted once while the add-on is loaded and leaves xl out (a
//     script that uses it meets a script error);
//   - a script is loaded into a host of its own, so every run starts from a state
//     in which nothing of an earlier run is left.
#pragma once
#include <memory>
#include <string>

#include "Elements/ElemLua.hpp"

class CFrameServices;

class CFrameListLuaHandler : public CFrameElemParentLua {
 public:
  explicit CFrameListLuaHandler(const CFrameServices& services);
  ~CFrameListLuaHandler() override;
};

// Forgets that the spreadsheet library's failure was noted (as a fresh load of the
// add-on does).
void ResetListXlNotice();

// The longest file extension kept from a script's init callback (bytes).
constexpr std::size_t kListExtensionMax = 31;

class CFrameListScript {
 public:
  explicit CFrameListScript(const CFrameServices& services);
  ~CFrameListScript();
  CFrameListScript(const CFrameListScript&) = delete;
  CFrameListScript& operator=(const CFrameListScript&) = delete;

  // Sets gsManu, keeps the path and loads and runs the file; false with the
  // script's error text.
  bool Load(const std::string& path, std::string& error);

  CFrameListLuaHandler& Host() { return *host_; }
  const std::string& Path() const { return path_; }
  // The extension the init callback gave (at most kListExtensionMax bytes).
  std::string extension;

 private:
  std::unique_ptr<CFrameListLuaHandler> host_;
  std::string path_;
};
