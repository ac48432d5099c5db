// The type dialogs' own costs, host time excluded (the stand-in only holds the user
// folder, the configuration and the dialog library):
//   - a keystroke in the corner dialog's XML text (parse, checks against the list,
//     both popups refilled) with 100 corners, the shown corner's text about 5, 10 and
//     20 KB (the field holds at most 32767 characters): target under 5 ms at 20 KB and
//     linear in the text;
//   - the layer dialog's options list filled again after an option is switched (every
//     option's script loaded, its name asked, the type's choice looked up) with 15, 30
//     and 60 options: target under 30 ms at 30 and linear in the options.
// Measured on an 8-core machine under load (medians of three): 0.09, 0.10 and 0.16 ms
// for the keystrokes (the popups' fixed part dominates), 0.7, 1.4 and 3.0 ms for the
// options lists.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/XmlBase.hpp"
#include "Core/Lifecycle.hpp"
#include "DG/DialogResource.hpp"
#include "DG/CheckItem.hpp"
#include "ElemTypes/ElemTypes.hpp"
#include "ElemTypes/Install.hpp"
#include "ElementTools/ElemCornerDlg.hpp"
#include "ElementTools/ElemLayerDlg.hpp"
#include "SpSystem/Resources.hpp"
#include "SpTest/TestHost.hpp"
#include "SpXml/XMLItem.hpp"

namespace {

// A corner whose "offthis" has items children: about 200 bytes each.
std::string CornerText(const std::string& id, int items) {
  std::string text = "<corner id=\"" + id + "\" otherid=\"\" sides=\"1\" bottom=\"1\" top=\"1\">\n\t<offthis>\n";
  for (int i = 0; i < items; ++i)
    text += "\t\t<layer type=\"ext" + std::to_string(i) +
            "\" index=\"1\" dist=\"0.045\" left=\"1\" right=\"0\" bottom=\"0\" top=\"0\" grow=\"0.0125\" "
            "note=\"a learned layer distance\"/>\n";
  return text + "\t</offthis>\n</corner>\n";
}

void BM_CornerDialogKeystroke(benchmark::State& state) {
  SpTest::TestHost test;
  ResetLifecycleForTest();
  XMLItem::SetGlobalOptions(true, false, true);
  EnvOwn().InitLanguageRecord();
  DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder());
  CFrameElemCorners& list = ElemCorners();
  list.corners.clear();
  for (int i = 0; i < 100; ++i) {
    auto corner = std::make_shared<CFrameElemCorners::COwnCorner>();
    corner->node = XMLItem::Parse(CornerText("corner " + std::to_string(i), 1).c_str());
    list.corners.push_back(corner);
  }
  const std::string text = CornerText("corner 0", static_cast<int>(40 * state.range(0)));
  {
    CFrameElemCornerDlg dialog(list, SFrameCornerPick());
    dialog.PanelOpened(DG::PanelOpenEvent(dialog));
    DG::TextEdit& xml = dynamic_cast<DG::TextEdit&>(*dialog.GetItem(CFrameElemCornerDlg::kXml));
    xml.SetText(text);
    const DG::TextEditChangeEvent keystroke(xml);
    for (auto _ : state) {
      dialog.TextEditChanged(keystroke);
      benchmark::DoNotOptimize(dialog.GetItem(CFrameElemCornerDlg::kOk)->IsEnabled());
    }
    if (!dialog.GetItem(CFrameElemCornerDlg::kOk)->IsEnabled()) state.SkipWithError("the text was refused");
  }
  state.counters["kb"] = static_cast<double>(text.size()) / 1024.0;
  state.counters["target_ms"] = 5.0;
  list.corners.clear();
}
BENCHMARK(BM_CornerDialogKeystroke)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// A catalogue of n options, each with a script that names it from its settings, and a
// layer template; an own layer type that has every other option on.
void WriteLayerFiles(int n) {
  std::string catalogue = "<sparvik><elem><options>";
  std::string choices;
  for (int i = 0; i < n; ++i) {
    const std::string id = "opt" + std::to_string(i);
    catalogue += "<option id=\"" + id + "\" name=\"Option " + std::to_string(i) +
                 "\"><script>function GetName(s, n) return n .. ' ' .. s end\n"
                 "function Settings(s) return s .. '+' end\n"
                 "function Set(s) local t = {} for k = 1, 10 do t[k] = k end end</script></option>";
    choices += "<option id=\"" + id + "\" state=\"" + (i % 2 == 0 ? "1" : "0") + "\">w=" + std::to_string(i) + "</option>";
  }
  catalogue +=
      "</options><elemtemplates><elemtemplate templateid=\"tpl\" class=\"layer\" id=\"[id]\">"
      "<layers><layer thickness=\"[thickness;type=length;default=0.145]\" type=\"core\"/></layers>"
      "</elemtemplate></elemtemplates></elem></sparvik>";
  std::ofstream(GetUserSettingsPath(Settings().Block(), kElemTypesFileName)) << catalogue;
  std::ofstream(GetUserSettingsPath(Settings().Block(), "SparvikOwnElems.xml"))
      << "<templateinstances><layer based=\"tpl\" id=\"Own\" type=\"layer\"><elemoptions>" << choices
      << "</elemoptions></layer></templateinstances>";
}

void BM_LayerDialogOptionsList(benchmark::State& state) {
  SpTest::TestHost test;
  ResetLifecycleForTest();
  XMLItem::SetGlobalOptions(true, false, true);
  EnvOwn().InitLanguageRecord();
  DG::RegisterDialogResourceFiles(SpSystem::GetResourceFolder());
  ResetElemTypesForTest();
  WriteLayerFiles(static_cast<int>(state.range(0)));
  ElemTypes().Load(false);
  InstallElemTypes();
  ElemTemplates().Load();
  {
    CFrameElemLayerDlg dialog(ElemTemplates());
    dialog.currentId = "Own";
    dialog.PanelOpened(DG::PanelOpenEvent(dialog));
    DG::CheckBox& check = dynamic_cast<DG::CheckBox&>(*dialog.GetItem(CFrameElemLayerDlg::kOptionCheck));
    const DG::CheckItemChangeEvent click(check);
    for (auto _ : state) {
      check.SetState(!check.IsChecked());
      dialog.CheckItemChanged(click);
    }
    const auto& list = dynamic_cast<DG::ListBox&>(*dialog.GetItem(CFrameElemLayerDlg::kOptions));
    if (list.GetItemCount() != state.range(0)) state.SkipWithError("the options were not listed");
  }
  state.counters["options"] = static_cast<double>(state.range(0));
  state.counters["target_ms"] = 30.0 * static_cast<double>(state.range(0)) / 30.0;
  ElemTemplates().templates.clear();
  ElemTemplates().instances.clear();
  ResetElemTypesForTest();
}
BENCHMARK(BM_LayerDialogOptionsList)->Arg(15)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
