// Clicks on static texts.
#include "DG/StaticText.hpp"

namespace DG {

void StaticText::UserClick() {
  StaticTextClickEvent event(*this);
  NotifyEach<StaticTextObserver>([&](StaticTextObserver& o) { o.StaticTextClicked(event); });
}

}  // namespace DG
