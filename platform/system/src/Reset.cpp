// The root of the stand-in system and the reset of all its state. A root that
// this module made itself (a private temporary folder) is removed when it is
// replaced and when the program ends; a root given by the caller is never removed.
#include "SpSystem/Reset.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "IO/PathSeparator.hpp"
#include "SystemState.hpp"

namespace fs = std::filesystem;

namespace SpSystem {

namespace {

struct RootState {
  std::string root;     // with trailing separator; empty until first needed
  bool owned = false;   // a private temporary folder made here
  ~RootState() { RemoveOwned(); }
  void RemoveOwned() {
    if (owned && !root.empty()) {
      std::error_code ec;
      fs::remove_all(fs::u8path(root), ec);
    }
    owned = false;
  }
};

RootState& State() {
  static RootState state;
  return state;
}

std::atomic<unsigned> gRootCounter{0};

std::string MakePrivateRoot() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate = base / ("sparvik-root-" + std::to_string(::getpid()) + "-" + std::to_string(gRootCounter++));
    if (fs::create_directory(candidate, ec)) return candidate.u8string();
  }
  throw std::runtime_error("SpSystem: cannot create a temporary root folder under " + base.u8string());
}

void SetRoot(const std::string& root, bool owned) {
  std::error_code ec;
  fs::create_directories(fs::u8path(root), ec);
  std::error_code isDir;
  if (!fs::is_directory(fs::u8path(root), isDir))
    throw std::runtime_error("SpSystem: the root folder " + root + " cannot be created" +
                             (ec ? ": " + ec.message() : std::string()));
  State().root = IO::WithTrailingSeparator(root);
  State().owned = owned;
}

}  // namespace

void Reset(const std::string& root) {
  State().RemoveOwned();
  if (root.empty())
    SetRoot(MakePrivateRoot(), true);
  else
    SetRoot(root, false);
  Internal::ClearFolders();
  Internal::ClearUnansweredPrompts();
  Internal::ClearMessageBoxState();
  Internal::ClearModifierKeys();
  Internal::ClearClipboard();
  Internal::ClearShell();
  Internal::ClearFileDialogs();
  Internal::ClearLanguage();
  Internal::ClearPointInput();
  Internal::ClearWaitCursor();
  Internal::ClearResources();
  Internal::ClearPrograms();
}

std::string GetRoot() {
  RootState& state = State();
  if (state.root.empty()) {
    const char* env = std::getenv("SPARVIK_ROOT");
    if (env != nullptr && *env != 0)
      SetRoot(env, false);
    else
      SetRoot(MakePrivateRoot(), true);
  }
  return state.root;
}

}  // namespace SpSystem
