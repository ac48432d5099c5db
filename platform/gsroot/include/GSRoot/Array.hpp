// GS::Array<T>: the host's growable array. Indices are checked: an index out of
// range throws std::out_of_range rather than reading past the end.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Index.hpp"

namespace GS {

// Wraps a std::vector and routes element access by index through Check, which throws before the
// vector is touched. Iteration goes straight to the vector's own iterators, without that check.
// References and iterators follow the vector's rules, so growth may invalidate them.
template <class T>
class Array {
 public:
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  Array() = default;
  Array(std::initializer_list<T> items) : items_(items) {}

  void Push(const T& item) { items_.push_back(item); }
  void Push(T&& item) { items_.push_back(std::move(item)); }
  // Moves the last item out before removing its slot. On an empty array GetSize() - 1 wraps round,
  // but the empty flag makes Check throw before that index is used.
  T Pop() {
    T last = std::move(Check(GetSize() - 1, items_.empty()));
    items_.pop_back();
    return last;
  }
  UIndex GetSize() const { return static_cast<UIndex>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  void Clear() { items_.clear(); }
  // Shrinking drops items from the end; growing appends value-initialised ones, so numbers start
  // at 0.
  void SetSize(UIndex size) { items_.resize(size); }

  T& operator[](UIndex i) { return Check(i, i >= items_.size()); }
  const T& operator[](UIndex i) const { return const_cast<Array*>(this)->Check(i, i >= items_.size()); }
  T& GetFirst() { return (*this)[0]; }
  // With no items the index wraps to the largest UIndex, which fails the range test and throws.
  T& GetLast() { return (*this)[GetSize() - 1]; }
  const T& GetFirst() const { return (*this)[0]; }
  const T& GetLast() const { return (*this)[GetSize() - 1]; }

  // Inserts before index i; i == GetSize() appends.
  void Insert(UIndex i, const T& item) {
    // Equality is let through because begin() + size is a valid insertion point: with 3 items, 3
    // appends and 4 throws.
    if (i > items_.size()) throw std::out_of_range("GS::Array::Insert index out of range");
    items_.insert(items_.begin() + i, item);
  }
  void Delete(UIndex i) {
    // Called only for its throw, since erasing at or past end() is undefined.
    Check(i, i >= items_.size());
    items_.erase(items_.begin() + i);
  }
  void DeleteLast() { Delete(GetSize() - 1); }

  // Index of the first equal item, or MaxUIndex when none.
  UIndex FindFirst(const T& item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? MaxUIndex : static_cast<UIndex>(it - items_.begin());
  }
  bool Contains(const T& item) const { return FindFirst(item) != MaxUIndex; }

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  bool operator==(const Array& o) const { return items_ == o.items_; }
  bool operator!=(const Array& o) const { return items_ != o.items_; }

 private:
  // The caller decides the range test, and items_[i] is evaluated only once it has passed.
  T& Check(UIndex i, bool outOfRange) {
    if (outOfRange) throw std::out_of_range("GS::Array index out of range");
    return items_[i];
  }
  std::vector<T> items_;
};

}  // namespace GS
