// Layouts and master layouts ('NDAT', 'MDAT', 'GLAY', 'CLAY'), the navigator's view
// map, the print request, and a layout written as a sheet of paper.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GSRoot/Memory.hpp"
#include "SpHost/Layouts.hpp"
#include "SpSvg/LayoutSheet.hpp"
#include "SpTest/TestHost.hpp"

namespace {

// Sends the host its layout, navigator and print requests by four-letter code and checks the
// records that come back. Named and Page fill in the input records, and New sends them as 'NDAT',
// after which the info holds the id that later requests use. The changing requests are undo steps,
// so the tests take them back in reverse order. The last test builds a master, a layout and a
// drawing, writes the layout as SVG and repeats that from a saved project.
HostDatabaseInfo Named(Int32 type, const char16_t* name, const API_Guid& master = API_Guid{}) {
  HostDatabaseInfo info{};
  info.typeID = type;
  // Copies the characters without their terminator. The zero after them comes from the empty
  // initialisation of info, so the name must be shorter than the array.
  std::memcpy(info.name, name, std::char_traits<char16_t>::length(name) * sizeof(char16_t));
  info.masterLayoutUnId = master;
  return info;
}

// Sizes are in millimetres, as the sheet's "841mm" shows, and all four margins are 10.
HostLayoutInfo Page(double w, double h) {
  HostLayoutInfo page{};
  page.sizeX = w;
  page.sizeY = h;
  page.leftMargin = page.rightMargin = page.topMargin = page.bottomMargin = 10;
  return page;
}

struct LayoutsTest : SpTest::HostFixture {
  // Page may be null for a layout, which takes the page of its master, but not for a master. The
  // const_cast is there because the request takes plain pointers.
  GSErrCode New(HostDatabaseInfo& info, const HostLayoutInfo* page) {
    return HostDatabase(HostSel("NDAT"), &info, const_cast<HostLayoutInfo*>(page), nullptr);
  }
};

}  // namespace

TEST_F(LayoutsTest, MastersAreNamedOnceLayoutsMayShareANameAndBothAreUndone) {
  HostDatabaseInfo master = Named(HostDatabaseType::MasterLayout, u"A1 Wall drawing");
  EXPECT_EQ(New(master, nullptr), APIERR_BADPARS) << "a master needs its page";
  const HostLayoutInfo a1 = Page(841, 594);
  ASSERT_EQ(New(master, &a1), NoError);
  EXPECT_EQ(master.typeID, 9);
  HostDatabaseInfo again = Named(HostDatabaseType::MasterLayout, u"A1 Wall drawing");
  EXPECT_EQ(New(again, &a1), APIERR_BADNAME);

  HostDatabaseInfo layout = Named(HostDatabaseType::Layout, u"Elem drawing W1", master.databaseUnId);
  ASSERT_EQ(New(layout, nullptr), NoError);
  HostLayoutInfo info{};
  ASSERT_EQ(HostDatabase(HostSel("GLAY"), &info, &layout.databaseUnId, nullptr), NoError);
  EXPECT_EQ(info.sizeX, 841) << "a layout's page is its master's";
  // Layouts are told apart by number: a second of the same name is made, and either
  // may be moved to another master under its name.
  HostDatabaseInfo twin = Named(HostDatabaseType::Layout, u"Elem drawing W1", master.databaseUnId);
  ASSERT_EQ(New(twin, nullptr), NoError);
  EXPECT_NE(twin.databaseUnId, layout.databaseUnId);
  // Nothing in the record has changed, so this asks just whether a layout that shares its name
  // with another is accepted by 'MDAT'.
  ASSERT_EQ(HostDatabase(HostSel("MDAT"), &twin, nullptr, nullptr), NoError);
  // The newest step is undone first. Both steps go now, so that the undo calls at the end of the
  // test meet the steps they expect.
  ASSERT_EQ(Host().Undo(), NoError);  // MDAT
  ASSERT_EQ(Host().Undo(), NoError);  // the twin

  // 'CLAY' keeps a layout's page and takes the rest; 'MDAT' moves it to another master.
  info.sizeX = 10;
  info.leftMargin = 30;
  info.customNumbering = 1;
  const char16_t number[] = u"A-7";
  // The size counts the closing zero too: four characters of two bytes each.
  std::memcpy(info.customNumber, number, sizeof number);
  ASSERT_EQ(HostDatabase(HostSel("CLAY"), &info, &layout.databaseUnId, nullptr), NoError);
  EXPECT_EQ(SpHost::LayoutNumberText(Host().Db(), layout.databaseUnId), "A-7");
  HostDatabaseInfo a3 = Named(HostDatabaseType::MasterLayout, u"A3");
  const HostLayoutInfo a3Page = Page(297, 420);
  ASSERT_EQ(New(a3, &a3Page), NoError);
  // The copy keeps the layout's id, which tells 'MDAT' what to change. Only the master differs.
  HostDatabaseInfo moved = layout;
  moved.masterLayoutUnId = a3.databaseUnId;
  ASSERT_EQ(HostDatabase(HostSel("MDAT"), &moved, nullptr, nullptr), NoError);
  ASSERT_EQ(HostDatabase(HostSel("GLAY"), &info, &layout.databaseUnId, nullptr), NoError);
  // 297 is the width of the A3 page, neither the old 841 nor the 10 offered to 'CLAY'. The margin
  // of 30 is the layout's own and outlives the move, although the A3 page has 10.
  EXPECT_EQ(info.sizeX, 297);
  EXPECT_EQ(info.leftMargin, 30);

  // Each request was a step of its own: undone, the layouts go.
  const size_t before = Host().Db().databases.size();
  ASSERT_EQ(Host().Undo(), NoError);  // MDAT
  ASSERT_EQ(Host().Undo(), NoError);  // the A3 master
  ASSERT_EQ(Host().Undo(), NoError);  // CLAY
  ASSERT_EQ(Host().Undo(), NoError);  // the layout
  // Four steps are undone but two databases go, the A3 master and the layout. 'MDAT' and 'CLAY'
  // just changed existing ones, and the A1 master stays.
  EXPECT_EQ(Host().Db().databases.size(), before - 2);
  EXPECT_EQ(Host().Db().FindLayoutInfo(layout.databaseUnId), nullptr);
}

TEST_F(LayoutsTest, TheViewMapAndThePrintRequest) {
  SpHost::Model& db = Host().MutableDb();
  // With a null parent the folder goes directly under the root of the view map, where the 'GNCI'
  // request below finds it as the first child.
  const API_Guid folder = SpHost::AddViewMapItem(db, API_Guid{}, HostNavigatorItemType::Folder, u"", u"Walls");
  const API_Guid view = SpHost::AddViewMapItem(db, folder, HostNavigatorItemType::StoryView, u"01", u"Ground floor", 0,
                                               50, API_Box{0, 0, 10, 8});
  API_Guid root{};
  const Int32 set = 2;
  ASSERT_EQ(HostEnvironment(HostSel("GNSE"), const_cast<Int32*>(&set), &root, nullptr), NoError);
  GSHandle children = nullptr;
  ASSERT_EQ(HostEnvironment(HostSel("GNCI"), &root, &children, nullptr), NoError);
  ASSERT_NE(children, nullptr);
  // A handle points to a pointer to its block, so one dereference gives the block's start, where
  // the first child's id lies.
  EXPECT_EQ(*reinterpret_cast<API_Guid*>(*children), folder);
  // The list was allocated for the caller, who has to free it.
  BMKillHandle(&children);
  HostNavigatorItem item{};
  item.guid = view;
  ASSERT_EQ(HostEnvironment(HostSel("GNIT"), &item, nullptr, nullptr), NoError);
  EXPECT_EQ(item.parent, folder);
  HostNavigatorView settings{};
  ASSERT_EQ(HostEnvironment(HostSel("GNVI"), const_cast<API_Guid*>(&view), &settings, nullptr), NoError);
  EXPECT_EQ(settings.scale, 50);
  // A folder has no view settings, so the request that has just worked for the view must refuse
  // it.
  EXPECT_EQ(HostEnvironment(HostSel("GNVI"), const_cast<API_Guid*>(&folder), &settings, nullptr), APIERR_BADPARS);

  // Printing is recorded with the marquee's box and the story.
  Host().UserMarquee({{1, 2}, {4, 2}, {4, 6}, {1, 6}});
  HostPrintPars pars{};
  pars.printArea = 2;
  ASSERT_EQ(HostDoCommand(HostSel("PRNT"), &pars, nullptr, nullptr), NoError);
  ASSERT_FALSE(Host().Recordings().empty());
  const SpHost::Recorded& printed = Host().Recordings().back();
  EXPECT_EQ(printed.what, "PRNT");
  // The first four values are the marquee's lowest and highest corners, (1, 2) and (4, 6), taken
  // from its four points.
  EXPECT_EQ(printed.values, (std::vector<double>{1, 2, 4, 6, 0, 2, 0}));
}

TEST_F(LayoutsTest, ALayoutSheetShowsItsMastersAutotextsAndItsDrawingAtItsScale) {
  SpHost::Model& db = Host().MutableDb();
  db.projectName = u"Sample house";
  const HostDatabaseInfo master = SpHost::AddMasterLayout(db, u"A1 Wall drawing", 841, 594);
  SpHost::Element title = SpHost::MakeText({0.7, 0.02}, "<PROJECTNAME> / <LAYOUTNAME> No. <LAYOUTNUMBER>", 3);
  // The text belongs to the master and not to the layout. It appears on the sheet because a layout
  // shows its master's elements with the autotexts filled in for itself.
  title.database = master.databaseUnId;
  ASSERT_EQ(Host().Create(title), NoError);
  // Made first so that the tested layout is the second one and its number reads "No. 2".
  SpHost::AddLayout(db, u"Other", master.databaseUnId);
  const HostDatabaseInfo layout = SpHost::AddLayout(db, u"Elem drawing W1", master.databaseUnId);
  SpHost::Element drawing;
  drawing.rec.header().typeID = HostElemType::Drawing;
  // 0.05 is 1/20 and fits the drawing scale of 20 below. It is the factor expected in the sheet's
  // scale(0.05).
  drawing.rec.drawing().magnification = 0.05;
  drawing.rec.drawing().drawingScale = 20;
  drawing.rec.drawing().origin = {0.1, 0.2};
  drawing.database = layout.databaseUnId;
  ASSERT_EQ(Host().Create(drawing), NoError);

  const std::string svg = svg::LayoutToSvg(Host().Db(), layout.databaseUnId);
  EXPECT_NE(svg.find("width=\"841mm\" height=\"594mm\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("Sample house / Elem drawing W1 No. 2"), std::string::npos) << svg;
  EXPECT_NE(svg.find("scale(0.05)"), std::string::npos) << svg;
  EXPECT_TRUE(svg::LayoutToSvg(Host().Db(), master.databaseUnId).empty()) << "a master is no sheet of its own";

  // Saved and read again, the layouts and their pages are there.
  const std::string path = (std::filesystem::temp_directory_path() / "layouts-test.spproj").string();
  ASSERT_EQ(Host().SaveProject(path), NoError);
  // A separate host has nothing of the first one in memory, so what it draws must come from the
  // file. Comparing the whole SVG text covers the page, the master's text and the drawing at once.
  SpHost::Host reread;
  std::string error;
  ASSERT_EQ(reread.LoadProject(path, &error), NoError) << error;
  std::filesystem::remove(path);
  EXPECT_EQ(svg::LayoutToSvg(reread.Db(), layout.databaseUnId), svg);
}
