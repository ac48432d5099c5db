// A stand-in host with elements (ElemFixture) and a palette that shows one page of
// the element palette, built as the palette builds it, for the scripted user.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "DG/User.hpp"
#include "ElemFixture.hpp"
#include "Elements/LayerDriver.hpp"
#include "Elements/LayerPlanks.hpp"
#include "Palettes/PaletteFramework.hpp"
#include "SpHost/Model.hpp"

namespace elemtest {

// A palette of one page of type Page below a tab control.
template <class Page>
class PagePalette : public CFrameToolPaletteBase {
 public:
  PagePalette()
      : CFrameToolPaletteBase(Settings().Services(), "{3F6C2E10-5B7A-4C1D-9E2F-8A0B1C2D3E4F}", "Frame elements", 250,
                              53),
        tab_(*this, DG::Rect(0, 53, 250, 54)) {}
  void ReselectPage(const CFrameSettingsBlock*) override { SelectPage(); }
  void SelectPage() { SelectPageCommon(1, tab_, 53, Frs1::kElementPage, &Build); }
  void DetachObservers() override {
    RemovePage(tab_);
    CFrameToolPaletteBase::DetachObservers();
  }
  Page& Current() { return static_cast<Page&>(*CurrentPage()); }
  DG::TabControl& Tab() { return tab_; }

 private:
  static CFrameToolChild* Build(CFrameToolPaletteBase& p, DG::TabControl& tab, int&) {
    return new Page(p, tab, Settings().Services());
  }
  DG::SimpleTab tab_;
};

struct ElemPageFixture : ElemFixture {
  void SetUp() override {
    ElemFixture::SetUp();
    EnvOwn().InitLanguageRecord();
    InstallPaletteSet(Settings().Services());
    for (SpHost::LibPart& part : Test().Host().MutableDb().EditLibrary())
      if (part.rec.index == timber) part.params.push_back(SpHost::TextParam("iElemGroup", u""));
  }
  template <class Page>
  PagePalette<Page>* Open() {
    auto* palette = new PagePalette<Page>();
    palette->StartEvents();
    palette->SelectPage();
    return palette;
  }
  void Select(const std::vector<API_Guid>& guids) { Host().UserSelect(guids); }
  // Runs the work in one command on the opened element of the layer.
  static GSErrCode OnElement(const API_Guid& layer, const std::function<void(CFrameElemParent&)>& work) {
    return Command([&] {
      CFrameElemParent element;
      element.Open(GetOpEnvX().Context(), layer, true, nullptr, kElemOpenPlanks | kElemOpenPlanksEditing);
      work(element);
    });
  }
  // Studs of the layer at the element x values, saved with it.
  static std::vector<API_Guid> Studs(const API_Guid& layerGuid, const std::vector<double>& xs) {
    std::vector<API_Guid> made;
    EXPECT_EQ(OnElement(layerGuid,
                        [&](CFrameElemParent& element) {
                          CFrameElem& layer = *element.FindLayerByGuid(layerGuid);
                          CFrameLayerPlanks maker(layer);
                          for (const double x : xs) {
                            SPlankRequest request;
                            request.materialNode = XMLItem::Parse(R"(<material id="Flat"/>)");
                            ASSERT_NE(maker.CreatePlank(x, 0.1, x, 2.6, "stud", 0, request), nullptr);
                          }
                          SaveChangedPlanks(GetOpEnvX().Context(), layer);
                          element.Save();
                          for (const auto& p : layer.Planks()->Planks()) made.push_back(p.handler->Guid());
                        }),
              NoError);
    return made;
  }
};

}  // namespace elemtest
