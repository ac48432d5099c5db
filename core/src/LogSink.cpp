// The notices log with its element descriptions, and the exception reports.
#include "Core/LogSink.hpp"

#include <algorithm>

#include "ACAPI/HostCalls.hpp"
#include "Core/FrameSettings.hpp"
#include "Core/PlankSteps.hpp"
#include "Core/TextCatalogue.hpp"
#include "GSRoot/Guid.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/LibParts.hpp"
#include "KlUi/LogWnd.hpp"
#include "KlUi/Messages.hpp"
#include "SpText/TextFormat.hpp"

namespace {

constexpr std::size_t kResultSize = 4096;  // a formatted line: at most 4095 bytes
constexpr std::size_t kExceptionTextMax = 4080;

constexpr Int32 kStrLogTitle = 27;

// "Sparvik exception <type>: <text>", at most 4080 bytes.
std::string ExceptionHead(const std::exception& e) {
  char head[kExceptionTextMax + 1];
  StrPrintf(head, sizeof head, "Sparvik exception %s: %s", kl::ExceptionTypeName(e).c_str(), e.what());
  return head;
}

// The head, and with a context its formatted line after the separator.
std::string ReportText(const std::exception& e, const char* separator, const char* context, va_list args) {
  std::string text = ExceptionHead(e);
  if (context != nullptr) {
    char line[kResultSize];
    StrVPrintf(line, sizeof line, context, args);
    text += separator;
    text += line;
  }
  return text;
}

}  // namespace

std::string CFrameLogSink::DescribeElement(const API_Guid& guid) const {
  HostElementRecord element{};
  element.header.guid = guid;
  if (ACAPI_Element_Get(&element, 0) != NoError) return std::string();
  char text[512];
  if (element.header.typeID == HostElemType::Object) {
    std::string part, id;
    kl::GetElemLibPartName(element, part);
    HostElementMemo memo{};
    if (HostElementGetMemo(&guid, &memo, HostMemoMask::ElemInfoString) == NoError)
      kl::GetElemIdText(element.header, memo, id);
    // A deleted element's memo is filled as well (APIERR_DELETED): given back either
    // way, and freed here when the host refuses to take it back.
    kl::DisposeElemMemo(memo);
    int n = StrPrintf(text, sizeof text, "OBJ TYPE=%s FLOOR=%d GUID=%s", part.c_str(), element.header.floorInd,
                      GS::Guid(guid).ToString().c_str());
    n = std::max(0, std::min(n, static_cast<int>(sizeof text) - 1));
    // The plank's bottom line in the open environment, when it is a plank there.
    double line[4] = {};
    const auto& plankLine = PlankSteps().plankLine;
    if (plankLine && plankLine(guid, line))
      StrPrintf(text + n, sizeof text - n, " X1=%.3f Y1=%.3f X2=%.3f Y2=%.3f", line[0], line[1], line[2], line[3]);
    else
      StrPrintf(text + n, sizeof text - n, " ID=%s POSX=%.3f POSY=%.3f", id.c_str(), element.object.pos.x,
                element.object.pos.y);
  } else {
    StrPrintf(text, sizeof text, "ELEM TYPE=%d FLOOR=%d", static_cast<int>(element.header.typeID),
              element.header.floorInd);
  }
  return text;
}

void CFrameLogSink::Log(const API_Guid* guid, const char* text) {
  ++lines_;
  std::string line = text != nullptr ? text : "";
  if (guid != nullptr && !IsNullGuid(*guid)) {
    const std::string description = DescribeElement(*guid);
    if (!description.empty()) line += " (" + description + ")";
  }
  if (!line.empty() && line.back() != '\n') line += '\n';
  kl::CAcadLogWnd::Open(texts_.Get(kStrLogTitle).c_str());
  kl::CAcadLogWnd::AddText(line.c_str());
}

void CFrameLogSink::LogF(const API_Guid* guid, const char* format, ...) {
  char text[kResultSize];
  va_list args;
  va_start(args, format);
  StrVPrintf(text, sizeof text, format, args);
  va_end(args);
  Log(guid, text);
}

void CFrameLogSink::VLogRes(const API_Guid* guid, Int32 index, va_list args) {
  const std::string text = texts_.VFormat(index, args);
  Log(guid, text.c_str());
}

void CFrameLogSink::VLogException(const std::exception& e, const char* context, va_list args) noexcept {
  try {
    const std::string text = ReportText(e, "\n", context, args);
    const auto* acad = dynamic_cast<const kl::CAcadException*>(&e);
    Log(acad != nullptr ? &acad->elemGuid : nullptr, text.c_str());
  } catch (...) {
    // A report must never throw out of a catch handler.
  }
}

void CFrameLogSink::VAlertException(const std::exception& e, const char* context, va_list args) noexcept {
  try {
    const std::string text = ReportText(e, "\n\n", context, args);
    kl::MsgBox(0, text.c_str(), nullptr);
    const auto* acad = dynamic_cast<const kl::CAcadException*>(&e);
    if (acad != nullptr && !IsNullGuid(acad->elemGuid)) ShowElemByGuid(acad->elemGuid);
  } catch (...) {
  }
}

void CFrameLogSink::LogException(const std::exception& e, const char* context, ...) noexcept {
  va_list args;
  va_start(args, context);
  VLogException(e, context, args);
  va_end(args);
}
