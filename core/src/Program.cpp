// CFrameProgram: the registry's slots, its clearing and the program in use.
#include "Core/Program.hpp"

#include <atomic>
#include <stdexcept>
#include <string>

#include "Core/FrameSettings.hpp"

namespace {

CFrameProgram* gInstalled = nullptr;

// The program of a process without the module, over the settings' services. It is
// made before the first entry (the data files' registry among them) and so
// outlives every static that holds one.
CFrameProgram& ProcessProgram() {
  static CFrameProgram program(Settings().Services());
  return program;
}

}  // namespace

std::size_t CFrameProgram::NextSlot() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

void CFrameProgram::Clear() {
  while (!made_.empty()) {
    const Made last = made_.back();
    made_.pop_back();
    void* object = slots_[last.slot];
    slots_[last.slot] = nullptr;
    last.destroy(object);
  }
}

CFrameProgram& Program() { return gInstalled != nullptr ? *gInstalled : ProcessProgram(); }

void InstallProgram(CFrameProgram* program) { gInstalled = program; }

void ThrowUnfilledEntry(const char* entry) {
  throw std::logic_error(std::string(entry) + ": the entry is not filled (the add-on's start fills it)");
}
