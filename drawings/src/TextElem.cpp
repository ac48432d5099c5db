// A host text of a drawing (CFrameTextElem, Drawings/ElemDrawChildren.hpp): set up
// from a settings node, placed by its anchor in its box, its lines styled and set
// with tab stops, and the text of an earlier build kept where nothing changed.
#include "Drawings/ElemDrawChildren.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/ErrorCodes.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlLua/XmlToElem.hpp"
#include "Plank/Relations.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// A placed text this far from where the build puts it has moved.
constexpr double kTextMoved = 0.001;
// Lines a letter height and a half apart, a letter about 0.6 of its height wide, and
// half a letter below the last line's base line (as the host lays texts out).
constexpr double kLineStep = 1.5;
constexpr double kLetterWidth = 0.6;
constexpr double kDescent = 0.5;
// Paragraphs of the host text: single line spacing.
constexpr double kSingleSpacing = -1.0;
// The children of a settings node the converter leaves alone.
const char* const kSkipTags[] = {"luasettings", "framelines", nullptr};
constexpr const char* kProjBasePath = "misc/projections/projbase";

// The host's drawing scale; false when it has none. A failing query fails the text
// (kl::CAcadException): a text sized without the scale would be made wrong.
bool DrawingScale(double& scale) {
  double s = 0;
  if (const GSErrCode err = HostDatabase_GetDrawingScale(&s); err != NoError)
    kl::ThrowAcadException(err, "CFrameTextElem: the drawing scale");
  if (!(s > 0) || !std::isfinite(s)) return false;
  scale = s;
  return true;
}

// An attribute as a finite number; `fallback` when absent, an XMLException naming it
// when it is not a finite number.
double FiniteAttr(const XMLItem& node, const char* name, double fallback) {
  const char* text = node.IsEmpty() ? nullptr : node.GetAttr(name);
  if (text == nullptr) return fallback;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || !std::isfinite(value)) XMLException::Throw(node, "Bad number in attribute %s: %s", name, text);
  return value;
}

// The same content, a stored CR counting as a line feed.
bool SameContent(const std::string& stored, const std::string& wanted) {
  if (stored.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const char a = stored[i] == '\r' ? '\n' : stored[i];
    if (a != wanted[i]) return false;
  }
  return true;
}

bool Gone(GSErrCode err) { return err == APIERR_BADID || err == APIERR_DELETED; }

// Characters of a UTF-8 text.
std::size_t CharCount(const std::string& text, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

// The [start, end) byte ranges of the content's lines (a line feed ends a line and
// is part of none).
std::vector<std::pair<std::size_t, std::size_t>> Lines(const std::string& text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = text.find('\n', at);
    out.emplace_back(at, end == std::string::npos ? text.size() : end);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

struct MemoHolder {
  HostElementMemo memo{};
  ~MemoHolder() { kl::DisposeElemMemo(memo); }
};

template <class T>
GSHandle HandleOf(const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  GSHandle h = BMAllocateHandle(GSSize(items.size() * sizeof(T)), ALLOCATE_CLEAR, 0);
  if (h == nullptr) throw std::bad_alloc();
  std::memcpy(*h, items.data(), items.size() * sizeof(T));
  return h;
}

// Relates a drawing's element back to its layer (2002), so a refresh that no
// longer makes it deletes it.
void RelateToLayer(const API_Guid& guid, CFrameElem* layer) {
  if (layer == nullptr) return;
  CFrameElemRelations relations;
  relations.OpenGuid(guid, false);
  relations.relations.Add(kRelInDrawing, layer->GetGuid());
  if (const GSErrCode err = relations.Save(true); err != NoError)
    kl::ThrowAcadExceptionGuid(err, guid, "The drawing's text cannot be related to its element");
}

}  // namespace

API_Coord CFrameTextElem::AnchorShift(int code, double w, double h) {
  if (code < 0 || code > 8) return API_Coord{0, 0};
  return API_Coord{(code % 3) * w / 2.0, (code / 3) * h / 2.0};
}

void CFrameTextElem::SetBox(double w, double h) {
  width = w;
  height = h;
  record.text.boxWidth = w * 1000.0;
  record.text.boxHeight = h * 1000.0;
  double scale = 1;
  if (record.text.fixedSize == 0 && DrawingScale(scale)) {
    record.text.boxWidth /= scale;
    record.text.boxHeight /= scale;
  }
}

void CFrameTextElem::Init(Int32 type, int index, Int32 onLayer, Int16 onStory, const XMLItem& settings, double x,
                          double y, double w, double h, int anchorAt, bool first, bool projBase) {
  kind = kProjChildText;
  record = HostElementRecord{};
  width = height = 0;
  relationCode = 0;
  relationIndex = 0;
  relFlag1 = relFlag2 = 0;

  node = settings;
  relationCode = type;
  relationIndex = index;
  relFlag1 = UInt8(index & 0xFF);
  relFlag2 = UInt8((index >> 8) & 0xFF);

  record.header.typeID = HostElemType::Text;
  if (const GSErrCode err = HostElementGetDefaults(&record, nullptr); err != NoError)
    kl::ThrowAcadException(err, "CFrameTextElem::Init: text defaults");
  record.header.typeID = HostElemType::Text;
  record.header.layer = onLayer;
  record.header.floorInd = onStory;
  posX = x;
  posY = y;
  record.text.loc = API_Coord{x, y};
  record.text.angle = 0;
  anchor = anchorAt;
  record.text.anchor = anchorAt;
  record.text.just = 0;
  record.text.keepLines = first ? 1 : 0;
  record.text.fixedSize = 0;
  record.text.fixedWidth = 0;

  kl::CAcadXmlToElem converter;
  converter.Init(&record, nullptr);
  if (projBase) {
    const XMLItem base = Blocks().GetSetting(kProjBasePath, false, nullptr, nullptr);
    if (!base.IsEmpty()) converter.ParseChildren(base, false, kSkipTags);
  }
  if (!settings.IsEmpty()) converter.ParseChildren(settings, false, kSkipTags);
  converter.Finish();
  SetBox(w, h);
}

void CFrameTextElem::InitFromElem(Int32 type, int index, const HostElementHeader& reference, const XMLItem& settings,
                                  double x, double y, double w, double h, int anchorAt, bool first, bool projBase) {
  Init(type, index, reference.layer, reference.floorInd, settings, x, y, w, h, anchorAt, first, projBase);
}

void CFrameTextElem::FitBoxToContent() {
  double scale = 1;
  const bool scaled = DrawingScale(scale);
  // The letter height in the model.
  const double letter =
      (record.text.paperSized != 0 ? record.text.size * (scaled ? scale : 1.0) : record.text.size) / 1000.0;
  std::size_t widest = 0;
  const auto lines = Lines(content);
  for (const auto& [from, to] : lines) widest = std::max(widest, CharCount(content, from, to));
  const double factor = record.text.widthFactor > 0 ? record.text.widthFactor : 1.0;
  const double spacing = record.text.spacingFactor > 0 ? record.text.spacingFactor : 1.0;
  SetBox(kLetterWidth * letter * factor * double(widest),
         letter + kLineStep * spacing * letter * double(lines.size() - 1) + kDescent * letter);
}

API_Coord CFrameTextElem::Offset() const {
  return API_Coord{FiniteAttr(node, "x", 0.0), FiniteAttr(node, "y", 0.0)};
}

bool CFrameTextElem::StoredPlace(const API_Guid& object, double& x, double& y) const {
  HostElementRecord stored{};
  const GSErrCode err = kl::GetElemByGuid(HostElemType::Text, object, stored);
  if (Gone(err)) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, object, "The drawing's text cannot be read");
  const API_Coord shift = AnchorShift(stored.text.anchor, width, height);
  const API_Coord offset = Offset();
  x = stored.text.loc.x - shift.x - offset.x;
  y = stored.text.loc.y - shift.y - offset.y;
  return true;
}

bool CFrameTextElem::CreateElem(std::vector<CFrameProjItem>* previous, bool keepExisting) {
  if (keepExisting && !node.IsEmpty()) {
    const char* update = node.GetAttr("update");
    if (update != nullptr && std::strcmp(update, "1") == 0) keepExisting = false;
  }
  MemoHolder memo;
  memo.memo.textContent = BMAllocateHandle(GSSize(content.size() + 1), ALLOCATE_CLEAR, 0);
  if (memo.memo.textContent == nullptr) kl::ThrowAcadException(APIERR_MEMFULL, "CFrameTextElem::CreateElem");
  std::memcpy(*memo.memo.textContent, content.c_str(), content.size() + 1);

  record.text.multiStyle = 0;
  if (!tabStops.empty() || !styles.empty()) {
    record.text.keepLines = 1;
    record.text.multiStyle = 1;
    const auto lines = Lines(content);
    record.text.lineCount = Int32(lines.size());
    double scale = 1;
    if (record.text.fixedSize != 0 || !DrawingScale(scale)) scale = 1;
    std::vector<HostTextParagraph> paragraphs;
    std::vector<HostTextTab> tabs;
    std::vector<HostTextRun> runs;
    for (const auto& [from, to] : lines) {
      HostTextParagraph p{};
      p.from = Int32(from);
      p.range = Int32(to - from);
      p.just = 0;
      p.spacing = kSingleSpacing;
      p.firstTab = Int32(tabs.size());
      for (const double stop : tabStops) tabs.push_back(HostTextTab{stop * 1000.0 / scale, 0, 0});
      p.tabCount = Int32(tabs.size()) - p.firstTab;
      HostTextRun run{};
      run.from = p.from;
      run.range = p.range;
      run.pen = record.text.pen;
      run.faceBits = record.text.faceBits;
      run.font = record.text.font;
      run.size = record.text.size;
      for (const SStyle& style : styles)
        if (style.start == Int64(from)) {
          run.size *= style.size;
          run.faceBits = Int16(style.face);
          break;
        }
      p.firstRun = Int32(runs.size());
      p.runCount = 1;
      runs.push_back(run);
      paragraphs.push_back(p);
    }
    memo.memo.textParagraphs = HandleOf(paragraphs);
    memo.memo.textTabs = HandleOf(tabs);
    memo.memo.textRuns = HandleOf(runs);
  }

  const API_Coord corner{posX, posY};
  const API_Coord shift = AnchorShift(anchor, width, height);
  const API_Coord offset = Offset();
  record.text.loc = API_Coord{corner.x + shift.x + offset.x, corner.y + shift.y + offset.y};
  record.text.anchor = anchor;
  struct Restore {
    CFrameTextElem& text;
    API_Coord corner;
    ~Restore() { text.record.text.loc = corner; }
  } restore{*this, corner};

  if (relationIndex != 0 && previous != nullptr) {
    for (CFrameProjItem& item : *previous) {
      const int index = int(item.relation.flag1) | (int(item.relation.flag2) << 8);
      if (item.relation.type != relationCode || index != relationIndex) continue;
      // Only the first entry of the text's type and index is examined; one that is
      // gone (or no text) is missing. A host that cannot read it fails the text: a
      // text made anew over one that could not be read would stand twice.
      HostElementRecord old{};
      MemoHolder oldMemo;
      const GSErrCode err = kl::GetElemByGuid(0, item.relation.guid, old);
      if (Gone(err) || (err == NoError && old.header.typeID != HostElemType::Text)) break;
      if (err != NoError) kl::ThrowAcadExceptionGuid(err, item.relation.guid, "The drawing's text cannot be read");
      if (const GSErrCode m = HostElementGetMemo(&item.relation.guid, &oldMemo.memo, HostMemoMask::TextContent);
          m != NoError)
        kl::ThrowAcadExceptionGuid(m, item.relation.guid, "The drawing's text cannot be read");
      const double moved = std::hypot(old.text.loc.x - record.text.loc.x, old.text.loc.y - record.text.loc.y);
      const bool differs = moved > kTextMoved || old.text.anchor != record.text.anchor;
      old.text.loc = record.text.loc;
      old.text.anchor = record.text.anchor;
      const std::string stored =
          oldMemo.memo.textContent != nullptr && *oldMemo.memo.textContent != nullptr ? *oldMemo.memo.textContent : "";
      if (!keepExisting && (differs || !SameContent(stored, content))) break;
      record = old;
      item.keep = true;
      return false;
    }
  }
  record.header.guid = API_Guid{};
  if (const GSErrCode err = HostElementCreate(&record, &memo.memo); err != NoError) {
    kl::ThrowAcadException(err, "CFrameTextElem::CreateElem, please check More settings");
  }
  return true;
}

bool CFrameTextElem::CreateElem(const CFrameProjSettings&, API_Guid& made) {
  std::vector<CFrameProjItem> previous;
  if (env != nullptr) previous = env->items;
  const bool created = CreateElem(&previous, false);
  made = record.header.guid;
  if (created) RelateToLayer(made, layer);
  return created;
}
