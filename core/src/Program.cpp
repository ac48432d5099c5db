// CFrameProgram: the registry's slots, its clearing and the program in use.
#include "Core/Program.hpp"

#include <atomic>

#include "Core/FrameSettings.hpp"
#include "Core/XmlBase.hpp"

namespace {

CFrameProgram* gInstalled = nullptr;

// The program of a process without the module, over the settings' services.
// The data files' registry is made first, so that it outlives the entries' files.
CFrameProgram& ProcessProgram() {
  static const bool registryMade = (CFrameXmlBase::PrepareRegistry(), true);
  static CFrameProgram program(Settings().Services());
  (void)registryMade;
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
