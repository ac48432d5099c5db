// CFrameMcList: the machinings of one plank, in stored order, and their storage in
// the plank's parameters "iMc" and "iMcStr".
#pragma once
#include <memory>
#include <vector>

class IFramePlankHandler;

class CFrameMcList {
 public:
  explicit CFrameMcList(IFramePlankHandler* owner) : owner_(owner) {}
  ~CFrameMcList();
  CFrameMcList(const CFrameMcList&) = delete;
  CFrameMcList& operator=(const CFrameMcList&) = delete;

  void Clear();
  IFramePlankHandler* Owner() const { return owner_; }

 private:
  IFramePlankHandler* owner_;
};
