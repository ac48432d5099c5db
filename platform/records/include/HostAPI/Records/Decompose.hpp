// Decomposition of composite elements into their parts: the part id record and the
// interface through which the host hands each part to the caller.
// Part of HostAPI/Records.hpp; include that header.
//
// The host calls GeneratePartElement once per part, in the parts' order, with a part
// record (a single-plane element that is not in the database) and its memo; the
// host owns the memo and frees it after the call. A non-zero result stops the
// decomposition and is the host call's result.
#pragma once
#include <cstddef>
#include "GSRoot/Definitions.hpp"
#include "HostAPI/Records/Basics.hpp"
#include "HostAPI/Records/Element.hpp"
#include "HostAPI/Records/Memo.hpp"

struct API_ElemPartId {
  Int32 main;   // 0: the part's number among the element's parts (0-based)
  Int32 sub;    // 4: reserved, 0
  Int32 floor;  // 8: the element's story index
  UInt8 r0[4];
};
SP_REC_AT(API_ElemPartId, main, 0);
SP_REC_AT(API_ElemPartId, floor, 8);
static_assert(sizeof(API_ElemPartId) == 16, "part id is 16 bytes");

class API_ElementDecomposerInterface {
 public:
  virtual GSErrCode GeneratePartElement(const API_Guid& guid, const API_ElemPartId& partId,
                                        const HostElementRecord& partElem, const HostElementMemo& partMemo) = 0;

 protected:
  ~API_ElementDecomposerInterface() = default;
};
