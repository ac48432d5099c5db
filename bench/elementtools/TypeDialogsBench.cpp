// The type dialogs' own costs, host time excluded (the stand-in only holds the user
// folder, the configuration and the dialog library):
//   - a keystroke in the corner dialog's XML text (parse, checks against the list,
//     both popups refilled) with 100 corners, the shown corner's text about 20 KB, at
//     1×, 2× and 4× the text: target under 5 ms at 1× and linear in the text.
#include <benchmark/benchmark.h>

#include <string>

#include "Core/FrameSettings.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Lifecycle.hpp"
#include "DG/DialogResource.hpp"
#include "ElementTools/ElemCornerDlg.hpp"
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
  const std::string text = CornerText("corner 0", static_cast<int>(100 * state.range(0)));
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
  state.counters["target_ms"] = 5.0 * static_cast<double>(state.range(0));
  list.corners.clear();
}
BENCHMARK(BM_CornerDialogKeystroke)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
