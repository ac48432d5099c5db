// The printing run: the elements and stories it works on, the dialog, then per
// story the print frames in print order, printed through the marquee or put onto
// layouts; the element drawings updated first when asked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <strings.h>

#include "ACAPI/HostCalls.hpp"
#include "Core/BlocksXml.hpp"
#include "Core/ConfigStore.hpp"
#include "Core/KindRegistry.hpp"
#include "Core/Services.hpp"
#include "Core/SettingsBlock.hpp"
#include "Core/TextCatalogue.hpp"
#include "Drawings/PrintDialog.hpp"
#include "Drawings/PrintLayouts.hpp"
#include "Elements/ElemParent.hpp"
#include "Elements/GenerationServices.hpp"
#include "Elements/LayerDriver.hpp"
#include "GSRoot/CharConv.hpp"
#include "GSRoot/Memory.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ChunkStore.hpp"
#include "KlHost/ElemAccess.hpp"
#include "KlHost/ElemDrawer.hpp"
#include "KlHost/ElemList.hpp"
#include "KlHost/Guards.hpp"
#include "KlHost/LibParts.hpp"
#include "KlHost/Marquee.hpp"
#include "KlHost/ParamHandler.hpp"
#include "KlHost/ViewSaver.hpp"
#include "Plank/CmdContext.hpp"
#include "Plank/OpEnv.hpp"
#include "Plank/Relations.hpp"
#include "KlUi/UiHelpers.hpp"

namespace {

// A frame's box is widened by this for the marquee that prints or collects it.
constexpr double kMarqueeGrow = 0.1;
// The content of a layout drawing is kept within this of the collected lines.
constexpr double kContentTolerance = 0.001;
// A view drawing whose place and scale differ by less than this is kept.
constexpr double kSameDrawing = 1e-4;
// The relation of a drawing's frame to the element it shows.
constexpr Int32 kRelShownElement = 4002;
// Host names: a database's name holds 63 UTF-16 units, a drawing's names 127 bytes.
constexpr std::size_t kDatabaseNameUnits = 63;
constexpr std::size_t kDrawingNameBytes = 127;
// The navigator's view map.
constexpr Int32 kViewMapSet = 2;
// A new master's margins, millimetres.
constexpr double kMasterMargin = 10.0;
// The print request: 100 percent, the marquee's area, fitted, pens kept.
constexpr Int16 kPrintPercent = 100;
constexpr UInt8 kPrintAreaMarquee = 2;

const char* const kErrMarquee = "ACAPI_Selection_SetMarquee";
const char* const kErrPrint = "APIDo_PrintID";
const char* const kErrCreateDrawing = "CreateDrawing";
const char* const kErrCreateLayout = "Creating layout failed";
const char* const kErrCreateMaster = "Creating master layout failed.";
const char* const kErrAddDrawing = "AddNewDrawing, try saving the file before creating layouts.";
const char* const kErrReadElements = "Reading the drawings to print failed";
const char* const kErrWriteViews = "Writing the layouts' views into the project failed";
const char* const kErrCurrentWindow = "Reading the current window failed";

std::string Utf8Of(const char16_t* text, std::size_t max) {
  std::size_t n = 0;
  while (n < max && text[n] != 0) ++n;
  return GS::FromUtf16(std::u16string_view(text, n), CC_UTF8);
}

// The name into a database name: whole characters only.
void PutDatabaseName(HostDatabaseInfo& info, const std::string& name) {
  std::u16string u = GS::ToUtf16(name, CC_UTF8);
  if (u.size() > kDatabaseNameUnits) {
    u.resize(kDatabaseNameUnits);
    if (!u.empty() && u.back() >= 0xD800 && u.back() <= 0xDBFF) u.pop_back();
  }
  std::memset(info.name, 0, sizeof info.name);
  std::memcpy(info.name, u.data(), u.size() * sizeof(char16_t));
}

// The name as the host keeps it (cut as PutDatabaseName cuts it).
std::string AsDatabaseName(const std::string& name) {
  HostDatabaseInfo info{};
  PutDatabaseName(info, name);
  return Utf8Of(info.name, 64);
}

void PutField(char* field, std::size_t size, const std::string& text) {
  const std::string cut = CutName(text, size - 1);
  std::memset(field, 0, size);
  std::memcpy(field, cut.data(), cut.size());
}

bool SameNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

Int16 CurrentStory() {
  HostStoryInfo info{};
  const GSErrCode err = HostEnvironment_GetStoryInfo(&info);
  const Int16 story = info.actStory;
  BMKillHandle(&info.data);
  return err == NoError ? story : Int16(0);
}

GSErrCode MakeStoryCurrent(Int16 story) {
  HostStoryCmd cmd{};
  cmd.action = 0;
  cmd.index = story;
  return HostEnvironment_StoryCommand(&cmd);
}

GSErrCode SetMarqueeBox(const API_Box* box) {
  HostSelectionInfo info{};
  if (box == nullptr) return ACAPI_Selection_SetMarquee(&info);
  info.typeID = HostSelType::MarqueeHorBox;
  const double g = kMarqueeGrow;
  const API_Coord c[] = {{0, 0},
                         {box->xMin - g, box->yMin - g},
                         {box->xMax + g, box->yMin - g},
                         {box->xMax + g, box->yMax + g},
                         {box->xMin - g, box->yMax + g},
                         {box->xMin - g, box->yMin - g}};
  info.marquee = BMAllocateHandle(GSSize(sizeof c), ALLOCATE_CLEAR, 0);
  if (info.marquee == nullptr) return APIERR_MEMFULL;
  std::memcpy(*info.marquee, c, sizeof c);
  const GSErrCode err = ACAPI_Selection_SetMarquee(&info);
  BMKillHandle(&info.marquee);
  return err;
}

void SetMarqueeX(const API_Box* box) {
  if (const GSErrCode err = SetMarqueeBox(box); err != NoError) kl::ThrowAcadException(err, "%s", kErrMarquee);
}

API_Box BoxOf(const SFrameDrawingItem& item) { return API_Box{item.xMin, item.yMin, item.xMax, item.yMax}; }

// The frame's `name`, `master` and `print_this`.
SFrameFrameParams ReadFrameParams(const API_Guid& frame) {
  SFrameFrameParams p;
  kl::CParamHandler params(true);
  if (!params.OpenElem(0, frame, false, false)) return p;
  char text[512];
  if (params.FindParam("name") != nullptr && params.GetStr("name", text, sizeof text)) p.name = text;
  if (params.FindParam("master") != nullptr && params.GetStr("master", text, sizeof text)) p.master = text;
  double value = 1;
  if (params.FindParam("print_this") != nullptr && params.GetNum("print_this", value)) p.printThis = value != 0.0;
  return p;
}

std::vector<Int16> StoryIndices(CFrameOpEnv& env) {
  std::vector<Int16> out;
  kl::CAcadStoryInfo& stories = env.Stories();
  for (int i = 0; i < stories.Count(); ++i) out.push_back(stories.at(i).index);
  return out;
}

// The view map's story views of set 2, searched through every level, with their paths.
void CollectViews(const API_Guid& item, const std::string& path, std::vector<SFramePrintDlgData::SView>& out,
                  int depth) {
  if (depth > 64) return;  // a map that loops is the host's fault, never a hang here
  GSHandle children = nullptr;
  if (HostEnvironment_GetNavigatorChildren(&item, &children) != NoError || children == nullptr) return;
  std::vector<API_Guid> guids(std::size_t(BMGetHandleSize(children)) / sizeof(API_Guid));
  if (!guids.empty()) std::memcpy(guids.data(), *children, guids.size() * sizeof(API_Guid));
  BMKillHandle(&children);
  for (const API_Guid& g : guids) {
    HostNavigatorItem nav{};
    nav.guid = g;
    if (HostEnvironment_GetNavigatorItem(&nav) != NoError) continue;
    const std::string id = Utf8Of(nav.idText, 32), name = Utf8Of(nav.name, 128);
    const std::string part = id.empty() ? name : name.empty() ? id : id + " " + name;
    const std::string text = path.empty() ? part : path + "\\" + part;
    if (nav.itemType == HostNavigatorItemType::StoryView) out.push_back({g, nav.story, text});
    CollectViews(g, text, out, depth + 1);
  }
}

std::vector<SFramePrintDlgData::SView> ViewMap() {
  std::vector<SFramePrintDlgData::SView> out;
  API_Guid root{};
  const Int32 set = kViewMapSet;
  if (HostEnvironment_GetNavigatorRoot(&set, &root) == NoError) CollectViews(root, std::string(), out, 0);
  return out;
}

bool IsNavigatorItem(const API_Guid& guid) {
  HostNavigatorItem nav{};
  nav.guid = guid;
  return HostEnvironment_GetNavigatorItem(&nav) == NoError;
}

// Whether the frame's 4002 names a layer of a framed element: only those drawings
// are rebuilt; a frame showing something else (a truss drawing's frame names its
// truss) is printed or laid out as it is. A relation to nothing the model holds
// still names no element; any other host failure ends the run.
bool IsElementLayer(const CFrameServices& services, const API_Guid& shown) {
  HostElementRecord record{};
  const GSErrCode err = kl::GetElemByGuid(0, shown, record);
  if (err == APIERR_BADID || err == APIERR_DELETED) return false;
  if (err != NoError) kl::ThrowAcadExceptionGuid(err, shown, "Update processed element elevations");
  return record.header.typeID == HostElemType::Object &&
         services.Kinds().IsLibPartOf(record.object.libInd, FramePart::Element);
}

double PolygonArea(const std::vector<API_Coord>& c) {
  double a = 0;
  for (std::size_t i = 1; i + 1 < c.size(); ++i) a += c[i].x * c[i + 1].y - c[i + 1].x * c[i].y;
  return std::fabs(a) / 2.0;
}

// A drawing on a layout with a name, as the run found it.
struct SLayoutDrawing {
  std::string layoutName;
  std::string drawingName;
  API_Guid layout{};
  API_Guid drawing{};
  bool used = false;
};

class CPrintRun {
 public:
  CPrintRun(const CFrameServices& services, CFrameOpEnv& env, bool wholeModel)
      : services_(services), env_(env), ctx_(env.Context()), wholeModel_(wholeModel) {}

  Int32 Run();

 private:
  bool Dialog();
  void ReadLayoutState();
  std::vector<std::string> MasterNames(std::vector<API_Guid>* ids = nullptr);
  API_Guid FindMaster(const API_Box* box, const std::string& wanted);
  void UpdateElevations();
  Int32 RunStory(Int16 story);
  void PrintEntry(const SFramePrintEntry& entry);
  void LayoutEntry(const SFramePrintEntry& entry, Int16 story);

  const CFrameServices& services_;
  CFrameOpEnv& env_;
  CFrameCmdContext& ctx_;
  bool wholeModel_;
  kl::CElemListHolderNoDup elements_;
  bool fromSelection_ = false;
  SFramePrintSettings settings_;
  SFramePrintViews views_;
  bool print_ = false, update_ = false;
  Int32 scale_ = 0;
  std::string template_, land_, port_;
  std::vector<SLayoutDrawing> drawings_;
  // The frames worked on so far: a story's elements reach the frames of their
  // drawings, which lie on the drawing story and are reached from it again.
  kl::GuidSet done_;
};

std::vector<std::string> CPrintRun::MasterNames(std::vector<API_Guid>* ids) {
  std::vector<API_Guid> masters;
  kl::GetSortedDatabaseIds(masters, HostSel("GMDI"));
  std::vector<std::string> names;
  for (const API_Guid& id : masters) {
    HostDatabaseInfo info{};
    info.databaseUnId = id;
    const GSErrCode err = HostDatabase_GetInfo(&info);
    names.push_back(err == NoError ? Utf8Of(info.name, 64) : std::string("API err ") + kl::AcadErrName(err));
  }
  if (ids != nullptr) *ids = masters;
  return names;
}

API_Guid CPrintRun::FindMaster(const API_Box* box, const std::string& wanted) {
  if (land_.empty()) land_ = settings_.masterLand;
  if (port_.empty()) port_ = settings_.masterPort;
  std::vector<API_Guid> ids;
  std::vector<std::string> names = MasterNames(&ids);
  if (!wanted.empty()) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (SameNoCase(names[i], wanted)) return ids[i];
    ctx_.LogF(nullptr, "Referenced master layout %s not found - using default", wanted.c_str());
  }
  API_Guid land{}, port{};
  for (int round = 0; round < 2; ++round) {
    land = port = API_Guid{};
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (IsNullGuid(land) && SameNoCase(names[i], land_)) land = ids[i];
      if (IsNullGuid(port) && SameNoCase(names[i], port_)) port = ids[i];
    }
    if (!IsNullGuid(land) && !IsNullGuid(port)) break;
    if (round == 1) kl::ThrowAcadException(APIERR_GENERAL, "%s", kErrCreateMaster);
    for (int portrait = 0; portrait < 2; ++portrait) {
      if (!IsNullGuid(portrait != 0 ? port : land)) continue;
      std::string& runName = portrait != 0 ? port_ : land_;
      runName = portrait != 0 ? settings_.masterPort : settings_.masterLand;
      HostDatabaseInfo info{};
      info.typeID = HostDatabaseType::MasterLayout;
      PutDatabaseName(info, runName);
      HostLayoutInfo page{};
      page.sizeX = portrait != 0 ? settings_.portX : settings_.landX;
      page.sizeY = portrait != 0 ? settings_.portY : settings_.landY;
      page.leftMargin = page.topMargin = page.rightMargin = page.bottomMargin = kMasterMargin;
      page.numbered = 1;
      if (const GSErrCode err = HostDatabase_NewDatabase(&info, &page); err != NoError)
        kl::ThrowAcadException(err, "%s", kErrCreateMaster);
    }
    names = MasterNames(&ids);
  }
  if (box == nullptr) return land;
  return box->yMax - box->yMin > box->xMax - box->xMin ? port : land;
}

bool CPrintRun::Dialog() {
  CFrameSettingsBlock& record = ctx_.Config().Record();
  SFramePrintDlgData data;
  data.print = record.Byte(PrintFrs1::kMode) != 0;
  data.update = record.Byte(PrintFrs1::kUpdate) != 0;
  data.layoutTemplate = settings_.layoutName;
  if (record.Text(Frs1::kPrintLayout)[0] != 0) data.layoutTemplate = record.Text(Frs1::kPrintLayout);
  data.scale = record.GetInt(PrintFrs1::kScale);
  data.views = views_;
  data.defaultLand = settings_.masterLand;
  data.defaultPort = settings_.masterPort;
  data.storedLand = record.Text(Frs1::kMasterLand);
  data.storedPort = record.Text(Frs1::kMasterPort);
  data.masters = MasterNames();
  for (const SFramePrintViews::SEntry& e : views_.entries) {
    const HostStoryRecord* s = env_.Stories().GetStory(Int16(e.story));
    data.stories.push_back({Int16(e.story), s != nullptr ? Utf8Of(s->uName, 64) : std::string("?")});
  }
  data.viewMap = ViewMap();
  data.ensureMasters = [this] {
    land_.clear();
    port_.clear();
    FindMaster(nullptr, std::string());
  };
  if (!RunPrintDlg(services_, data)) return false;

  views_ = data.views;
  print_ = data.print;
  update_ = data.update;
  scale_ = data.scale;
  template_ = data.layoutTemplate;
  land_ = data.landName;
  port_ = data.portName;
  record.Byte(PrintFrs1::kUpdate) = update_ ? 1 : 0;
  record.Byte(PrintFrs1::kMode) = print_ ? 1 : 0;
  record.Byte(PrintFrs1::kViews) = views_.useViews ? 1 : 0;
  record.SetText(Frs1::kPrintLayout, CutName(template_, 127).c_str());
  record.SetInt(PrintFrs1::kScale, scale_);
  record.SetText(Frs1::kMasterLand, CutName(land_, 127).c_str());
  record.SetText(Frs1::kMasterPort, CutName(port_, 127).c_str());
  ctx_.Config().StoreRecord();
  return true;
}

void CPrintRun::ReadLayoutState() {
  drawings_.clear();
  if (const GSErrCode err = SetCurrentDatabase(HostDatabaseType::FloorPlan); err != NoError)
    kl::ThrowAcadException(err, "%s", kErrCreateDrawing);
  std::vector<API_Guid> layouts;
  kl::GetSortedDatabaseIds(layouts, HostSel("GLDI"));
  for (const API_Guid& id : layouts) {
    HostDatabaseInfo info{};
    info.databaseUnId = id;
    if (HostDatabase_GetInfo(&info) != NoError || info.typeID != HostDatabaseType::Layout) continue;
    if (SetCurrentDatabase(HostDatabaseType::Layout, &id) != NoError) continue;
    kl::CElemListHolder list;
    if (list.FillInCurrentDb(HostElemType::Drawing, 0, true) == NoError) {
      for (std::size_t i = 0; i < list.Count(); ++i) {
        HostElementRecord rec{};
        if (list.GetElem(i, rec) != NoError) continue;
        const std::string name(rec.drawing.name, strnlen(rec.drawing.name, sizeof rec.drawing.name));
        if (name.empty()) continue;
        drawings_.push_back({Utf8Of(info.name, 64), name, id, rec.header.guid, false});
      }
    }
  }
  SetCurrentDatabase(HostDatabaseType::FloorPlan);
}

void CPrintRun::UpdateElevations() {
  const std::vector<Int16> stories = StoryIndices(env_);
  const Int16 current = CurrentStory();
  // The rebuild is a command in the run's own environment, the outermost one: only
  // its close saves the changed elements and deletes what the drawings no longer
  // keep (the stamps and texts a changed content made anew replace), inside the step.
  // A failed rebuild ends the environment unsaved; the step is undone.
  const GSErrCode err = kl::CallUndoableCommand(services_.Texts().UndoName().c_str(), [&]() -> GSErrCode {
    CFrameOpEnv& env = env_;
    struct SEndUnsaved {
      CFrameOpEnv& env;
      ~SEndUnsaved() { env.End(); }
    } endUnsaved{env};
    env.Begin(true);
    // An element is rebuilt once, however many stories reach its drawing.
    kl::GuidSet opened;
    for (Int16 story : stories) {
      if (!wholeModel_ && story != current) continue;
      kl::CAcadWaitCursor wait;
      CFrameDrawingList list;
      list.CollectStory(env.Context(), story, elements_, false, fromSelection_);
      std::vector<SFrameDrawingItem> items;
      for (const CFramePrintOrder::SEntry& e : list.printOrder.entries) {
        items.push_back(e.item);
        items.insert(items.end(), e.members.begin(), e.members.end());
      }
      for (const SFrameDrawingItem& item : items) {
        // A frame whose blocks were refused as damaged shows nothing to rebuild; a
        // frame the host does not read ends the step.
        CFrameElemRelations relations;
        relations.OpenGuid(item.guid, false);
        if (relations.error == APIERR_BADDATABASE) continue;
        if (relations.error != NoError)
          kl::ThrowAcadExceptionGuid(relations.error, item.guid, "Update processed element elevations");
        const CFrameRelation* shown = relations.relations.FirstOfType(kRelShownElement);
        if (shown == nullptr || opened.count(shown->guid) != 0 || !IsElementLayer(services_, shown->guid)) continue;
        CFrameElemParent element;
        if (!element.Open(env.Context(), shown->guid, true, &opened)) continue;
        RefreshElemDrawing(env.Context(), element);
        GenerationSteps().CheckPlankCollisions(element);
      }
    }
    return env.Close() ? NoError : APIERR_CANCEL;
  });
  if (err != NoError) kl::ThrowAcadException(err, "Update processed element elevations");
  // The layouts and prints read through the environment again, on the floor plan
  // (the close gave back the database the run started in).
  env_.Open();
  if (const GSErrCode plan = SetCurrentDatabase(HostDatabaseType::FloorPlan); plan != NoError)
    kl::ThrowAcadException(plan, "Update processed element elevations");
}

void CPrintRun::PrintEntry(const SFramePrintEntry& entry) {
  const API_Box box = BoxOf(entry.item);
  SetMarqueeX(&box);
  HostPrintPars pars{};
  pars.scale = kPrintPercent;
  pars.printArea = kPrintAreaMarquee;
  pars.fitToPage = 1;
  pars.keepPens = 1;
  if (const GSErrCode err = HostDoCommand_Print(&pars); err != NoError) kl::ThrowAcadException(err, "%s", kErrPrint);
}

// The placement's steps; a host error is returned, what the layout held is then the
// undoable command's to give back.
GSErrCode PlaceOnCurrentLayout(CFrameCmdContext& log, const SFrameLayoutPlacing& how, const SFramePrintEntry& entry,
                               CAcadElemDrawer& drawer, const API_Guid* existing, const API_Guid& master,
                               const API_Coord3D& offset, const std::string& layoutName, Int16 story) {
  HostDatabaseInfo current{};
  if (const GSErrCode err = HostDatabase_GetCurrent(&current); err != NoError) return err;
  if (current.masterLayoutUnId != master) {
    current.masterLayoutUnId = master;
    if (const GSErrCode err = HostDatabase_ModifyDatabase(&current); err != NoError) return err;
  }
  API_Box content{};
  if (const GSErrCode err = drawer.CreateExlodedElems(0, 0, kContentTolerance, nullptr, &content); err != NoError)
    return err;
  HostDrawingPart& d = drawer.drawingRecord.drawing;
  d.nameType = 2;
  PutField(d.name, sizeof d.name, entry.name);
  PutField(d.secondText, sizeof d.secondText, entry.secondName);

  HostLayoutInfo page{};
  if (const GSErrCode err = HostDatabase_GetLayoutInfo(&page, nullptr); err != NoError) return err;
  // The margins start from the master's, so that a layout run again does not grow
  // them (nor does one whose master cannot be read: that fails the placement).
  HostLayoutInfo masterPage{};
  if (const GSErrCode err = HostDatabase_GetLayoutInfo(&masterPage, &master); err != NoError) return err;
  page.leftMargin = masterPage.leftMargin;
  page.topMargin = masterPage.topMargin;
  page.rightMargin = masterPage.rightMargin;
  page.bottomMargin = masterPage.bottomMargin;
  page.customNumbering = 0;
  page.numbered = 1;
  page.inIdSequence = 1;
  std::memset(page.customNumber, 0, sizeof page.customNumber);
  std::memset(page.customId, 0, sizeof page.customId);
  const SFramePrintSettings::SEmptyCustom* empty = how.settings->MatchEmpty(layoutName);
  if (empty != nullptr) {
    page.leftMargin += empty->left;
    page.topMargin += empty->top;
    page.rightMargin += empty->right;
    page.bottomMargin += empty->bottom;
  }
  if (const GSErrCode err = HostDatabase_ChangeLayoutInfo(&page, nullptr); err != NoError) return err;

  const SFramePlacement at = PlaceOnPage(page, content, how.scale, empty != nullptr ? empty->halign : -2,
                                         empty != nullptr ? empty->valign : 2, empty != nullptr);
  if (at.tooLarge)
    log.LogF(nullptr, "Warning: Drawing %s does not fit to the print area (required scale=1:%.4f, set scale=1:%d)",
             entry.name.c_str(), at.requiredScale, int(how.scale));

  d.magnification = at.scale;
  d.drawingScale = 1.0 / at.scale;
  d.origin = API_Coord{at.x - content.xMin * at.scale, at.y - content.yMin * at.scale};
  d.viewGuid = API_Guid{};

  const SFramePrintViews::SEntry* view =
      how.views != nullptr && how.views->useViews ? how.views->Find(story) : nullptr;
  std::vector<API_Coord> clip;
  if (view != nullptr && !IsNullGuid(view->view)) {
    HostNavigatorView settings{};
    if (const GSErrCode err = HostEnvironment_GetNavigatorView(&view->view, &settings); err != NoError) return err;
    // The view shows the model itself: the collected content is dropped.
    if (drawer.drawingMemo.drawingData != nullptr) BMKillHandle(&drawer.drawingMemo.drawingData);
    const API_Box moved{content.xMin + offset.x, content.yMin + offset.y, content.xMax + offset.x,
                        content.yMax + offset.y};
    d.viewGuid = view->view;
    d.magnification = at.scale * settings.scale;
    d.origin = API_Coord{at.x - moved.xMin * at.scale, at.y - moved.yMin * at.scale};
    const double x1 = at.x + at.w / 1000.0, y1 = at.y + at.h / 1000.0;
    clip = {{0, 0}, {at.x, at.y}, {x1, at.y}, {x1, y1}, {at.x, y1}, {at.x, at.y}};
    if (existing != nullptr) {
      HostElementRecord old{};
      HostElementMemo memo{};
      if (kl::GetElemByGuid(HostElemType::Drawing, *existing, old) == NoError &&
          HostElementGetMemo(existing, &memo, HostMemoMask::Polygon) == NoError) {
        std::vector<API_Coord> oldClip;
        if (memo.coords != nullptr) {
          oldClip.resize(std::size_t(BMGetHandleSize(memo.coords)) / sizeof(API_Coord));
          std::memcpy(oldClip.data(), *memo.coords, oldClip.size() * sizeof(API_Coord));
        }
        HostElementMemoDispose(&memo);
        const HostDrawingPart& o = old.drawing;
        if (o.viewGuid == d.viewGuid && std::fabs(o.origin.x - d.origin.x) < kSameDrawing &&
            std::fabs(o.origin.y - d.origin.y) < kSameDrawing &&
            std::fabs(o.magnification - d.magnification) < kSameDrawing &&
            std::fabs(PolygonArea(oldClip) - PolygonArea(clip)) < kSameDrawing)
          return NoError;
      } else {
        HostElementMemoDispose(&memo);
      }
    }
  }
  if (existing != nullptr)
    if (const GSErrCode err = HostElementDelete(existing, 1); err != NoError) return err;
  if (!clip.empty()) {
    const Int32 pends[] = {0, Int32(clip.size()) - 1};
    drawer.drawingMemo.coords = BMAllocateHandle(GSSize(clip.size() * sizeof(API_Coord)), ALLOCATE_CLEAR, 0);
    drawer.drawingMemo.pends = BMAllocateHandle(GSSize(sizeof pends), ALLOCATE_CLEAR, 0);
    if (drawer.drawingMemo.coords == nullptr || drawer.drawingMemo.pends == nullptr) return APIERR_MEMFULL;
    std::memcpy(*drawer.drawingMemo.coords, clip.data(), clip.size() * sizeof(API_Coord));
    std::memcpy(*drawer.drawingMemo.pends, pends, sizeof pends);
  }
  drawer.drawingRecord.header.floorInd = 0;
  return HostElementCreate(&drawer.drawingRecord, &drawer.drawingMemo);
}

void CPrintRun::LayoutEntry(const SFramePrintEntry& entry, Int16 story) {
  // The drawing's content: what the marquee of the frame's box finds on its story.
  if (const GSErrCode err = MakeStoryCurrent(story); err != NoError)
    kl::ThrowAcadException(err, "%s", kErrCreateDrawing);
  HostSelectionClear();
  const API_Box box = BoxOf(entry.item);
  SetMarqueeX(&box);
  kl::CElemListHolder found;
  GSErrCode err = found.Fill(0, HostFilter::OnActFloor, true);
  if (err != NoError) kl::ThrowAcadException(err, "%s", kErrCreateDrawing);
  kl::KeepInMarquee(found);
  CAcadElemDrawer drawer;
  const API_Box clip{box.xMin - kMarqueeGrow, box.yMin - kMarqueeGrow, box.xMax + kMarqueeGrow,
                     box.yMax + kMarqueeGrow};
  // A drawing that misses what the host could not draw would pass for complete.
  if (const GSErrCode begun = drawer.BeginCollect(&clip); begun != NoError)
    kl::ThrowAcadException(begun, "%s", kErrCreateDrawing);
  const kl::LibPartGuidMap& parts = kl::GetLibPartGuidMap();
  for (std::size_t i = 0; i < found.Count(); ++i) {
    HostElementRecord rec{};
    if (found.GetElem(i, rec) != NoError) continue;
    if (!settings_.drawFrame && rec.header.guid == entry.item.guid) continue;
    if (rec.header.typeID == HostElemType::Object &&
        std::any_of(settings_.skipLibParts.begin(), settings_.skipLibParts.end(), [&](const GS::Guid& g) {
          return kl::IsLibPartIndexOfGuid(parts, rec.object.libInd, g);
        }))
      continue;
    if (const GSErrCode drawn = drawer.DrawElem(rec); drawn != NoError)
      kl::ThrowAcadExceptionGuid(drawn, rec.header.guid, kErrCreateDrawing);
  }
  SetMarqueeBox(nullptr);

  API_Coord3D offset{};
  if (HostDatabase_GetOriginOffset(&offset) != NoError) offset = API_Coord3D{};
  const API_Guid master = FindMaster(&box, entry.masterName);
  HostDatabaseInfo masterInfo{};
  masterInfo.databaseUnId = master;
  HostDatabase_GetInfo(&masterInfo);
  // A new layout is named after its master; the existing one is found by that name.
  std::string layoutName = entry.name;
  if (!entry.named) layoutName = ReplaceAll(layoutName, kPlaceholderMaster, Utf8Of(masterInfo.name, 64));
  layoutName = AsDatabaseName(layoutName);
  const std::string drawingName = CutName(entry.name, kDrawingNameBytes);

  SLayoutDrawing* existing = nullptr;
  API_Guid layout{};
  for (SLayoutDrawing& d : drawings_) {
    if (d.used || d.layoutName != layoutName || !SameNoCase(d.drawingName, drawingName)) continue;
    HostDatabaseInfo info{};
    info.databaseUnId = d.layout;
    if (SetCurrentDatabase(HostDatabaseType::Layout, &d.layout) != NoError || HostDatabase_GetInfo(&info) != NoError)
      continue;
    d.used = true;
    existing = &d;
    layout = d.layout;
    break;
  }
  if (existing == nullptr) {
    HostDatabaseInfo info{};
    info.typeID = HostDatabaseType::Layout;
    info.masterLayoutUnId = master;
    PutDatabaseName(info, layoutName);
    if (const GSErrCode made = HostDatabase_NewDatabase(&info, nullptr); made != NoError)
      kl::ThrowAcadException(made, "%s", kErrCreateLayout);
    layout = info.databaseUnId;
    if (const GSErrCode current = SetCurrentDatabase(HostDatabaseType::Layout, &layout); current != NoError)
      kl::ThrowAcadException(current, "%s", kErrAddDrawing);
  }
  SFrameLayoutPlacing how;
  how.settings = &settings_;
  how.scale = scale_;
  how.views = &views_;
  PlaceOnLayout(services_, ctx_, how, entry, drawer, layout, existing != nullptr ? &existing->drawing : nullptr, master,
                offset, layoutName, story);
}

Int32 CPrintRun::RunStory(Int16 story) {
  CFrameDrawingList list;
  list.CollectStory(ctx_, story, elements_, false, fromSelection_);
  const std::vector<SFramePrintEntry> entries = BuildPrintEntries(list.printOrder.entries, template_, ReadFrameParams);
  Int32 count = 0;
  for (const SFramePrintEntry& entry : entries) {
    if (!done_.insert(entry.item.guid).second) continue;
    HostElementRecord frame{};
    if (kl::GetElemByGuid(0, entry.item.guid, frame) != NoError)
      kl::ThrowAcadExceptionGuid(APIERR_BADID, entry.item.guid, "The print frame cannot be read");
    const Int16 frameStory = frame.header.floorInd;
    if (frameStory != CurrentStory() && MakeStoryCurrent(frameStory) != NoError) continue;
    if (print_)
      PrintEntry(entry);
    else
      LayoutEntry(entry, frameStory);
    ++count;
  }
  SetMarqueeBox(nullptr);
  return count;
}

Int32 CPrintRun::Run() {
  // 1. The elements: the selection, else the objects on shown layers.
  elements_.FillFromSelection(0, false, true, true, true);
  fromSelection_ = elements_.Count() > 0;
  if (!fromSelection_) {
    kl::CAcadWaitCursor wait;
    const UInt32 flags = HostFilter::OnVisLayer | (wholeModel_ ? 0u : HostFilter::OnActFloor);
    elements_.FillFromList(env_.GetAllObjects(), HostElemType::Object, flags, true);
  }
  // 2. The stories of their print frames and the views stored for the stories.
  std::vector<Int16> frameStories;
  for (std::size_t i = 0; i < elements_.Count(); ++i) {
    HostElementRecord rec{};
    const GSErrCode err = elements_.GetElem(i, rec);
    if (err == APIERR_BADID || err == APIERR_DELETED) continue;
    if (err != NoError) kl::ThrowAcadException(err, "%s", kErrReadElements);
    if (IsDrawingFrame(rec, false) &&
        std::find(frameStories.begin(), frameStories.end(), rec.header.floorInd) == frameStories.end())
      frameStories.push_back(rec.header.floorInd);
  }
  views_.useViews = ctx_.Config().Record().Byte(PrintFrs1::kViews) != 0;
  kl::CAcadChunkStore store;
  const GSErrCode readErr = store.ReadFromProject();
  if (readErr == APIERR_NOMODULEDATA || store.IsDamaged()) store.Clear();
  const kl::CAcadChunk* header = nullptr;
  const void* chunk = store.GetChunk(SFramePrintViews::kTag, &header);
  // A stored chunk's flag replaces the record's; one too short for its entries has none.
  if (chunk != nullptr && header != nullptr) views_.Parse(static_cast<const unsigned char*>(chunk), header->length);
  views_.Tidy(StoryIndices(env_), IsNavigatorItem);
  views_.AddStories(frameStories);
  settings_ = SFramePrintSettings::Read(Blocks().Root(), &ctx_);

  // 3. The dialog; 4. the views stored in the project.
  if (!Dialog()) return 0;
  const std::vector<unsigned char> bytes = views_.Serialize();
  store.SetChunk(SFramePrintViews::kTag, Int32(bytes.size()), 0, bytes.data());
  // Nothing is printed or laid out when the choices cannot be kept with the project.
  if (const GSErrCode err = store.WriteToProject(); err != NoError)
    kl::ThrowAcadException(err, "%s", kErrWriteViews);
  if (land_.empty()) land_ = settings_.masterLand;
  if (port_.empty()) port_ = settings_.masterPort;

  // 5. The layouts there are and their drawings.
  if (!print_) ReadLayoutState();
  // 6. The floor plan's view and selection come back at the end.
  HostDatabaseInfo start{};
  if (const GSErrCode err = HostDatabase_GetCurrent(&start); err != NoError)
    kl::ThrowAcadException(err, "%s", kErrCurrentWindow);
  const bool onFloorPlan = start.typeID == HostDatabaseType::FloorPlan;
  kl::CAcadViewSaver saver;
  kl::CAcadWaitCursor wait;
  if (onFloorPlan) {
    saver.Save(true, true);
  } else {
    const Int32 plan = HostDatabaseType::FloorPlan;
    HostDoCommand_ChangeWindow(&plan, nullptr);
  }
  // 10. The floor plan, its story, view and selection back at the end, also when a
  // step failed: a failed placement leaves its layout in front and the marquee set.
  const Int16 current = CurrentStory();
  const auto restore = [&] {
    SetMarqueeBox(nullptr);
    SetCurrentDatabase(HostDatabaseType::FloorPlan);
    const Int32 plan = HostDatabaseType::FloorPlan;
    HostDoCommand_ChangeWindow(&plan, nullptr);
    MakeStoryCurrent(current);
    if (onFloorPlan) saver.Restore(true, true);
  };
  Int32 count = 0;
  try {
    // 8. The element drawings the frames show, rebuilt first.
    if (update_) UpdateElevations();
    // 9. Story by story, from the lowest.
    for (Int16 story : StoryIndices(env_)) {
      if (!wholeModel_ && story != current) continue;
      count += RunStory(story);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return count;
}

}  // namespace

void PlaceOnLayout(const CFrameServices& services, CFrameCmdContext& log, const SFrameLayoutPlacing& how,
                   const SFramePrintEntry& entry, CAcadElemDrawer& content, const API_Guid& layout,
                   const API_Guid* existing, const API_Guid& master, const API_Coord3D& offset,
                   const std::string& layoutName, Int16 story) {
  // The floor plan is in front again however the placement ends.
  struct SFloorPlanAgain {
    ~SFloorPlanAgain() {
      SetCurrentDatabase(HostDatabaseType::FloorPlan);
      const Int32 plan = HostDatabaseType::FloorPlan;
      HostDoCommand_ChangeWindow(&plan, nullptr);
    }
  } floorPlanAgain;
  const Int32 window = HostDatabaseType::Layout;
  if (const GSErrCode shown = HostDoCommand_ChangeWindow(&window, &layout); shown != NoError)
    kl::ThrowAcadException(shown, "%s", kErrAddDrawing);
  GSErrCode placed = NoError;
  const GSErrCode undo = kl::CallUndoableCommand(services.Texts().UndoName().c_str(), [&]() -> GSErrCode {
    placed = PlaceOnCurrentLayout(log, how, entry, content, existing, master, offset, layoutName, story);
    if (placed == NoError) HostDoCommand_Rebuild();
    return placed;
  });
  if (placed != NoError) kl::ThrowAcadException(placed, "%s", kErrAddDrawing);
  if (undo != NoError) kl::ThrowAcadException(undo, "%s", kErrAddDrawing);
}

Int32 PrintAndLayouts(const CFrameServices& services, bool wholeModel) {
  CFrameOpEnv env(services);
  CPrintRun run(services, env, wholeModel);
  return run.Run();
}
