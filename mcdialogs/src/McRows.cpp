// The list rows: built from the planks, ordered, and turned into copy texts.
#include "McDialogs/McRows.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "ACAPI/HostCalls.hpp"
#include "Core/PlankFace.hpp"
#include "Core/Services.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/UiServices.hpp"
#include "McDialogs/CheckedFormat.hpp"
#include "McDialogs/McTypeNames.hpp"
#include "GSRoot/Memory.hpp"
#include "Plank/McCopyText.hpp"
#include "Plank/McList.hpp"
#include "Plank/OpBase.hpp"
#include "Plank/OpContainer.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankBody.hpp"
#include "Plank/PlankHandler.hpp"
#include "Plank/PlankProjection.hpp"
#include "Plank/PlankTimber.hpp"

namespace {
constexpr Int32 kStrSides = 93;
constexpr Int32 kStrBeginEnd = 99;
constexpr std::size_t kNameMax = 63;

std::string WithSide(const std::string& name, std::optional<PlankFace> side, const std::vector<std::string>& sides) {
  if (!side || static_cast<std::size_t>(IndexOf(*side)) >= sides.size()) return name;
  return (name + " " + sides[static_cast<std::size_t>(IndexOf(*side))]).substr(0, kNameMax);
}

bool NameLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}
}  // namespace

std::vector<std::string> McSideNames(const CFrameServices& services) {
  std::vector<std::string> sides = mcdlg::CommaTokens(services.Str(kStrSides));
  for (std::string& s : sides)
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return sides;
}

namespace {
// A row's place in the order as numbers: names and planks by their rank among the
// rows' distinct names and planks, so that sorting thousands of rows compares no
// text and no GUID.
struct SRowKey {
  double position = 0;
  std::size_t name = 0, plank = 0;
  EMcRowKind kind = EMcRowKind::Machining;
  std::size_t index = 0;
};

// Within a run: name bytes, then plank GUID, kind and index; a total order.
bool RunKeyLess(const SRowKey& a, const SRowKey& b) {
  if (a.name != b.name) return a.name < b.name;
  if (a.plank != b.plank) return a.plank < b.plank;
  if (a.kind != b.kind) return a.kind < b.kind;
  return a.index < b.index;
}

std::vector<SRowKey> RowKeys(const std::vector<SMcRow>& rows) {
  const auto nameLess = [](const std::string& a, const std::string& b) { return NameLess(a, b); };
  std::map<std::string, std::size_t, decltype(nameLess)> names(nameLess);
  std::map<API_Guid, std::size_t, kl::GuidLess> planks;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    names.emplace(rows[i].name, 0);
    // A plank's rows follow each other: one look-up per plank.
    if (i == 0 || rows[i].plank != rows[i - 1].plank) planks.emplace(rows[i].plank, 0);
  }
  std::size_t rank = 0;
  for (auto& entry : names) entry.second = rank++;
  rank = 0;
  for (auto& entry : planks) entry.second = rank++;
  std::vector<SRowKey> keys(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SRowKey& key = keys[i];
    key.position = rows[i].position;
    key.name = names.find(rows[i].name)->second;
    key.plank = i > 0 && rows[i].plank == rows[i - 1].plank ? keys[i - 1].plank : planks.find(rows[i].plank)->second;
    key.kind = rows[i].kind;
    key.index = rows[i].index;
  }
  return keys;
}
}  // namespace

void SortMcRows(std::vector<SMcRow>& rows) {
  const std::vector<SRowKey> keys = RowKeys(rows);
  const auto runLess = [&](std::size_t x, std::size_t y) { return RunKeyLess(keys[x], keys[y]); };
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Exact positions first (a strict weak order), ties by the run order.
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    if (keys[x].position != keys[y].position) return keys[x].position < keys[y].position;
    return runLess(x, y);
  });
  // Runs of positions within the tolerance of their first are ordered by name.
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    while (end < order.size() && keys[order[end]].position - keys[order[start]].position <= kMcOrderTolerance) ++end;
    // A run of one exact position is in order already (the same rows at the same
    // places along many planks make long runs of those): checked, not sorted again.
    const auto first = order.begin() + std::ptrdiff_t(start), last = order.begin() + std::ptrdiff_t(end);
    if (!std::is_sorted(first, last, runLess)) std::sort(first, last, runLess);
    start = end;
  }
  std::vector<int> newIndex(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) newIndex[order[i]] = static_cast<int>(i);
  std::vector<SMcRow> sorted;
  sorted.reserve(rows.size());
  for (std::size_t i : order) {
    sorted.push_back(std::move(rows[i]));
    if (sorted.back().parent >= 0) sorted.back().parent = newIndex[std::size_t(sorted.back().parent)];
  }
  rows = std::move(sorted);
}

// The names rows are written with.
struct SMcRowTexts {
  CFrameMcTypeNames names;
  std::vector<std::string> sides;
};

namespace {

// Appends the plank's rows: its operations, then its machinings (a generated one
// under its operation's row); a machining row names the copies given.
void AppendPlankRows(const SMcRowTexts& texts, IFramePlankHandler& plank, const API_Guid& guid,
                     const kl::GuidSet* copies, std::vector<SMcRow>& out) {
  const CFrameMcList& list = plank.ReadMcList();
  CFrameOpContainer& ops = plank.GetOps();
  std::map<Int32, std::size_t> rowOfOp;
  for (std::size_t i = 0; i < ops.Count(); ++i) {
    CFrameOpBase& op = ops.At(i);
    CFrameOpListRow info;
    op.GetListInfo(plank, info);
    SMcRow row;
    row.kind = EMcRowKind::Operation;
    row.type = op.type;
    row.plank = guid;
    row.index = i;
    row.name = info.name.substr(0, kNameMax);
    row.position = info.sortPos;
    rowOfOp[op.id] = out.size();
    out.push_back(std::move(row));
  }
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const CFrameMcBase& mc = list.At(i);
    CFrameListInfo info;
    mc.GetListInfo(info);
    SMcRow row;
    row.type = mc.TypeCode();
    row.plank = guid;
    row.index = i;
    if (copies != nullptr) row.projections = *copies;
    row.name = info.name.empty() ? texts.names.GetName(row.type, false) : info.name;
    row.suffix = info.detail;
    if (!row.suffix.empty()) row.name += " " + row.suffix;
    row.name = row.name.substr(0, kNameMax);
    row.position = info.position;
    row.side = FaceIfSide(info.side);
    if (row.position != kMcRowNoPosition) row.name = WithSide(row.name, row.side, texts.sides);
    const auto parent = rowOfOp.find(mc.OpId());
    if (mc.OpId() != 0 && parent != rowOfOp.end()) row.parent = static_cast<int>(parent->second);
    out.push_back(std::move(row));
  }
}
}  // namespace

SMcRows BuildRows(const CFrameCmdContext& ctx, const kl::GuidSet& guids, const CFramePlankList* planks, bool all) {
  SMcRows out;
  const SMcRowTexts texts{CFrameMcTypeNames(), McSideNames(ctx.Services())};
  for (const API_Guid& guid : guids) {
    IFramePlankHandler* plank = ctx.GetPlank(guid, true);
    if (plank == nullptr) continue;
    const kl::GuidSet* copies = nullptr;
    if (planks != nullptr) {
      const auto it = planks->Copies().find(guid);
      if (it != planks->Copies().end()) copies = &it->second;
    }
    AppendPlankRows(texts, *plank, guid, copies, out.rows);
    if (!all && out.rows.size() > kMcRowLimit) {
      out.truncated = true;
      break;
    }
  }
  SortMcRows(out.rows);
  return out;
}

bool operator==(const SMcStamp& a, const SMcStamp& b) { return a.guid == b.guid && a.stamp == b.stamp; }

namespace {
// The element's modification stamp; false when it cannot be read (gone, deleted).
bool ModificationStamp(const API_Guid& guid, UInt64& stamp) {
  HostElementRecord record{};
  record.header.guid = guid;
  if (ACAPI_Element_Get(&record, 0) != NoError) return false;
  stamp = record.header.modiStamp;
  return true;
}

UInt64 ParamsStamp(const API_Guid& guid) {
  UInt64 stamp = 0;
  return HostElementGetParamsStamp(&guid, &stamp) == NoError ? stamp : 0;
}
}  // namespace

bool ReadMcSelectionKey(const CFrameServices& services, bool all, SMcRowsKey& key) {
  key = SMcRowsKey{};
  key.all = all;
  // Elsewhere the selected elements are a view's, whose stamps need not follow the model's.
  if (GetCurrWindowType() != HostDatabaseType::FloorPlan) return false;
  // A position written in the working units and the side and end names: what a
  // row's text takes besides the row.
  SMcRow probe;
  probe.position = 1;
  key.texts = McRowText(services, probe) + services.Str(kStrSides) + services.Str(kStrBeginEnd);
  HostSelectionInfo info{};
  GSHandle neigs = nullptr;
  const GSErrCode err = HostSelectionGet(&info, &neigs, false, true, 0);
  BMKillHandle(&info.marquee);
  bool read = err == NoError || err == APIERR_NOSEL;
  const std::size_t count = neigs != nullptr ? std::size_t(BMGetHandleSize(neigs)) / sizeof(API_Neig) : 0;
  for (std::size_t i = 0; i < count && read; ++i) {
    SMcStamp entry;
    entry.guid = reinterpret_cast<const API_Neig*>(*neigs)[i].guid;
    read = ModificationStamp(entry.guid, entry.stamp);
    key.selected.push_back(entry);
  }
  BMKillHandle(&neigs);
  std::sort(key.selected.begin(), key.selected.end(),
            [](const SMcStamp& a, const SMcStamp& b) { return kl::GuidLess()(a.guid, b.guid); });
  return read;
}

bool SameMcRows(const SMcRowsKey& built, const SMcRowsKey& now) {
  if (built.all != now.all || built.texts != now.texts || built.selected != now.selected) return false;
  for (const SMcStamp& plank : built.planks) {
    UInt64 stamp = 0;
    if (!ModificationStamp(plank.guid, stamp) || stamp != plank.stamp) return false;
  }
  for (const SMcStamp& partner : built.partners)
    if (ParamsStamp(partner.guid) != partner.stamp) return false;
  return true;
}

// --- the rows kept per plank ----------------------------------------------------------

namespace {

// The element's entry in the key's selection (sorted by GUID), or null.
const SMcStamp* SelectedStamp(const SMcRowsKey& key, const API_Guid& guid) {
  const auto at = std::lower_bound(key.selected.begin(), key.selected.end(), guid,
                                   [](const SMcStamp& s, const API_Guid& g) { return kl::GuidLess()(s.guid, g); });
  return at != key.selected.end() && at->guid == guid ? &*at : nullptr;
}

}  // namespace

void CFrameMcRowCache::Clear() {
  selected_.clear();
  planks_.clear();
  texts_.clear();
}

// What each element stands for, learnt by opening it as CollectSelectedMcPlanks
// would. An element that is no plank of ours stays no plank while its stamp holds;
// a projection copy whose master cannot be opened is not kept (the master may come
// back, as by an undo, without the copy's stamp moving).
void CFrameMcRowCache::Resolve(const CFrameCmdContext& ctx, const std::vector<API_Guid>& unknown,
                               const SMcRowsKey& key) {
  CFrameContainerBase& container = ctx.Container();
  for (const API_Guid& guid : unknown) {
    HostElementRecord rec{};
    rec.header.guid = guid;
    ++elementReads_;
    const GSErrCode err = ACAPI_Element_Get(&rec, 0);
    if (err == APIERR_BADID || err == APIERR_DELETED) continue;
    if (err != NoError) kl::ThrowAcadExceptionGuid(err, guid, "CFrameMcRowCache::Resolve");
    SSelectedAs as;
    const SMcStamp* selected = SelectedStamp(key, guid);
    as.stamp = selected != nullptr ? selected->stamp : rec.header.modiStamp;
    // On the floor plan no section element is selected: every other kind is no plank.
    if (rec.header.typeID == HostElemType::Object) {
      if (IFramePlankHandler* plank = SelectedMcPlank(container, rec, as.copy)) {
        as.plank = plank->Guid();
      } else if (const CFrameElemBase* opened = container.Find(guid);
                 opened != nullptr && (opened->kindMask & kElemKindsOwn) != 0) {
        continue;  // a plank of ours that stands for none: a copy without its master
      }
    }
    selected_[guid] = as;
  }
}

const CFrameMcRowCache::SPlankRows* CFrameMcRowCache::RowsOf(const CFrameCmdContext& ctx, const API_Guid& guid,
                                                             const SMcRowsKey& key,
                                                             std::optional<SMcRowTexts>& texts) {
  const SMcStamp* selected = SelectedStamp(key, guid);
  UInt64 stamp = 0;
  const bool known = selected != nullptr ? (stamp = selected->stamp, true) : ModificationStamp(guid, stamp);
  auto entry = planks_.find(guid);
  if (known && entry != planks_.end() && entry->second.stamp == stamp &&
      std::all_of(entry->second.partners.begin(), entry->second.partners.end(),
                  [](const SMcStamp& p) { return ParamsStamp(p.guid) == p.stamp; })) {
    entry->second.used = generation_;
    return &entry->second;
  }
  if (entry != planks_.end()) planks_.erase(entry);
  IFramePlankHandler* plank = ctx.GetPlank(guid, true);
  if (plank == nullptr) return nullptr;
  ++plankBuilds_;
  SPlankRows built;
  built.stamp = plank->Elem().header.modiStamp;
  CFrameOpContainer& ops = plank->GetOps();
  for (std::size_t i = 0; i < ops.Count(); ++i)
    for (const CFrameOpTarget& target : ops.At(i).targets) built.partners.push_back({target.plank, ParamsStamp(target.plank)});
  if (!texts) texts.emplace(SMcRowTexts{CFrameMcTypeNames(), McSideNames(ctx.Services())});
  AppendPlankRows(*texts, *plank, guid, nullptr, built.rows);
  built.used = generation_;
  return &(planks_[guid] = std::move(built));
}

void CFrameMcRowCache::DropUnused() {
  const auto stale = [&](unsigned used) { return used + 1 < generation_; };
  for (auto it = selected_.begin(); it != selected_.end();) it = stale(it->second.used) ? selected_.erase(it) : std::next(it);
  for (auto it = planks_.begin(); it != planks_.end();) it = stale(it->second.used) ? planks_.erase(it) : std::next(it);
}

SMcRows CFrameMcRowCache::Build(const CFrameCmdContext& ctx, bool all, SMcRowsKey& key, kl::GuidSet& guids) {
  if (key.texts != texts_) {
    Clear();
    texts_ = key.texts;
  }
  ++generation_;
  std::vector<API_Guid> unknown;
  for (const SMcStamp& s : key.selected) {
    if (IsNullGuid(s.guid)) continue;
    const auto at = selected_.find(s.guid);
    if (at == selected_.end() || at->second.stamp != s.stamp) unknown.push_back(s.guid);
  }
  Resolve(ctx, unknown, key);
  // The planks of the selection and the copies selected in each one's place.
  std::map<API_Guid, kl::GuidSet, kl::GuidLess> copies;
  for (const SMcStamp& s : key.selected) {
    const auto at = selected_.find(s.guid);
    if (at == selected_.end() || at->second.stamp != s.stamp) continue;
    at->second.used = generation_;
    if (IsNullGuid(at->second.plank)) continue;
    guids.insert(at->second.plank);
    if (at->second.copy) copies[at->second.plank].insert(s.guid);
  }
  const auto selected = [&](const API_Guid& guid) { return SelectedStamp(key, guid) != nullptr; };
  SMcRows out;
  std::optional<SMcRowTexts> texts;  // read when a plank's rows are built
  for (const API_Guid& guid : guids) {
    const SPlankRows* rows = RowsOf(ctx, guid, key, texts);
    if (rows == nullptr) continue;
    if (!selected(guid)) key.planks.push_back({guid, rows->stamp});
    key.partners.insert(key.partners.end(), rows->partners.begin(), rows->partners.end());
    const auto copiesOf = copies.find(guid);
    const int base = static_cast<int>(out.rows.size());
    for (const SMcRow& row : rows->rows) {
      out.rows.push_back(row);
      if (row.parent >= 0) out.rows.back().parent += base;
      if (copiesOf != copies.end() && row.IsMachining()) out.rows.back().projections = copiesOf->second;
    }
    if (!all && out.rows.size() > kMcRowLimit) {
      out.truncated = true;
      break;
    }
  }
  DropUnused();
  SortMcRows(out.rows);
  return out;
}

std::string McRowText(const CFrameServices& services, const SMcRow& row) {
  std::string position;
  if (row.position == kMcRowNoPosition || row.side == PlankFace::Begin || row.side == PlankFace::End) {
  } else if (row.position == kMcSortBegin || row.position == kMcSortEnd) {
    const std::vector<std::string> ends = mcdlg::CommaTokens(services.Str(kStrBeginEnd));
    const std::size_t which = row.position == kMcSortBegin ? 0 : 1;
    position = which < ends.size() ? ends[which] : std::string();
  } else {
    char text[64];
    FormatUnitValue(row.position, 0, text, sizeof text, kUnitsWorking);
    position = text;
  }
  return position.empty() ? row.name + " " : row.name + " " + position;
}

std::vector<const SMcRow*> SelectedMcRows(const SMcRows& rows, EMcRowOrder order) {
  std::vector<const SMcRow*> out;
  for (const SMcRow& row : rows.rows)
    if (row.selected) out.push_back(&row);
  if (order == EMcRowOrder::List) return out;
  std::stable_sort(out.begin(), out.end(), [order](const SMcRow* a, const SMcRow* b) {
    if (a->plank != b->plank) return kl::GuidLess()(a->plank, b->plank);
    if (a->kind != b->kind) return a->kind < b->kind;
    if (order == EMcRowOrder::PlankDescending) return a->index > b->index;
    return false;
  });
  return out;
}

std::string BuildClipText(const CFrameCmdContext& ctx, const std::vector<const SMcRow*>& rows, int& count) {
  count = 0;
  std::vector<const CFrameMcBase*> machinings;
  for (const SMcRow* row : rows) {
    if (!row->IsMachining()) continue;
    IFramePlankHandler* plank = ctx.GetPlank(row->plank, true);
    if (plank == nullptr) continue;
    const CFrameMcList& list = plank->ReadMcList();
    if (row->index >= list.Count()) continue;
    machinings.push_back(&list.At(row->index));
  }
  count = static_cast<int>(machinings.size());
  if (machinings.empty()) return std::string();
  return McWriteClipText(machinings);
}

SMcSelection SummarizeMcSelection(const CFrameCmdContext& ctx, const std::vector<const SMcRow*>& rows) {
  SMcSelection s;
  for (const SMcRow* row : rows) {
    IFramePlankHandler* plank = ctx.GetPlank(row->plank, true);
    if (plank == nullptr) continue;
    if (row->kind == EMcRowKind::Operation) {
      ++s.count;
      if (s.state == 1 || s.state == 3) {
        s.state = 3;
        continue;
      }
      CFrameOpContainer& ops = plank->GetOps();
      if (row->index >= ops.Count()) continue;
      CFrameOpBase& op = ops.At(row->index);
      if (s.state == 0) {
        s.state = 2;
        s.operation = &op;
        s.operationType = op.type;
      } else if (!s.operation->IsSameType(op)) {
        s.state = 3;
      }
    } else {
      ++s.count;
      if (s.state == 2 || s.state == 3) {
        s.state = 3;
        continue;
      }
      const CFrameMcList& list = plank->ReadMcList();
      if (row->index >= list.Count()) continue;
      const CFrameMcBase& mc = list.At(row->index);
      if (s.state == 0) {
        s.state = 1;
        s.machining = mc.Clone();
      } else if (mc.TypeCode() != s.machining->TypeCode()) {
        s.state = 3;
      }
    }
  }
  return s;
}

namespace {

// The plane a projection copy shows its master in: its axes, the master's point that
// lands on the copy's position, and that position.
struct ViewOfCopy {
  FrameVec x, y, origin;
  API_Coord at{};
};

// A free view gives its plane through its placement record; a fixed view (which that
// record leaves out) through the copy's axes for the master's body.
bool CopyView(IFramePlankHandler& copy, const CFramePlankBody& masterBody, ViewOfCopy& view) {
  CFrameProjGeom place;
  ResetPolyResult(place);
  if (copy.IsProjection(&place) == kProjFree) {
    if (!place.valid) return false;
    view.x = place.axisX;
    view.y = place.axisY;
    view.origin = place.masterBegin;
    view.at = API_Coord{place.x, place.y};
    return true;
  }
  auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(&copy);
  if (timber == nullptr) return false;
  const int kind = copy.IsProjection(nullptr);
  if (kind < kProjFixedFirst || kind > kProjFixedLast) return false;
  FrameVec d;
  timber->GetProjAxes(masterBody, view.x, view.y, d);
  view.origin = masterBody.frame.S;
  view.at = timber->Elem().object.pos;
  return true;
}

}  // namespace

std::vector<Sector3D> CollectMcShowLines(const CFrameCmdContext& ctx, const SMcRows& rows, int& found) {
  std::vector<Sector3D> lines;
  found = 0;
  std::vector<bool> visited(rows.rows.size(), false);
  const auto drawRow = [&](std::size_t r) {
    if (visited[r]) return;
    visited[r] = true;
    const SMcRow& row = rows.rows[r];
    IFramePlankHandler* plank = ctx.GetPlank(row.plank, true);
    if (plank == nullptr) return;
    const CFrameMcList& list = plank->ReadMcList();
    if (row.index >= list.Count()) return;
    const CFramePlankBody body(plank);
    const std::size_t first = lines.size();
    list.At(row.index).Clone()->DrawOnSides(body, lines);
    const std::size_t drawn = lines.size();
    for (const API_Guid& guid : row.projections) {
      IFramePlankHandler* copy = ctx.GetPlank(guid, true);
      ViewOfCopy view;
      if (copy == nullptr || !CopyView(*copy, body, view)) continue;
      // Into the copy's drawing: along its axes from the master's begin point, at the copy's position.
      const auto map = [&](const FrameVec& p) {
        const FrameVec d = p - view.origin;
        return FrameVec{view.at.x + d.Dot(view.x), view.at.y + d.Dot(view.y), 0.0};
      };
      for (std::size_t k = first; k < drawn; ++k) lines.push_back(Sector3D{map(lines[k].c1), map(lines[k].c2)});
    }
  };
  for (std::size_t r = 0; r < rows.rows.size(); ++r) {
    const SMcRow& row = rows.rows[r];
    if (!row.selected) continue;
    ++found;
    if (row.kind == EMcRowKind::Operation) {
      for (std::size_t c = 0; c < rows.rows.size(); ++c)
        if (rows.rows[c].parent == int(r)) drawRow(c);
    } else {
      drawRow(r);
    }
  }
  return lines;
}
