// The join tools: their settings blocks, the values their pages show, and the
// join-ends, adjust and join-to-side commands, each one undoable step.
#include "Palettes/JoinCommands.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/DialogHelpers.hpp"
#include "Core/FrameSettings.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/PlankContainer.hpp"
#include "Plank/PlankTimber.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"
#include "KlUi/UiHelpers.hpp"
#include "Operations/PlankJoin.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpText/TextFormat.hpp"
#include "SpText/XmlEscapes.hpp"
#include "ToolCommand.hpp"

namespace {

constexpr Int32 kBlockVersion = 0;
constexpr Int32 kStrNoTargets = 3;        // "Please select targets with ArchiCAD selection tool"
constexpr Int32 kStrElements = 5;         // "%d elements"
constexpr Int32 kStrPickedSelected = 6;   // "Picked selected elements (%d pcs)"
constexpr Int32 kStrPickedAll = 7;        // "Picked all elements (%d pcs)"
constexpr Int32 kStrSidesLabels = 9;      // "Border sides:,Dovetail width:"
constexpr Int32 kStrMaleFemale = 38;      // "Male joints %d, female joints %d"
constexpr Int32 kStrAdjusted = 43;        // "Adjusted %d pcs"
constexpr Int32 kStrAdjustedMarked = 44;  // "Adjusted %d pcs, markings %d pcs"
constexpr Int32 kStrPlaneInUse = 138;     // "Not selected and drawing plane exists - using it"
constexpr Int32 kStrOnly3D = 157;         // "Only 3D-window supported"
constexpr Int32 k3DWindow = 4;
constexpr Int32 kShiftKey = 0;
// CountSaves: show "Operation did not affect any element." when nothing changes.
constexpr UInt32 kCountAlert = 2;
// The join-ends record the page hands over: mode 1 and at most 50 m beyond an end.
constexpr Int32 kJoinEndsMode = 1;
constexpr double kJoinEndsMaxExtension = 50.0;
// A fresh joint record's maximum extension.
constexpr double kFreshExtension = 50.0;
// The first item of the join-to-side page whose state the type decides, and the last.
constexpr int kFirstTypeItem = 11;
constexpr int kLastTypeItem = 31;
constexpr std::size_t kShoeIdSize = sizeof(CFrameJointParams::shoeid);

// Copied bytewise, so a record offset need not suit the alignment of the type.
void PutInt(unsigned char* at, Int32 value) { std::memcpy(at, &value, sizeof value); }
void PutDouble(unsigned char* at, double value) { std::memcpy(at, &value, sizeof value); }
Int32 GetInt(const unsigned char* at) {
  Int32 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
double GetDouble(const unsigned char* at) {
  double v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
// Writes a zero-terminated text that fills the field. With width 8, ten plain letters are cut to 7
// and byte 7 becomes zero. A shorter text has the rest of the field zeroed, so nothing of an older
// text remains.
void PutText(unsigned char* at, std::size_t width, const std::string& text) {
  std::size_t n = std::min(text.size(), width - 1);
  // A UTF-8 character that would not fit whole is left out.
  if (n < text.size()) n = Utf8CutLength(text, n);
  std::memcpy(at, text.data(), n);
  std::memset(at + n, 0, width - n);
}
// The text of a field, ending at its first zero or one byte before the field's end.
std::string GetText(const unsigned char* at, std::size_t width) {
  const void* zero = std::memchr(at, 0, width);
  const std::size_t n =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - at) : width - 1;
  return std::string(reinterpret_cast<const char*>(at), n);
}

// The stored block's bytes over `bytes`: at most the record's size is copied.
bool ReadBlockOver(const CFrameConfigStore& config, const char* tag, unsigned char* bytes, std::size_t size,
                   std::size_t* stored = nullptr) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(tag, &header, 1);
  // On this way out bytes is untouched, so the caller's defaults stay in force.
  if (data == nullptr || header == nullptr) return false;
  // A shorter block replaces only the beginning of the record and leaves the defaults in its tail.
  // The full stored length is still reported through stored.
  const std::size_t n = std::min<std::size_t>(header->length, size);
  std::memcpy(bytes, data, n);
  if (stored != nullptr) *stored = header->length;
  return true;
}

// The comma-separated entries of a string list text.
std::vector<std::string> SplitEntries(const std::string& list) {
  std::vector<std::string> entries;
  std::size_t from = 0;
  // The comparison includes the end so that empty entries count: "a,,b" gives three entries, "a,"
  // gives two, and an empty list gives one empty entry.
  while (from <= list.size()) {
    const std::size_t comma = list.find(',', from);
    const std::size_t end = comma == std::string::npos ? list.size() : comma;
    entries.push_back(list.substr(from, end - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return entries;
}

// The palette's busy mark for one command or input: refused while another holds
// it; released however the holder ends.
class BusyScope {
 public:
  // Remembers whether this scope set the mark itself. One that was refused must not clear it in
  // the destructor, or the tool that holds it would lose it while still running.
  BusyScope() : held_(InteractiveInputFlag() == 0) {
    if (held_) InteractiveInputFlag() = 1;
  }
  ~BusyScope() {
    if (held_) InteractiveInputFlag() = 0;
  }
  // A copy would clear the mark a second time, possibly while another tool holds it.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  bool Held() const { return held_; }

 private:
  bool held_;
};

API_Coord3D UserOrigin() {
  API_Coord3D origin{};
  // A failed query counts as an origin of zero, also when the call has written part of the result.
  if (HostDatabase_GetUserOrigin(&origin) != NoError) origin = API_Coord3D{};
  return origin;
}

// Offers the element to the plank list; true when it was taken. An element that
// is gone is not taken; any other failed read fails the command, so that no
// target is left out of a run that reports success.
bool Offer(const CFrameCmdContext& ctx, CFramePlankList& list, const API_Guid& guid, UInt32 flags) {
  HostElementRecord record{};
  const GSErrCode read = kl::GetElemByGuid(0, guid, record);
  // These two errors mean that the element no longer exists, which is normal for an old pick list
  // and must not stop the command.
  if (read == APIERR_DELETED || read == APIERR_BADID) return false;
  if (read != NoError) kl::ThrowAcadExceptionGuid(read, guid, "Reading the element failed");
  // Opened on the record just read, so that the list finds the handler registered
  // and does not read the element a second time.
  CFrameContainerBase& container = ctx.Container();
  // The handler is opened in the way the flags ask for: as a kind of element named by the upper 16
  // bits of flags, or as a plank.
  if ((flags & kListAnyKind) != 0)
    container.GetElem(record, flags >> 16);
  else
    container.GetPlank(record, (flags & kListOwnKindsOnly) != 0);
  return list.AddElem(record, flags) != nullptr;
}

// Every structural element of the floor plan (objects, walls, columns, beams,
// slabs and single-plane roofs passing the host filter) offered as operator.
int OfferAllStructural(CFramePlankList& list, UInt32 flags) {
  int taken = 0;
  for (Int32 type : {HostElemType::Object, HostElemType::Wall, HostElemType::Column, HostElemType::Beam,
                     HostElemType::Slab, HostElemType::Roof}) {
    // A new holder for each type, so no element of the previous type is offered again.
    kl::CElemListHolder elements;
    const GSErrCode filled = elements.Fill(type, 2, true);
    // Thrown and not skipped, as a missing type would silently shorten the operators of a run that
    // then reports success.
    if (filled != NoError) kl::ThrowAcadException(filled, "Listing the elements failed");
    for (std::size_t i = 0; i < elements.Count(); ++i) {
      HostElementRecord record{};
      elements.GetElemX(i, record);
      if (type == HostElemType::Roof && record.roof.roofClass != 0) continue;
      // Counts what the list accepted, so the number shown can be lower than the number of
      // elements in the plan.
      if (list.AddElem(record, flags) != nullptr) ++taken;
    }
  }
  return taken;
}

// The common frame of the three commands: the targets (and operators, when
// `operators` is given; empty: every structural element) into a plank list, then
// one undoable step that runs `run`, counts the saves and closes the environment:
// the caller's command when one runs, else one opened over the services.
GSErrCode RunJoinCommand(
    const CFrameServices& services, const std::vector<API_Guid>& targets, UInt32 targetFlags,
    const std::vector<API_Guid>* operators, UInt32 operatorFlags, UInt32 allOperatorFlags, CFrameJoinToolResult& result,
    bool silent, const std::function<void(const CFrameCmdContext&, CFramePlankList&, CFrameJoinToolResult&)>& run) {
  // Taken before anything is opened and held to the end of the function, so a second join command
  // cannot start inside the first.
  BusyScope busy;
  if (!busy.Held()) return NoError;  // another tool waits for input: nothing starts
  kl::CAcadWaitCursor wait;
  // Declared before the list, so an environment opened here is still alive when the list is
  // destroyed.
  std::unique_ptr<CFrameOpEnv> owned;
  CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
  const CFrameCmdContext& ctx = env.Context();
  CFramePlankList list(ctx.Container());
  int taken = 0;
  // Collecting happens before the tool command starts, so its failures are reported here and
  // turned into an error code; no element has been changed by then.
  try {
    for (const API_Guid& guid : targets) taken += Offer(ctx, list, guid, targetFlags) ? 1 : 0;
    result.targetsText = ctx.Format(kStrPickedSelected, taken);
    // A null pointer means that the command works without operators; an empty vector means that
    // none were picked, and the structural elements of the plan are taken instead.
    if (operators != nullptr) {
      if (operators->empty()) {
        result.operators = OfferAllStructural(list, allOperatorFlags);
        result.operatorsText = ctx.Format(kStrPickedAll, result.operators);
      } else {
        for (const API_Guid& guid : *operators) result.operators += Offer(ctx, list, guid, operatorFlags) ? 1 : 0;
        result.operatorsText = ctx.Format(kStrElements, result.operators);
      }
    }
  } catch (const std::exception& e) {
    if (silent)
      ctx.Services().LogException(e, nullptr);
    else
      ctx.Services().AlertException(e, nullptr);
    // A host exception carries its own error code, which is passed on; any other exception becomes
    // kFrameError.
    const auto* host = dynamic_cast<const kl::CAcadException*>(&e);
    return host != nullptr ? kl::ErrorCodeOr(*host, kFrameError) : kFrameError;
  }
  // Operators alone are no work: every structural element is one when none is picked.
  if (taken == 0) {
    if (!silent) kl::MsgBox(0, ctx.Format(kStrNoTargets).c_str(), nullptr);
    // Having nothing to do is not an error. The caller can tell it from a finished run by
    // result.ran, which is not set on this path.
    return NoError;
  }
  // The work fills a copy, and result takes it over only after success. After a failure result
  // still has the collected texts but no counts from a run that did not complete.
  CFrameJoinToolResult made = result;
  const GSErrCode err = tools::RunToolCommand(env, true, silent, [&](std::vector<API_Guid>&) {
    // The work starts from the collected counts, not from what made may already hold.
    made = result;
    run(ctx, list, made);
    // In a silent run the message flag is left out, so saving nothing shows no alert.
    list.CountSaves(silent ? 0 : kCountAlert);
  });
  if (err != NoError) return err;
  result = made;
  result.ran = true;
  return NoError;
}

}  // namespace

// --- "TBJE" -------------------------------------------------------------------------------------

std::array<unsigned char, CFrameJoinEndToolSettings::kSize> CFrameJoinEndToolSettings::ToBytes() const {
  std::array<unsigned char, kSize> bytes{};
  PutDouble(&bytes[0], gap);
  return bytes;
}

bool CFrameJoinEndToolSettings::FromBytes(const void* data, std::size_t size) {
  // A block smaller than the record is refused as a whole and gap keeps its value; a longer one is
  // accepted and its extra bytes ignored.
  if (data == nullptr || size < kSize) return false;
  gap = GetDouble(static_cast<const unsigned char*>(data));
  return true;
}

// Returns false when nothing usable is stored, with settings unchanged, so the caller's initial
// values serve as defaults.
bool ReadJoinEndSettings(const CFrameConfigStore& config, CFrameJoinEndToolSettings& settings) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kJoinEndSettingsTag, &header, 1);
  if (data == nullptr || header == nullptr) return false;
  return settings.FromBytes(data, header->length);
}

void WriteJoinEndSettings(CFrameConfigStore& config, const CFrameJoinEndToolSettings& settings) {
  const auto bytes = settings.ToBytes();
  config.SetBlock(kJoinEndSettingsTag, static_cast<Int32>(bytes.size()), kBlockVersion, bytes.data(), 1);
}

// --- "TBAD" -------------------------------------------------------------------------------------

std::array<unsigned char, CFrameJoinSideToolSettings::kSize> CFrameJoinSideToolSettings::ToBytes() const {
  // The offsets are the stored format and must match FromBytes. Bytes not assigned, such as 20 to
  // 23, stay zero.
  std::array<unsigned char, kSize> b{};
  PutDouble(&b[0], gap);
  PutInt(&b[8], cutMode);
  PutInt(&b[12], endShape);
  b[16] = adjust ? 1 : 0;
  b[17] = mark ? 1 : 0;
  b[18] = textInLineDir ? 1 : 0;
  b[19] = trimLines ? 1 : 0;
  PutInt(&b[24], markLines);
  PutInt(&b[28], targetSurface);
  PutText(&b[kMarkTextOffset], kMarkTextSize, markText);
  PutInt(&b[96], textPosX);
  PutInt(&b[100], textPosY);
  PutDouble(&b[104], fontSize);
  return b;
}

// Reads the block over the present values, so what a short block lacks is kept: 16 bytes replace
// gap, cutMode and endShape and leave the rest. Null data changes nothing.
void CFrameJoinSideToolSettings::FromBytes(const void* data, std::size_t size) {
  if (data == nullptr) return;
  // Starting from the current record, not from zeros, is what lets the fields beyond a short block
  // survive.
  std::array<unsigned char, kSize> b = ToBytes();
  std::memcpy(b.data(), data, std::min(size, kSize));
  gap = GetDouble(&b[0]);
  cutMode = GetInt(&b[8]);
  endShape = GetInt(&b[12]);
  adjust = b[16] != 0;
  mark = b[17] != 0;
  textInLineDir = b[18] != 0;
  trimLines = b[19] != 0;
  markLines = GetInt(&b[24]);
  targetSurface = GetInt(&b[28]);
  markText = GetText(&b[kMarkTextOffset], kMarkTextSize);
  textPosX = GetInt(&b[96]);
  textPosY = GetInt(&b[100]);
  fontSize = GetDouble(&b[104]);
}

// Adapts stored values for showing on the page: end shapes 0 and 1 become 2, higher ones stay, and
// the target surface goes back to 0. The stored block itself is not changed by this.
void CFrameJoinSideToolSettings::ForRefresh() {
  if (endShape < 2) endShape = 2;
  targetSurface = 0;
}

// False means that no block is stored, and settings then keeps what the caller put in.
bool ReadJoinSideSettings(const CFrameConfigStore& config, CFrameJoinSideToolSettings& settings) {
  const kl::CAcadChunk* header = nullptr;
  const void* data = config.GetBlock(kJoinSideSettingsTag, &header, 1);
  if (data == nullptr || header == nullptr) return false;
  settings.FromBytes(data, header->length);
  return true;
}

void WriteJoinSideSettings(CFrameConfigStore& config, const CFrameJoinSideToolSettings& settings) {
  const auto bytes = settings.ToBytes();
  config.SetBlock(kJoinSideSettingsTag, static_cast<Int32>(bytes.size()), kBlockVersion, bytes.data(), 1);
}

// --- "TBSI" -------------------------------------------------------------------------------------

namespace {
// The memory layout of CFrameJointParams is the stored format here, without a conversion step.
// Moving or resizing a field of that struct changes how blocks already stored are read.
CFrameJointParams ReadJoinToSide(const CFrameConfigStore& config, const CFrameJointParams& defaults) {
  CFrameJointParams record = defaults;
  ReadBlockOver(config, kJoinToSideSettingsTag, reinterpret_cast<unsigned char*>(&record), sizeof record);
  // The stored bytes may lack a terminator; with the last byte zeroed the id can be read as a C
  // string.
  record.shoeid[kShoeIdSize - 1] = '\0';
  return record;
}
}  // namespace

// The defaults here are meant for display and show up only where the stored block is absent or too
// short; otherwise the result equals that of ReadJoinToSideForWriting.
CFrameJointParams ReadJoinToSideShown(const CFrameConfigStore& config) {
  CFrameJointParams defaults{};
  defaults.flags120[0] = 1;
  return ReadJoinToSide(config, defaults);
}

// Sets the maximum extension for a first write, because the page has no item for it and it would
// otherwise be stored as 0. The first flag needs no default, as JoinToSideItemsInto sets it.
CFrameJointParams ReadJoinToSideForWriting(const CFrameConfigStore& config) {
  CFrameJointParams defaults{};
  defaults.extendmaxlen = kFreshExtension;
  return ReadJoinToSide(config, defaults);
}

CFrameJoinToSideItems JoinToSideItemsFrom(const CFrameJointParams& r) {
  CFrameJoinToSideItems items;
  items.type = r.type;
  items.tenonLength = r.len;
  items.borderTop = r.bordertop;
  items.borderBottom = r.borderbot;
  // One page field serves two values of the record: dovetail and balk wedge show the bottom width,
  // the other types the side border.
  const bool width = r.type == kJointDovetail || r.type == kJointBalkWedge;
  items.sidesOrWidth = width ? r.bottomwidth : r.borderside;
  items.rounding = r.roundingr;
  items.bottomGap = r.endgap;
  items.sideGap = r.sidegap;
  items.topGap = r.topgap;
  items.angle = r.angle;
  items.useDefaults = r.flags120[1] != 0;
  items.shoeId = GetText(reinterpret_cast<const unsigned char*>(r.shoeid), kShoeIdSize);
  return items;
}

// Writes the items over a record and leaves the fields without an item alone, extendmaxlen among
// them. The items' use of the shared field must mirror JoinToSideItemsFrom, or a value would
// return under another meaning.
void JoinToSideItemsInto(const CFrameJoinToSideItems& items, const API_Coord3D& origin, CFrameJointParams& r) {
  r.type = items.type;
  r.refPoint[0] = origin.x;
  r.refPoint[1] = origin.y;
  r.refPoint[2] = origin.z;
  r.len = items.tenonLength;
  r.bordertop = items.borderTop;
  r.borderbot = items.borderBottom;
  // Only the value that belongs to the type is written. After a change from mortise to dovetail
  // the old side border stays in the record and returns when the type is changed back.
  if (items.type == kJointDovetail || items.type == kJointBalkWedge)
    r.bottomwidth = items.sidesOrWidth;
  else
    r.borderside = items.sidesOrWidth;
  r.roundingr = items.rounding;
  r.endgap = items.bottomGap;
  r.sidegap = items.sideGap;
  r.topgap = items.topGap;
  r.angle = items.angle;
  r.flags120[0] = 1;
  r.flags120[1] = items.useDefaults ? 1 : 0;
  PutText(reinterpret_cast<unsigned char*>(r.shoeid), kShoeIdSize, items.shoeId);
}

// Reads, changes and writes the whole record, so stored values that the page does not show are
// carried over. The user origin of this moment becomes the reference point.
void WriteJoinToSideSettings(CFrameConfigStore& config, const CFrameJoinToSideItems& items) {
  CFrameJointParams record = ReadJoinToSideForWriting(config);
  JoinToSideItemsInto(items, UserOrigin(), record);
  config.SetBlock(kJoinToSideSettingsTag, static_cast<Int32>(sizeof record), kBlockVersion, &record, 1);
}

// Decides label, visibility and enabling for items 11 to 31. A hidden shoe shows 30 and 31, a balk
// wedge 11 to 20 and 29, and the other types 11 to 29. With defaults in use 11 to 28 are disabled,
// while 29 to 31 stay open to input.
CFrameJoinToSideItemStates JoinToSideItemStates(const CFrameTextCatalogue& texts, Int32 type, bool useDefaults) {
  CFrameJoinToSideItemStates states;
  const std::vector<std::string> labels = SplitEntries(texts.Get(kStrSidesLabels));
  // Mortise takes the first label and the other types the second. A translated text with too few
  // entries gives an empty label instead of a read past the end.
  const std::size_t label = type == kJointMortise ? 0 : 1;
  states.sidesLabel = label < labels.size() ? labels[label] : std::string();
  for (int item = kFirstTypeItem; item <= kLastTypeItem; ++item) {
    bool shown = true;
    if (type == kJointHiddenShoe)
      shown = item >= 30;
    else
      shown = item <= 29 && !(type == kJointBalkWedge && item >= 21 && item <= 28);
    states.shown[item] = shown;
    states.enabled[item] = !(useDefaults && item <= 28);
  }
  return states;
}

// Replaces the items with the settings' defaults for the type and, if a plank is given, for its
// material. False leaves the items as they were.
bool ReadJoinToSideDefaults(const CFrameServices& services, Int32 type, const API_Guid* plank,
                            CFrameJoinToSideItems& items) {
  // The settings node of a hidden shoe is read by ReadShoeEntries, so there are no defaults of
  // this form for it.
  if (type == kJointHiddenShoe) return false;
  const char* path = type == kJointDovetail ? "dovetail" : type == kJointBalkWedge ? "balkwedge" : "mortisetenon";
  std::string material;
  if (plank != nullptr) {
    std::unique_ptr<CFrameOpEnv> owned;
    CFrameOpEnv& env = CFrameOpEnv::CreateIfNone(owned, services, true);
    if (auto* timber = dynamic_cast<CFramePlankHandlerPlank*>(env.Context().GetPlank(*plank, true)))
      material = timber->GetMatId();
  }
  // Without a plank or a material the lookup gets null, never an empty material name.
  const XMLItem node = Blocks().GetSetting(path, false, material.empty() ? nullptr : material.c_str(), nullptr);
  if (node.IsEmpty()) return false;
  CFrameJointParams fresh{};
  fresh.flags120[0] = 1;
  CFrameJointParams::ReadXml(fresh, node, plank, nullptr);
  // The user's choice to use defaults and the requested type are not part of the defaults, so both
  // are put back after the items are overwritten.
  const bool useDefaults = items.useDefaults;
  items = JoinToSideItemsFrom(fresh);
  items.type = type;
  items.useDefaults = useDefaults;
  return true;
}

std::vector<CFrameShoeEntry> ReadShoeEntries() {
  std::vector<CFrameShoeEntry> entries;
  const XMLItem setting = Blocks().GetSetting("balkhiddenjoints", false, nullptr, nullptr);
  if (setting.IsEmpty()) return entries;
  for (Int32 i = 0; i < setting.GetChildCount(); ++i) {
    const XMLItem child = setting.GetChild(i);
    const char* id = child.GetAttr("id");
    const char* name = child.GetAttr("name");
    // A child without id or name is passed over, so the position in the result can differ from the
    // position in the settings.
    if (id != nullptr && name != nullptr) entries.push_back({id, name});
  }
  return entries;
}

// Gives the popup entry, counted from 1: an id at index 2 gives 3. An unknown id and an empty list
// both give 1, so the result alone does not prove that the shoe exists.
Int32 ShoeEntryOf(const std::vector<CFrameShoeEntry>& entries, const std::string& id) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].id == id) return static_cast<Int32>(i + 1);
  return 1;
}

// --- the adjust page's operators ----------------------------------------------------------------

bool CFrameJoinSideOperators::HasPlane() const {
  // Four zeros stand for "no plane picked"; a real plane has a normal and so at least one other
  // value.
  return std::any_of(plane.begin(), plane.end(), [](double v) { return v != 0; });
}

// A plane and picked elements exclude each other as operators, so a new plane drops the earlier
// picks.
void CFrameJoinSideOperators::PlanePicked(const std::array<double, 4>& newPlane) {
  plane = newPlane;
  this->picked.clear();
}

// An entry may hold two wordings split by a tab, the first for elements and the second for a
// plane: "A\tB" gives "B" with a plane in use and "A" without. An entry without a tab serves both.
std::vector<std::string> CutModeTexts(const std::string& list, bool planeInUse) {
  std::vector<std::string> texts;
  for (const std::string& entry : SplitEntries(list)) {
    const std::size_t tab = entry.find('\t');
    if (tab == std::string::npos)
      texts.push_back(entry);
    else
      texts.push_back(planeInUse ? entry.substr(tab + 1) : entry.substr(0, tab));
  }
  return texts;
}

bool PickAdjustPlane(const CFrameTextCatalogue& texts, CFrameJoinSideOperators& operators,
                     const std::function<bool(std::array<double, 4>& plane)>& picker, std::string& status) {
  // The mark is held while the user picks, which keeps the join commands from starting in the
  // meantime.
  BusyScope busy;
  if (!busy.Held()) return false;
  if (GetCurrWindowType() != k3DWindow) {
    status = texts.Get(kStrOnly3D);
    return false;
  }
  std::array<double, 4> plane{};
  // When there is no picker or the picking is given up, operators and status keep their previous
  // content.
  if (!picker || !picker(plane)) return false;
  char text[160];
  StrPrintf(text, sizeof text, "%.3f %.3f %.3f %.3f", plane[0], plane[1], plane[2], plane[3]);
  status = text;
  operators.PlanePicked(plane);
  return true;
}

// Turns the host's point and normal into the equation form a, b, c, d. Normal (0,0,1) and point
// (1,2,3) give 0, 0, 1, -3, which is zero for points at height 3.
bool PickPlaneFromHost(const CFrameTextCatalogue& texts, std::array<double, 4>& plane) {
  CFrameInputPlane input;
  if (!GetDrawingPlane(texts, input, false, nullptr, nullptr)) return false;
  const API_Coord3D& n = input.normal;
  const API_Coord3D& p = input.point;
  plane = {n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z)};
  return true;
}

// --- commands -----------------------------------------------------------------------------------

void FillAdjustSettings(const CFrameJoinSideToolSettings& s, const API_Coord3D& origin, CFrameAdjustSettings& out) {
  // Translates the page settings into the joint and mark parameters of one adjust run. The result
  // depends on the arguments alone; configuration and origin are read by the caller.
  CFrameJointParams& joint = out.joint;
  joint.type = kJointCut;
  joint.removepart = s.cutMode;
  joint.endshape = s.endShape;
  joint.jointgap = s.gap;
  joint.refPoint[0] = origin.x;
  joint.refPoint[1] = origin.y;
  joint.refPoint[2] = origin.z;
  // The page says whether to adjust, the joint whether not to cut, so the value is inverted here.
  joint.dontcuttarget = s.adjust ? 0 : 1;
  CFrameJointMarkParams& marks = out.marks;
  // Without marking, domark and markside are both 0. With marking, surface 0 gives domark 1 and
  // side 0, while a chosen surface gives domark 2 and a side one higher: surface 3 becomes side 4.
  marks.domark = !s.mark ? 0 : s.targetSurface != 0 ? 2 : 1;
  // Faces 1 to 6 of the plank in the order of the surface popup.
  marks.markside = s.mark && s.targetSurface != 0 ? static_cast<unsigned char>(s.targetSurface + 1) : 0;
  marks.marklines = s.markLines;
  marks.marktext = s.markText;
  marks.markposx = s.textPosX;
  marks.markposy = s.textPosY;
  marks.markfontsize = s.fontSize;
  marks.markdir = s.textInLineDir ? 1 : 0;
  out.markClip = s.trimLines;
}

// Starts from the stored record and adds what the page does not hold: the two types whose size is
// entered as a width are told to use it. The balk wedge defaults come last, so they see the
// finished record.
void FillJoinToSideSettings(const CFrameJointParams& stored, CFrameAdjustSettings& out) {
  out.joint = stored;
  CFrameJointParams& joint = out.joint;
  if (joint.type == kJointDovetail || joint.type == kJointBalkWedge) joint.tenonusewidth = 1;
  CFrameJointParams::ApplyBalkWedgeDefaults(joint);
}

// Extends or cuts the ends of the targets to meet each other, with the operators left out by a
// null pointer. A caller without interest in the outcome may pass a null result; a local one then
// takes its place.
GSErrCode JoinEnds(const CFrameServices& services, const std::vector<API_Guid>& targets, double gap,
                   const CklgeoPoly* marquee, CFrameJoinToolResult* result, bool silent) {
  CFrameJoinToolResult local;
  CFrameJoinToolResult& out = result != nullptr ? *result : local;
  // Cleared first, so counts and texts of an earlier command cannot be taken for this one's.
  out = CFrameJoinToolResult();
  return RunJoinCommand(services, targets, kJoinTargetFlags, nullptr, 0, 0, out, silent,
                        [&](const CFrameCmdContext& ctx, CFramePlankList& list, CFrameJoinToolResult& made) {
                          CFrameJoinEndsSettings settings;
                          settings.mode = kJoinEndsMode;
                          settings.maxExtension = kJoinEndsMaxExtension;
                          settings.jointGap = gap;
                          settings.fromRules = true;
                          made.first = JoinPlankEnds(list, settings, marquee);
                          made.text = ctx.Format(kStrAdjusted, made.first);
                        });
}

// Cuts or marks the targets against either a plane or other elements. With a plane in use
// RunJoinCommand gets no operators; without one it gets the picked elements, and an empty pick
// there means the structural elements of the plan.
GSErrCode AdjustPlanks(const CFrameServices& services, const CFrameJoinSideToolSettings& settings,
                       const std::vector<API_Guid>& targets, const CFrameJoinSideOperators& operators,
                       const CklgeoPoly* marquee, CFrameJoinToolResult* result, bool silent) {
  CFrameJoinToolResult local;
  CFrameJoinToolResult& out = result != nullptr ? *result : local;
  out = CFrameJoinToolResult();
  // Stored before the command starts, so the page values are kept even when there are no targets
  // or the run fails.
  WriteJoinSideSettings(services.Config(), settings);
  const bool usePlane = operators.PlaneInUse();
  // Marking without adjusting uses its own target flags, since the targets are then not cut.
  const UInt32 targetFlags = settings.mark && !settings.adjust ? kJoinMarkTargetFlags : kJoinTargetFlags;
  // A local that outlives the run: the lambda hands out its address as cutPlane, and
  // RunJoinCommand has finished with it before this function returns.
  const PlaneEq plane{operators.plane[0], operators.plane[1], operators.plane[2], operators.plane[3]};
  const API_Coord3D origin = UserOrigin();
  // Read before the collecting starts, so the state of the key at the start of the command counts,
  // not the one after a long wait.
  const bool shift = IsModifierKeyDown(kShiftKey);
  const GSErrCode err =
      RunJoinCommand(services, targets, targetFlags, usePlane ? nullptr : &operators.picked, kJoinAllOperatorFlags,
                     kJoinAllOperatorFlags, out, silent,
                     [&](const CFrameCmdContext& ctx, CFramePlankList& list, CFrameJoinToolResult& made) {
                       CFrameAdjustSettings adjust(!shift);
                       FillAdjustSettings(settings, origin, adjust);
                       if (usePlane) adjust.cutPlane = &plane;
                       made.first = AdjustPlanksToOperators(list, adjust, marquee);
                       made.second = adjust.markings;
                       made.text = ctx.Format(kStrAdjustedMarked, made.first, made.second);
                     });
  // Set after the run, because RunJoinCommand writes an operator text only when it was given
  // operators.
  if (usePlane) out.operatorsText = services.Str(kStrPlaneInUse);
  return err;
}

// Makes male joints on the targets and the matching female joints in the operators, and reports
// both numbers. An empty operator list stands for the structural elements of the plan.
GSErrCode JoinToSide(const CFrameServices& services, const CFrameJoinToSideItems& items,
                     const std::vector<API_Guid>& targets, const std::vector<API_Guid>& operators,
                     const CklgeoPoly* marquee, CFrameJoinToolResult* result, bool silent) {
  CFrameJoinToolResult local;
  CFrameJoinToolResult& out = result != nullptr ? *result : local;
  out = CFrameJoinToolResult();
  WriteJoinToSideSettings(services.Config(), items);
  // Read back after the write, so the run uses the whole record, including the stored fields that
  // have no item on the page.
  const CFrameJointParams stored = ReadJoinToSideForWriting(services.Config());
  const bool shift = IsModifierKeyDown(kShiftKey);
  return RunJoinCommand(services, targets, kJoinTargetFlags, &operators, kJoinOperatorFlags, kJoinOperatorFlags, out,
                        silent, [&](const CFrameCmdContext& ctx, CFramePlankList& list, CFrameJoinToolResult& made) {
                          CFrameAdjustSettings adjust(!shift);
                          FillJoinToSideSettings(stored, adjust);
                          AdjustPlanksToOperators(list, adjust, marquee);
                          // Both numbers are taken from adjust, where the run has counted them,
                          // and the return value of the call is not used.
                          made.first = adjust.adjustments;
                          made.second = adjust.mortises;
                          made.text = ctx.Format(kStrMaleFemale, made.first, made.second);
                        });
}
