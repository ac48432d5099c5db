// CFrameProgram: the add-on's process-wide state in one registry: the entries the
// module fills at its start (the hooks through which a lower layer calls up, the
// element generation's steps), the data files' stores and lists, and the little
// state a run keeps between commands. Each library keeps its state as one entry
// type here instead of statics of its own, so the module's load builds it all and
// its unload clears it all.
//
// Guarantees:
//   - an entry is made on first use, from the program's services when its type
//     takes them (T(const CFrameServices&)), else by its default constructor, and
//     lives until Clear;
//   - Clear destroys the entries the last made first, so an entry made from
//     another outlives nothing it reaches;
//   - Program() answers the program the module installed while it is loaded; a
//     process without the module (a test, a tool) gets one of its own, made on
//     first use over the settings' services.
#pragma once
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Services.hpp"

class CFrameProgram {
 public:
  explicit CFrameProgram(const CFrameServices& services) : services_(services) {}
  ~CFrameProgram() { Clear(); }
  CFrameProgram(const CFrameProgram&) = delete;
  CFrameProgram& operator=(const CFrameProgram&) = delete;

  const CFrameServices& Services() const { return services_; }

  // The entry of type T, made on first use.
  template <class T>
  T& Get() {
    const std::size_t slot = SlotOf<T>();
    if (slot < slots_.size() && slots_[slot] != nullptr) return *static_cast<T*>(slots_[slot]);
    return Make<T>(slot);
  }
  // Destroys every entry, the last made first.
  void Clear();
  // How many entries are made.
  std::size_t Count() const { return made_.size(); }

 private:
  struct Made {
    std::size_t slot;
    void (*destroy)(void*);
  };

  static std::size_t NextSlot();
  // One slot per entry type for the process: a type's index, not state.
  template <class T>
  static std::size_t SlotOf() {
    static const std::size_t slot = NextSlot();
    return slot;
  }
  template <class T>
  T& Make(std::size_t slot) {
    std::unique_ptr<T> object;
    if constexpr (std::is_constructible_v<T, const CFrameServices&>)
      object = std::make_unique<T>(services_);
    else
      object = std::make_unique<T>();
    if (slot >= slots_.size()) slots_.resize(slot + 1, nullptr);
    made_.reserve(made_.size() + 1);
    T* raw = object.release();
    slots_[slot] = raw;
    made_.push_back(Made{slot, [](void* p) { delete static_cast<T*>(p); }});
    return *raw;
  }

  const CFrameServices& services_;
  std::vector<void*> slots_;
  std::vector<Made> made_;
};

// The program of the running add-on (see the guarantees above).
CFrameProgram& Program();
// Fails the command that found an entry the module fills at its start empty: a
// logic error naming the entry, which the command's guard logs.
[[noreturn]] void ThrowUnfilledEntry(const char* entry);
// The module's program from its start to its unload (null: none; the process's own
// is used again).
void InstallProgram(CFrameProgram* program);
