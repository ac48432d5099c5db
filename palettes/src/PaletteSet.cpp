// The palette set: toggling each palette type, closing, refreshing and re-titling
// every open palette. The palettes of parts not yet in this module are doubles: a
// palette of the right identifier and title that opens and closes like the others.
// The foundation palette (type 5) joins the set when the foundation tools install.
// The weatherboard palette (type 3) takes its type over when the weatherboards
// install (InstallCladding), as the element palette does.
#include <memory>

#include "Core/PaletteSet.hpp"
#include "Core/Services.hpp"
#include "Palettes/ToolPaletteMain.hpp"
#include "Palettes/ToolPalette.hpp"
#include "SpSystem/ModifierKeys.hpp"

namespace {

// The machining palette's own identifier (the language record holds seven others).
constexpr const char* kMachiningPaletteGuid = "{3B7D5E21-6C0A-4F8E-9D12-7A4E5B6C8D90}";

class CFramePaletteDouble : public CFrameToolPaletteBase {
 public:
  CFramePaletteDouble(const CFrameServices& services, const std::string& guid, const char* title,
                      CFramePaletteDouble** singleton)
      : CFrameToolPaletteBase(services, guid, title, 200, 87), singleton_(singleton) {}
  ~CFramePaletteDouble() override {
    if (*singleton_ == this) *singleton_ = nullptr;
  }
  void ReselectPage(const CFrameSettingsBlock*) override {}
  void PanelClosed(const DG::PanelCloseEvent& ev) override {
    if (*singleton_ == this) *singleton_ = nullptr;
    CFrameToolPaletteBase::PanelClosed(ev);
  }

 private:
  CFramePaletteDouble** singleton_;
};

struct DoubleType {
  int type;
  PaletteId id;  // Count: its own identifier
  const char* title;
  CFramePaletteDouble* open;
};
DoubleType gDoubles[] = {{kPalElement, PaletteId::Element, "Element tools", nullptr},
                         {kPalWeatherboard, PaletteId::Weatherboard, "Weatherboards", nullptr},
                         {kPalTruss, PaletteId::Truss, "Truss tools", nullptr},
                         {kPalMachining, PaletteId::Count, "Machinings", nullptr},
                         {kPalFascia, PaletteId::Fascia, "Fascias", nullptr}};

DoubleType* FindDouble(int type) {
  for (DoubleType& d : gDoubles)
    if (d.type == type) return &d;
  return nullptr;
}

bool ToggleDouble(const CFrameServices& services, DoubleType& d, int action) {
  if (action == 0) return d.open == nullptr;
  if (d.open != nullptr) {
    d.open->SendCloseRequest();
    return false;
  }
  const std::string guid = d.id == PaletteId::Count ? kMachiningPaletteGuid
                                                    : EnvOwn().LangRecord().paletteGuids[static_cast<int>(d.id)];
  auto* palette = new (std::nothrow) CFramePaletteDouble(services, guid, d.title, &d.open);
  if (palette == nullptr) return true;
  d.open = palette;
  palette->StartEvents();
  palette->Show();
  return true;
}

// The all-palette order: main, plank, element, weatherboard, truss, foundation, machining, fascia.
constexpr int kAllOrder[] = {kPalPlank, kPalElement, kPalWeatherboard, kPalTruss,
                             kPalFoundation, kPalMachining, kPalFascia};

}  // namespace

bool ToggleToolPaletteImpl(const CFrameServices& services, int type, int action) {
  if (type == kPalPlank && SpSystem::IsModifierKeyDown(SpSystem::ModifierKey::Ctrl)) type = kPalMachining;
  if (type == kPalMain) return ToggleMainPalette(services, action);
  if (type == kPalPlank) return TogglePlankPalette(services, action);
  DoubleType* d = FindDouble(type);
  return d != nullptr && ToggleDouble(services, *d, action);
}

void CloseAllToolPalettesImpl() {
  if (CFrameToolPaletteMain* main = MainPalette()) main->SendCloseRequest();
  if (CFrameToolPalette* plank = GetPlankPalette()) plank->SendCloseRequest();
  for (int type : kAllOrder)
    if (DoubleType* d = FindDouble(type); d != nullptr && d->open != nullptr) d->open->SendCloseRequest();
}

void RefreshAllToolPalettesImpl(const CFrameSettingsBlock* previous) {
  if (CFrameToolPaletteMain* main = MainPalette()) main->UpdateTitleAndPage(previous);
  if (CFrameToolPalette* plank = GetPlankPalette()) plank->UpdateTitleAndPage(previous);
  for (int type : kAllOrder)
    if (DoubleType* d = FindDouble(type); d != nullptr && d->open != nullptr) d->open->UpdateTitleAndPage(previous);
}

void UpdateAllToolPaletteTitlesImpl() {
  if (CFrameToolPaletteMain* main = MainPalette()) main->UpdateTitle();
  if (CFrameToolPalette* plank = GetPlankPalette()) plank->UpdateTitle();
  for (int type : kAllOrder)
    if (DoubleType* d = FindDouble(type); d != nullptr && d->open != nullptr) d->open->UpdateTitle();
}

void InstallPaletteSet(const CFrameServices& services) {
  CFramePaletteSet& set = PaletteSet();
  const CFrameServices* held = &services;
  set.toggle = [held](int type, int action) { return ToggleToolPaletteImpl(*held, type, action); };
  set.closeAll = &CloseAllToolPalettesImpl;
  set.refreshAll = &RefreshAllToolPalettesImpl;
  set.updateTitles = &UpdateAllToolPaletteTitlesImpl;
}
