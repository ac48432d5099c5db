// The drawing pages' guard while they fill their own controls.
#pragma once

// Sets a flag for the scope and gives it back as it was however the scope ends.
struct Filling {
  explicit Filling(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Filling() { flag_ = was_; }
  Filling(const Filling&) = delete;
  Filling& operator=(const Filling&) = delete;
  bool& flag_;
  bool was_;
};
