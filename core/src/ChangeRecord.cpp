// The change record one element keeps during a batch.
#include "Core/ChangeRecord.hpp"

#include "KlHost/ElemAccess.hpp"

CFrameChangeRecord::~CFrameChangeRecord() { ClearMemo(); }

bool CFrameChangeRecord::HasPrevious() const {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&previous);
  for (std::size_t i = 0; i < sizeof previous; ++i)
    if (bytes[i] != 0) return true;
  return false;
}

void CFrameChangeRecord::ClearMemo() {
  kl::DisposeElemMemo(memo);
  std::memset(&memo, 0, sizeof memo);
}
