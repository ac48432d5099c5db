// Layouts and master layouts ('NDAT', 'MDAT', 'GLAY', 'CLAY'), the navigator's view
// map ('GNSE', 'GNCI', 'GNIT', 'GNVI') and printing ('PRNT').
//
// A database request changes the project setup, which an undo step keeps whole, so
// a layout made inside a command that fails is gone with it. A master layout is
// picked by its name, so two masters never share one; layouts are told apart by
// their number, so any number of them may be named alike (drawings of the same
// title each get a layout of that name). Printing has no paper here: the request is
// recorded with the marquee's box and the current story.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Api.hpp"
#include "GSRoot/CharConv.hpp"
#include "SpHost/Layouts.hpp"

namespace SpHost {

namespace {

// The one navigator set the host answers for; GetNavigatorRoot refuses every other number with
// APIERR_BADPARS.
constexpr Int32 kViewMapSet = 2;
constexpr char16_t kViewMapName[] = u"View Map";

// The bound is tested before the character, so text[max] is never read. A text with no terminator
// inside the bound gives max, which lets callers pass fixed-size name fields as they stand.
size_t Length16(const char16_t* text, size_t max) {
  size_t n = 0;
  while (n < max && text[n] != 0) ++n;
  return n;
}

// Case counts here: "A1" and "a1" are two names. The lengths are compared first, so std::equal
// reads n units that both texts have, and whatever follows a terminator plays no part.
bool SameName(const char16_t* a, const char16_t* b, size_t max) {
  const size_t n = Length16(a, max);
  return n == Length16(b, max) && std::equal(a, a + n, b);
}

bool IsLayoutType(Int32 type) { return type == HostDatabaseType::Layout || type == HostDatabaseType::MasterLayout; }

// The result points into m.databases itself, so a write through it changes the model. Use it
// inside the command that looked it up.
HostDatabaseInfo* FindDatabaseByGuid(Model& m, const API_Guid& guid) {
  for (HostDatabaseInfo& d : m.databases)
    if (d.databaseUnId == guid) return &d;
  return nullptr;
}

// The database a layout request names: by GUID, or the current one.
const API_Guid* LayoutTarget(const Model& m, const API_Guid* database) {
  // A null GUID counts as no GUID at all, and the request falls back to the current database.
  if (database != nullptr && !IsNullGuid(*database)) return database;
  // The fallback holds only while a layout or master layout is current; otherwise there is no
  // target and callers answer APIERR_BADDATABASE. The pointer may lead into the model, so copy the
  // GUID before changing anything.
  return IsLayoutType(m.currentDatabase.typeID) ? &m.currentDatabase.databaseUnId : nullptr;
}

// Refuses NaN, infinity and negative measures. Zero passes, as a margin may be zero, so a new
// master's width and height are tested again for being above zero.
bool FiniteSheet(const HostLayoutInfo& info) {
  const double v[] = {info.sizeX, info.sizeY, info.leftMargin, info.topMargin, info.rightMargin, info.bottomMargin};
  return std::all_of(std::begin(v), std::end(v), [](double x) { return std::isfinite(x) && x >= 0.0; });
}

// The root has to be the first entry: AddViewMapItem and GetNavigatorRoot both take
// viewMap.front() for it. It is therefore made only while the map is empty, and nothing may be
// inserted before it.
void EnsureViewMapRoot(Model& m) {
  if (!m.viewMap.empty()) return;
  ProjectSetup::NavigatorEntry root;
  root.item.guid = m.NewGuid();
  root.item.itemType = HostNavigatorItemType::Folder;
  // sizeof takes in the terminator: 8 letters and the zero make 9 units, 18 bytes.
  std::memcpy(root.item.name, kViewMapName, sizeof kViewMapName);
  m.viewMap.push_back(root);
}

}  // namespace

// Makes the database entry and a sheet tied to it by GUID; both are needed, since page size and
// margins are found only through the sheet. The name is not compared with other masters here: a
// caller that must keep names unique checks first, as NewDatabase does.
HostDatabaseInfo AddMasterLayout(Model& m, const std::u16string& name, double width, double height, double margin) {
  const HostDatabaseInfo info = m.AddDatabase(HostDatabaseType::MasterLayout, name);
  ProjectSetup::LayoutSheet sheet;
  sheet.database = info.databaseUnId;
  sheet.info.sizeX = width;
  sheet.info.sizeY = height;
  sheet.info.leftMargin = sheet.info.topMargin = sheet.info.rightMargin = sheet.info.bottomMargin = margin;
  sheet.info.numbered = 1;
  m.layoutSheets.push_back(sheet);
  return info;
}

// The master is taken as given; NewDatabase checks that it exists before calling. Without a sheet
// for the master, the new layout keeps the default sheet values.
HostDatabaseInfo AddLayout(Model& m, const std::u16string& name, const API_Guid& master) {
  HostDatabaseInfo info = m.AddDatabase(HostDatabaseType::Layout, name);
  info.masterLayoutUnId = master;
  // `info` is a copy of the entry, so the master is written twice: once for the caller and once in
  // the model.
  FindDatabaseByGuid(m, info.databaseUnId)->masterLayoutUnId = master;
  ProjectSetup::LayoutSheet sheet;
  sheet.database = info.databaseUnId;
  // The whole sheet is copied, margins and numbering fields included. From then on it is the
  // layout's own, and a later change of the master's margins does not reach it.
  if (const HostLayoutInfo* page = m.FindLayoutInfo(master)) sheet.info = *page;
  // Set after the copy, because the master's sheet may have numbering switched off.
  sheet.info.numbered = 1;
  m.layoutSheets.push_back(sheet);
  return info;
}

// A layout's number is its place among the numbered layouts, in database order. With A, B and C
// where B is not numbered, the texts are "1", "" and "2". If B is numbered but has a custom text
// "X", it still uses up a number: "1", "X", "3".
std::string LayoutNumberText(const Model& m, const API_Guid& layout) {
  int number = 0;
  for (const HostDatabaseInfo& d : m.databases) {
    if (d.typeID != HostDatabaseType::Layout) continue;
    const HostLayoutInfo* info = m.FindLayoutInfo(d.databaseUnId);
    // A layout without a sheet counts as numbered.
    const bool numbered = info == nullptr || info->numbered != 0;
    // Counting comes before the test for the wanted layout, so that layout's own number is
    // included.
    if (numbered) ++number;
    if (d.databaseUnId != layout) continue;
    if (info != nullptr && info->customNumbering != 0)
      return GS::FromUtf16(std::u16string_view(info->customNumber, Length16(info->customNumber, 256)), CC_UTF8);
    return numbered ? std::to_string(number) : std::string();
  }
  // Reached when the GUID is not that of a layout, for instance a master's.
  return std::string();
}

// Makes the root on first use and hangs an item with a null parent under it. Another parent is
// stored unchecked, and the item shows up only as a child of that GUID. Add a folder first and
// pass the GUID returned here as the parent of its items.
API_Guid AddViewMapItem(Model& m, const API_Guid& parent, Int32 itemType, const std::u16string& idText,
                        const std::u16string& name, Int16 story, double scale, API_Box box) {
  EnsureViewMapRoot(m);
  ProjectSetup::NavigatorEntry e;
  e.item.guid = m.NewGuid();
  e.item.parent = IsNullGuid(parent) ? m.viewMap.front().item.guid : parent;
  e.item.itemType = itemType;
  e.item.story = story;
  // Longer texts are cut, the ID to 31 units and the name to 127.
  std::memcpy(e.item.idText, idText.data(), std::min<size_t>(idText.size(), 31) * sizeof(char16_t));
  std::memcpy(e.item.name, name.data(), std::min<size_t>(name.size(), 127) * sizeof(char16_t));
  e.view.scale = scale;
  e.view.box = box;
  e.view.story = story;
  m.viewMap.push_back(e);
  return e.item.guid;
}

const ProjectSetup::NavigatorEntry* FindViewMapItem(const Model& m, const API_Guid& item) {
  for (const ProjectSetup::NavigatorEntry& e : m.viewMap)
    if (e.item.guid == item) return &e;
  return nullptr;
}

// --- requests ------------------------------------------------------------------------

GSErrCode Impl_HostDatabase_NewDatabase(AddOn& a, HostDatabaseInfo* info, const HostLayoutInfo* layout) {
  if (info == nullptr || !IsLayoutType(info->typeID)) return APIERR_BADPARS;
  // Ends the name in the caller's own record, so this write stays even when the request is refused
  // further down.
  info->name[63] = 0;
  if (Length16(info->name, 64) == 0) return APIERR_BADNAME;
  const std::u16string name(info->name, Length16(info->name, 64));
  // A master must bring its sheet, with a real page size. For a plain layout the sheet argument is
  // not read, since its page comes from the master.
  if (info->typeID == HostDatabaseType::MasterLayout &&
      (layout == nullptr || !FiniteSheet(*layout) || layout->sizeX <= 0.0 || layout->sizeY <= 0.0))
    return APIERR_BADPARS;
  // Filled inside the command and handed over only when that succeeds, so a failure leaves the
  // caller's GUID and type as they were.
  HostDatabaseInfo made{};
  const GSErrCode err = a.host->Modify("New layout", [&](Model& m) {
    if (info->typeID == HostDatabaseType::MasterLayout) {
      // Only masters are compared with each other, so a layout may carry a master's name.
      for (const HostDatabaseInfo& d : m.databases)
        if (d.typeID == info->typeID && SameName(d.name, info->name, 64)) return APIERR_BADNAME;
      // The margin given here does not matter: the caller's sheet replaces the whole record in the
      // next step.
      made = AddMasterLayout(m, name, layout->sizeX, layout->sizeY);
      *m.FindLayoutInfo(made.databaseUnId) = *layout;
      return NoError;
    }
    const API_Guid master = info->masterLayoutUnId;
    // A null master is allowed and gives a layout without one; any other GUID must belong to an
    // existing master.
    if (!IsNullGuid(master) && m.FindDatabase(HostDatabaseType::MasterLayout, master) == nullptr)
      return APIERR_BADDATABASE;
    made = AddLayout(m, name, master);
    return NoError;
  });
  if (err == NoError) *info = made;
  return err;
}

GSErrCode Impl_HostDatabase_ModifyDatabase(AddOn& a, const HostDatabaseInfo* info) {
  if (info == nullptr) return APIERR_BADPARS;
  // Stopping at 63 units leaves room for the terminator and, unlike in NewDatabase, the caller's
  // record is not touched.
  const size_t n = Length16(info->name, 63);
  if (n == 0) return APIERR_BADNAME;
  // Every refusal comes before the first write to the entry, so keep new checks above the
  // assignment of the master.
  return a.host->Modify("Layout settings", [&](Model& m) {
    HostDatabaseInfo* d = FindDatabaseByGuid(m, info->databaseUnId);
    if (d == nullptr || !IsLayoutType(d->typeID)) return APIERR_BADDATABASE;
    // The entry itself is left out of the comparison, so a master can be sent back under its
    // present name.
    for (const HostDatabaseInfo& other : m.databases)
      if (&other != d && d->typeID == HostDatabaseType::MasterLayout && other.typeID == d->typeID &&
          SameName(other.name, info->name, 63))
        return APIERR_BADNAME;
    if (d->typeID == HostDatabaseType::Layout) {
      const API_Guid master = info->masterLayoutUnId;
      if (!IsNullGuid(master) && m.FindDatabase(HostDatabaseType::MasterLayout, master) == nullptr)
        return APIERR_BADDATABASE;
      d->masterLayoutUnId = master;
      // The page follows the master; the margins stay the layout's own.
      HostLayoutInfo* sheet = m.FindLayoutInfo(d->databaseUnId);
      const HostLayoutInfo* page = m.FindLayoutInfo(master);
      // If either sheet is missing, the layout keeps its page size.
      if (sheet != nullptr && page != nullptr) {
        sheet->sizeX = page->sizeX;
        sheet->sizeY = page->sizeY;
      }
    }
    // The field is cleared first, or a shorter name would keep the tail of the old one: "Plan"
    // over "Elevation" would read "Planation".
    std::memset(d->name, 0, sizeof d->name);
    std::memcpy(d->name, info->name, n * sizeof(char16_t));
    // currentDatabase is a separate copy of the entry and would go on showing the old name and
    // master.
    if (m.currentDatabase.databaseUnId == d->databaseUnId) m.currentDatabase = *d;
    return NoError;
  });
}

GSErrCode Impl_HostDatabase_GetLayoutInfo(AddOn& a, HostLayoutInfo* info, const API_Guid* database) {
  if (info == nullptr) return APIERR_BADPARS;
  const Model& m = a.host->model;
  const API_Guid* target = LayoutTarget(m, database);
  const HostLayoutInfo* sheet = target == nullptr ? nullptr : m.FindLayoutInfo(*target);
  // One answer for two cases: no layout is named or current, or the GUID named has no sheet.
  if (sheet == nullptr) return APIERR_BADDATABASE;
  *info = *sheet;
  return NoError;
}

GSErrCode Impl_HostDatabase_ChangeLayoutInfo(AddOn& a, const HostLayoutInfo* info, const API_Guid* database) {
  if (info == nullptr || !FiniteSheet(*info)) return APIERR_BADPARS;
  const API_Guid* named = LayoutTarget(a.host->model, database);
  if (named == nullptr) return APIERR_BADDATABASE;
  // Copied because `named` may point at the current database inside the model that the command is
  // about to change.
  const API_Guid target = *named;
  return a.host->Modify("Layout settings", [&](Model& m) {
    HostLayoutInfo* sheet = m.FindLayoutInfo(target);
    if (sheet == nullptr) return APIERR_BADDATABASE;
    // Read before the sheet is overwritten, to put a layout's page back afterwards.
    const double width = sheet->sizeX, height = sheet->sizeY;
    const bool layout = m.FindDatabase(HostDatabaseType::Layout, target) != nullptr;
    *sheet = *info;
    // Both texts come from the caller and may lack a terminator; later readers stop at one.
    sheet->customNumber[255] = 0;
    sheet->customId[255] = 0;
    // A layout's page is its master's: only a master's page changes here.
    if (layout) {
      // Example: a layout with a 420 by 297 page that is sent 210 by 297 stays at 420 by 297,
      // while its margins and numbering take the new values.
      sheet->sizeX = width;
      sheet->sizeY = height;
    }
    return NoError;
  });
}

GSErrCode Impl_HostEnvironment_GetNavigatorRoot(AddOn& a, const Int32* set, API_Guid* root) {
  if (set == nullptr || root == nullptr) return APIERR_BADPARS;
  const Model& m = a.host->model;
  // An empty map has no root to name and is refused like an unknown set.
  if (*set != kViewMapSet || m.viewMap.empty()) return APIERR_BADPARS;
  *root = m.viewMap.front().item.guid;
  return NoError;
}

GSErrCode Impl_HostEnvironment_GetNavigatorChildren(AddOn& a, const API_Guid* item, GSHandle* children) {
  if (item == nullptr || children == nullptr) return APIERR_BADPARS;
  *children = nullptr;
  const Model& m = a.host->model;
  if (FindViewMapItem(m, *item) == nullptr) return APIERR_BADID;
  std::vector<API_Guid> out;
  // Direct children only, in map order. An entry that names itself as parent is skipped, so a walk
  // down the tree does not meet it again at once.
  for (const ProjectSetup::NavigatorEntry& e : m.viewMap)
    if (e.item.parent == *item && e.item.guid != *item) out.push_back(e.item.guid);
  // No children is a success with a null handle, so callers must test the handle and not just the
  // error.
  if (out.empty()) return NoError;
  *children = HandleOfVector(out);
  return *children == nullptr ? APIERR_MEMFULL : NoError;
}

// The record is both question and answer: its GUID picks the entry, then the whole record is
// overwritten.
GSErrCode Impl_HostEnvironment_GetNavigatorItem(AddOn& a, HostNavigatorItem* item) {
  if (item == nullptr) return APIERR_BADPARS;
  const ProjectSetup::NavigatorEntry* e = FindViewMapItem(a.host->model, item->guid);
  if (e == nullptr) return APIERR_BADID;
  *item = e->item;
  return NoError;
}

GSErrCode Impl_HostEnvironment_GetNavigatorView(AddOn& a, const API_Guid* item, HostNavigatorView* view) {
  if (item == nullptr || view == nullptr) return APIERR_BADPARS;
  const ProjectSetup::NavigatorEntry* e = FindViewMapItem(a.host->model, *item);
  if (e == nullptr) return APIERR_BADID;
  // Folders and other items have an entry too, but only a story view's settings are handed out.
  if (e->item.itemType != HostNavigatorItemType::StoryView) return APIERR_BADPARS;
  *view = e->view;
  return NoError;
}

GSErrCode Impl_HostDoCommand_Print(AddOn& a, const HostPrintPars* pars) {
  if (pars == nullptr) return APIERR_BADPARS;
  HostImpl& h = *a.host;
  const Model& m = h.model;
  // The marquee's points count from 1, like a memo polygon's.
  API_Box box{0, 0, 0, 0};
  bool any = false;
  // With two or more entries slot 0 is skipped as unused; a single entry is taken from slot 0.
  // With no marquee the box stays at four zeros.
  for (size_t i = m.marquee.size() > 1 ? 1 : 0; i < m.marquee.size(); ++i) {
    const API_Coord& c = m.marquee[i];
    // The first point starts the box, so the origin is not drawn in: points (3,4) and (8,6) give
    // 3, 4, 8, 6 and not 0, 0, 8, 6.
    if (!any) box = {c.x, c.y, c.x, c.y};
    any = true;
    box = {std::min(box.xMin, c.x), std::min(box.yMin, c.y), std::max(box.xMax, c.x), std::max(box.yMax, c.y)};
  }
  // Readers of the recording go by position: the box, then story, print area and scale. It is
  // added outside Modify, as the model is only read.
  h.recordings.push_back({"PRNT", {box.xMin, box.yMin, box.xMax, box.yMax, double(m.currentStory),
                                   double(pars->printArea), double(pars->scale)}});
  return NoError;
}

}  // namespace SpHost
