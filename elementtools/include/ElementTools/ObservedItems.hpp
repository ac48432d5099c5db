// The items a dialog listens to: each is attached to its observer when added and
// detached again, last first, when the list goes. A dialog keeps the list as its
// last member, so that its items (declared before) outlive it and its observer
// bases are still there while it detaches.
#pragma once
#include <functional>
#include <vector>

class CFrameObservedItems {
 public:
  CFrameObservedItems() = default;
  ~CFrameObservedItems() {
    while (!detach_.empty()) {
      detach_.back()();
      detach_.pop_back();
    }
  }
  CFrameObservedItems(const CFrameObservedItems&) = delete;
  CFrameObservedItems& operator=(const CFrameObservedItems&) = delete;

  // Attaches each item to the observer (the item's own Attach picks the observer
  // kind it takes).
  template <class Observer, class... Items>
  void Add(Observer& observer, Items&... items) {
    (AddOne(observer, items), ...);
  }

 private:
  template <class Observer, class Item>
  void AddOne(Observer& observer, Item& item) {
    item.Attach(observer);
    detach_.push_back([&observer, &item] { item.Detach(observer); });
  }
  std::vector<std::function<void()>> detach_;
};
