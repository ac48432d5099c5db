// CFramePlankHandlerLog: the horizontal wall log of a log house, a library-part
// object whose Finnish-named parameters give its ends, its halving and its own
// machining table. CFramePlankHandlerLogCol: the log column, a post with steel
// irons. CFrameTypeLog and CFrameTypeLogCol are their factories; both kinds carry
// kind bit 2.
//
// A log's derived lengths are read on every use, never stored:
//   - tongue allowance of an end: -karap when that end's type is a window tongue
//     ("Window tongue" or "Ikkunareuna", any case), else 0;
//   - begin extension E = allowance of aptyyppi + alkuextra, end extension =
//     allowance of lptyyppi + loppuextra;
//   - halving (H = zzyzx, P = puolitusoff): the upper half kept lifts the bottom by
//     F = H/2 + P; the lower half kept changes the top by O = P - H/2. The visible
//     height is H - F + O.
// Texts are compared as the parameters' UTF-16 texts, case-insensitively over
// Latin-1 letters, so that "YLÄPUOLI POIS" and "Yläpuoli pois" are one halving.
#pragma once
#include <memory>
#include <string>
#include <utility>

#include "Plank/PlankHandler.hpp"
#include "KlHost/StoryInfo.hpp"

class CFrameMcBase;
namespace kl {
class CParamArrayRef;
}

constexpr const char* kLogGuid = "{9277F2C2-B9EE-11D8-A788-000A9575B220}";
constexpr const char* kLogColumnGuid = "{FDDF39BA-935A-4A61-B2EC-A0F9BAC3197A}";
// The projection type that makes a copy part of an element: logs refuse it.
constexpr int kProjTypePartOfElement = 10;

// How a log is halved.
enum class ELogHalving { Whole, UpperKept, LowerKept };

struct CFrameLogHalving {
  double lift = 0;       // F: the bottom raised by
  double topChange = 0;  // O: the top changed by
  double height = 0;     // H: the full log height
};

// Shared by the log and the log column: stories, the projection set-up and the
// duplicate's source.
class CFrameLogHandlerBase : public IFramePlankHandler {
 public:
  bool SetProp(int kind, double value) override;
  void GetWeightInfo(CFrameWeightInfo& info) override { info = CFrameWeightInfo{0.46, false, 0}; }
  double GetSideClearance(int) override { return 0.01; }
  bool Reverse() override { return false; }
  // A fresh copy becomes a projection of the given type; type 10 is refused with
  // 0x81060001.
  void InitProjection(int type);
  // The element the copy was made from (null for an original).
  const API_Guid& CopySource() const { return copySource_; }

 protected:
  kl::CAcadStoryInfo& Stories();
  double StoryLevel();
  // The copy's record (GUID cleared) and parameters from this handler.
  void DuplicateInto(CFrameLogHandlerBase& target, const API_Guid& source);
  virtual void InitProjectionParams(int type) = 0;
  virtual const char* ProjectionRefusal() const = 0;

 private:
  std::unique_ptr<kl::CAcadStoryInfo> stories_;
  API_Guid copySource_{};
};

class CFramePlankHandlerLog : public CFrameLogHandlerBase {
 public:
  CFramePlankHandlerLog();
  const char* TypeName() const override { return "CFramePlankHandlerLog"; }
  void GetBottomLine3D(CFramePlankFrame& frame) override;
  bool GetProp(int kind, double& value) override;
  void GetTextProp(int kind, std::string& out) override;
  void GetMcTbl(CFrameMcList& list) override { GetMcTblInt(list); }
  void PutMcTbl(CFrameMcList& list) override;
  void MoveBegEnd(CFramePlankBody* body, double beginMove, double endMove) override;
  void ClearEndType(bool begin) override;
  int CompareSameKind(IFramePlankHandler* other, int mode) override;

  // The log's derived lengths.
  double GetTongueAllowance(bool begin);
  double GetBeginExtension() { return GetTongueAllowance(true) + GetParams().GetNumX("alkuextra"); }
  double GetEndExtension() { return GetTongueAllowance(false) + GetParams().GetNumX("loppuextra"); }
  ELogHalving GetHalving();
  CFrameLogHalving GetHalvingShift();

  // The machining table (LogMcTable.cpp): iMc/iMcStr when present, then the rows
  // of machining/machiningstr, each with the table flag and its row.
  void GetMcTblInt(CFrameMcList& list);
  // Writes or replaces the joint of `sal` with the side code at the position: a
  // row with that code within 0.001 of the position first, else a free row, else a
  // new row at the end.
  void ReplaceSal(int sideCode, double position, double depth, double width);

  // A copy into the target or a new handler; it remembers the original log.
  std::unique_ptr<CFramePlankHandlerLog> Duplicate(CFramePlankHandlerLog* target);
  std::unique_ptr<CFrameElemBase> DuplicateElem(UInt32) override { return Duplicate(nullptr); }

 protected:
  bool PrepareSave(bool doSave, bool checkDelete) override;
  void InitProjectionParams(int type) override;
  const char* ProjectionRefusal() const override {
    return "Log object does not support this projection type (cannot be part of an element)";
  }

 private:
  bool IsWindowTongue(const char* typeParam);
  void WriteTableRow(CFrameMcBase& mc, kl::CParamArrayRef& numbers, kl::CParamArrayRef& texts, Int32 row,
                     const CFrameLogHalving& halving, double beginExt, bool& written);
};

class CFramePlankHandlerLogCol : public CFrameLogHandlerBase {
 public:
  CFramePlankHandlerLogCol();
  const char* TypeName() const override { return "CFramePlankHandlerLogCol"; }
  void GetBottomLine3D(CFramePlankFrame& frame) override;
  bool GetProp(int kind, double& value) override;
  void GetTextProp(int kind, std::string& out) override;
  void GetMcTbl(CFrameMcList& list) override;
  void PutMcTbl(CFrameMcList& list) override;
  void MoveBegEnd(CFramePlankBody* body, double beginMove, double endMove) override;
  void ClearEndType(bool begin) override;
  int CompareSameKind(IFramePlankHandler* other, int mode) override;

  std::unique_ptr<CFramePlankHandlerLogCol> Duplicate(CFramePlankHandlerLogCol* target);
  std::unique_ptr<CFrameElemBase> DuplicateElem(UInt32) override { return Duplicate(nullptr); }

 protected:
  void InitProjectionParams(int type) override;
  const char* ProjectionRefusal() const override {
    return "Log column does not support this projection type (cannot be part of an element)";
  }
};

class CFrameTypeLog : public IFrameType {
 public:
  std::pair<API_Guid, UInt32> GetLibPartGuid() const override;
  std::unique_ptr<IFramePlankHandler> CreateHandler(const HostElementRecord* element, const CFrameCmdContext* context) override;
};

class CFrameTypeLogCol : public IFrameType {
 public:
  std::pair<API_Guid, UInt32> GetLibPartGuid() const override;
  std::unique_ptr<IFramePlankHandler> CreateHandler(const HostElementRecord* element, const CFrameCmdContext* context) override;
};

// UTF-16 texts equal but for the case of Latin-1 letters.
bool EqualNoCaseW(const char16_t* a, const char16_t* b);
