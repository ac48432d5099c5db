// The truss detail dialogs (TrussPages/TrussDetailDlgs.hpp).
#include "TrussPages/TrussDetailDlgs.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/ConfigStore.hpp"
#include "Core/DialogHelp.hpp"
#include "Core/LangRecord.hpp"
#include "Core/Services.hpp"
#include "DG/Button.hpp"
#include "DG/CheckItem.hpp"
#include "DG/Dialog.hpp"
#include "DG/Edit.hpp"
#include "KlHost/ChunkStore.hpp"

namespace {

// Key of the config block holding the last accepted ending. ReadTrussEndingBlock and the ending
// dialog's close handler must use the same tag, or the remembered values are not found again.
constexpr const char* kEndingTag = "TRED";
constexpr double kLimit = 999999.0;
constexpr double kEndingLimit = 1000000.0;
constexpr Int32 kAtticRes = 83, kBeamRes = 84, kOffsetsRes = 85, kClerestoryOffsetsRes = 94;
// Indexed by ending type 0 to 5: each shape has its own dialog resource, so changing the shape
// means building a new dialog. Offsets are relative to the base that Res adds.
constexpr Int32 kEndingRes[6] = {58, 89, 90, 91, 92, 93};

Int32 Res(Int32 offset) { return EnvOwn().LangRecord().strBase + offset; }

// Turns NaN and both infinities into 0, so a bad number from a field or a stored block does not
// reach the results.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// A dialog of numeric fields: OK and Cancel, the values into the fields, the fields'
// values out when it closes with OK.
class CFrameTrussFieldsDlg : public DG::ModalDialog, public DG::PanelObserver, public DG::ButtonItemObserver {
 public:
  // Builds one length field per item id, in the order of items. That order is also the index for
  // Field and for values, so callers must read results back in the order they passed.
  CFrameTrussFieldsDlg(const CFrameServices& services, Int32 resource, const char* anchor,
                       const std::vector<short>& items)
      : DG::ModalDialog(resource), help_(services, *this, anchor), ok_(*this, 1), cancel_(*this, 2) {
    Attach(static_cast<DG::PanelObserver&>(*this));
    ok_.Attach(*this);
    cancel_.Attach(*this);
    for (short id : items) {
      // Held by pointer, so an edit keeps its address when the vector grows.
      fields_.push_back(std::make_unique<DG::LengthEdit>(*this, id));
      fields_.back()->SetRange(-kLimit, kLimit);
    }
    help_.OnOpened(*this);
  }
  ~CFrameTrussFieldsDlg() override {
    ok_.Detach(*this);
    cancel_.Detach(*this);
    Detach(static_cast<DG::PanelObserver&>(*this));
  }
  // The index is a position in the item list, not a dialog item id, and it is not range checked.
  DG::LengthEdit& Field(std::size_t i) { return *fields_[i]; }
  std::vector<double> values;  // read when the close is accepted

  void ButtonClicked(const DG::ButtonClickEvent& ev) override {
    if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
    if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
  }
  // Copies the fields only when the close is an accepted one that has not been refused. After
  // Cancel, values stays empty, which the callers' size checks rely on.
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override {
    if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
    values.clear();
    // A disabled field yields 0 whatever it displays, but still takes its place in the list, so
    // the later indices do not shift.
    for (const auto& f : fields_) values.push_back(f->IsEnabled() ? Finite(f->GetValue()) : 0.0);
  }

 private:
  CFrameModalDlgHelp help_;
  DG::Button ok_, cancel_;
  std::vector<std::unique_ptr<DG::LengthEdit>> fields_;
};

// The group's values through fields 4 to 7 in the order `order` gives (item k shows
// group value order[k]).
bool RunGroup(const CFrameServices& services, Int32 resource, const char* anchor, const int (&order)[4],
              const STrussGroup& in, STrussGroup& out) {
  // Writes to out only after an accepted close, so a cancelled dialog leaves it as it was. The
  // input is read before the dialog runs, so in and out may be the same object.
  CFrameTrussFieldsDlg dialog(services, Res(resource), anchor, {4, 5, 6, 7});
  for (std::size_t k = 0; k < 4; ++k) dialog.Field(k).SetValue(in.v[order[k]]);
  if (!dialog.Invoke() || dialog.values.size() != 4) return false;
  // The same mapping as for display, applied in reverse. With order {0, 2, 3, 1} and input {1, 2,
  // 3, 4} the fields show 1, 3, 4, 2, and the third field goes back to element 3. The order must
  // name each of 0 to 3 once, or an element of out is left unwritten.
  for (std::size_t k = 0; k < 4; ++k) out.v[order[k]] = dialog.values[k];
  return true;
}

}  // namespace

bool RunTrussAtticDialog(const CFrameServices& services, const STrussGroup& in, STrussGroup& out) {
  // Items: 4 top chord, 5 height, 6 offset from the lower chord, 7 lower chord.
  return RunGroup(services, kAtticRes, "spdlg_trussatticspace", {0, 2, 3, 1}, in, out);
}

bool RunTrussBeamCutDialog(const CFrameServices& services, const STrussGroup& in, STrussGroup& out) {
  return RunGroup(services, kBeamRes, "spdlg_trussbeam", {0, 1, 2, 3}, in, out);
}

// Two layouts share this code. The clerestory one has an extra field in front, which moves each
// later value by one place.
bool RunTrussOffsetsDialog(const CFrameServices& services, const STrussOffsets& in, STrussOffsets& out,
                           bool roofOnlyLock, bool clerestory) {
  // Ordinary: 4 top, 5 eave left, 6 eave right, 7 side, 8 bottom; clerestory: 4 top
  // eave, then the same from 5.
  const std::vector<short> items = clerestory ? std::vector<short>{4, 5, 6, 7, 8, 9} : std::vector<short>{4, 5, 6, 7, 8};
  CFrameTrussFieldsDlg dialog(services, Res(clerestory ? kClerestoryOffsetsRes : kOffsetsRes), "spdlg_trussoffset",
                              items);
  // Must list the values in the order in which they are taken out after the dialog closes.
  std::vector<double> shown = {in.top, in.eaveLeft, in.eaveRight, in.side, in.bottom};
  if (clerestory) shown.insert(shown.begin(), in.eaveTop);
  const std::size_t roofOnly = clerestory ? 4 : 3;  // the first fields are the roof's
  for (std::size_t k = 0; k < shown.size(); ++k) {
    // A locked roof field is disabled and gets no value. The dialog then reports 0 for it, so the
    // roof offsets come back as 0 and not as their input values.
    if (roofOnlyLock && k < roofOnly) {
      dialog.Field(k).Disable();
      continue;
    }
    dialog.Field(k).SetValue(shown[k]);
  }
  if (!dialog.Invoke() || dialog.values.size() != shown.size()) return false;
  std::size_t k = 0;
  out = STrussOffsets{};
  if (clerestory) out.eaveTop = dialog.values[k++];
  out.top = dialog.values[k++];
  out.eaveLeft = dialog.values[k++];
  out.eaveRight = dialog.values[k++];
  out.side = dialog.values[k++];
  out.bottom = dialog.values[k++];
  // The dialog has a single side field, so both sides receive the same offset.
  out.side2 = out.side;
  return true;
}

// --- the ending dialog ---------------------------------------------------------------------------

STrussEndingBlock ReadTrussEndingBlock(const CFrameServices& services) {
  // Starts from the struct's own initial values. These are returned unchanged when there is no
  // block or its version is not 0.
  STrussEndingBlock b;
  const kl::CAcadChunk* header = nullptr;
  const void* data = services.Config().GetBlock(kEndingTag, &header, 1);
  if (data == nullptr || header == nullptr || header->version != 0) return b;
  // Copies no more than the struct holds. A shorter stored block fills only the leading bytes and
  // the rest keep their initial values. The block is a raw image of the struct, so moving or
  // resizing members changes how stored data is read.
  std::memcpy(&b, data, header->length < sizeof b ? std::size_t(header->length) : sizeof b);
  // Stored content is brought into range before use: an unknown type becomes 0, non-finite numbers
  // become 0 and the groove flag becomes exactly 0 or 1.
  if (b.type < 0 || b.type > 5) b.type = 0;
  for (double* v : {&b.angle, &b.end1, &b.end2, &b.dripstart, &b.dripdepth, &b.dripangle}) *v = Finite(*v);
  b.hasdrip = b.hasdrip != 0 ? 1 : 0;
  return b;
}

namespace {

struct SEndingDefaults {
  double end1, end2, angle;
};
// Last resort values, shown only where both the input and the remembered ending give 0. Types 1 to
// 4 share one set.
SEndingDefaults EndingDefaults(Int32 type) {
  if (type == 0) return {0.15, 0.2, 120};
  if (type == 5) return {0.15, 0.1, 90};
  return {0.05, 0.2, 120};
}

// Edits one rafter ending through a working copy. The constructor merges input, remembered values
// and defaults into the fields; the handlers keep the copy current; an accepted close writes it to
// the caller's ending and to the config. A click on a shape also closes with Accept, after noting
// the new type in the request, so the caller can open the matching variant.
class CFrameRafterEndingDlg : public DG::ModalDialog,
                              public DG::PanelObserver,
                              public DG::ButtonItemObserver,
                              public DG::CheckItemObserver,
                              public DG::RealEditObserver {
 public:
  enum Item : short { kOk = 1, kCancel = 2, kShape0 = 3, kDrip = 9, kDripAngle = 10, kDripStart = 11, kDripDepth = 12,
                      kEnd1 = 15, kEnd2 = 16, kAngle = 17 };

  // The resource is picked from request.type, not from the input's type; a type outside 0 to 5
  // falls back to the first resource. out and request are kept by reference and must outlive the
  // dialog.
  CFrameRafterEndingDlg(const CFrameServices& services, const CFrameTrussShape::SEnding& in,
                        CFrameTrussShape::SEnding& out, STrussEndingRequest& request, bool upper,
                        const DG::Point& position)
      : DG::ModalDialog(Res(kEndingRes[request.type >= 0 && request.type <= 5 ? request.type : 0])),
        services_(services),
        position_(position),
        help_(services, *this, "spdlg_trussrafterend"),
        out_(out),
        request_(request),
        ok_(*this, kOk),
        cancel_(*this, kCancel),
        drip_(*this, kDrip),
        dripAngle_(*this, kDripAngle),
        dripStart_(*this, kDripStart),
        dripDepth_(*this, kDripDepth),
        end1_(*this, kEnd1),
        end2_(*this, kEnd2),
        angle_(*this, kAngle) {
    Attach(static_cast<DG::PanelObserver&>(*this));
    for (int i = 0; i < 6; ++i) {
      shapes_[i] = std::make_unique<DG::IconButton>(*this, short(kShape0 + i));
      shapes_[i]->Attach(static_cast<DG::ButtonItemObserver&>(*this));
    }
    ok_.Attach(static_cast<DG::ButtonItemObserver&>(*this));
    cancel_.Attach(static_cast<DG::ButtonItemObserver&>(*this));
    drip_.Attach(static_cast<DG::CheckItemObserver&>(*this));
    for (DG::RealEdit* e : {static_cast<DG::RealEdit*>(&dripAngle_), static_cast<DG::RealEdit*>(&dripStart_),
                            static_cast<DG::RealEdit*>(&dripDepth_), static_cast<DG::RealEdit*>(&end1_),
                            static_cast<DG::RealEdit*>(&end2_), static_cast<DG::RealEdit*>(&angle_)}) {
      e->SetRange(-kLimit, kEndingLimit);
      e->Attach(static_cast<DG::RealEditObserver&>(*this));
    }
    // The working copy: the input, the remembered ending where it holds 0.
    work_ = in;
    // Magnitudes below 1e-4 count as not set. An input end1 of 0 with a remembered 0.18 shows
    // 0.18; if the remembered value is 0 too, type 2 shows 0.05.
    const STrussEndingBlock b = ReadTrussEndingBlock(services_);
    block_ = b;
    for (auto [field, value] : {std::pair{&work_.angle, b.angle}, std::pair{&work_.end1, b.end1},
                                std::pair{&work_.end2, b.end2}})
      if (std::fabs(*field) < 1e-4) *field = value;
    // A remembered groove is switched on when the input has none, and its measures fill only those
    // the input leaves at about 0.
    if (work_.hasdrip == 0 && b.hasdrip != 0) {
      work_.hasdrip = 1;
      for (auto [field, value] : {std::pair{&work_.dripangle, b.dripangle}, std::pair{&work_.dripdepth, b.dripdepth},
                                  std::pair{&work_.dripstart, b.dripstart}})
        if (std::fabs(*field) < 1e-4) *field = value;
    }
    // The requested type wins over the input's, so that after a switch the copy agrees with the
    // resource on screen.
    work_.type = request_.type;
    // The upper end does not offer the first two shapes, and it is the only end where the groove
    // box can be used.
    if (upper) {
      shapes_[0]->Hide();
      shapes_[1]->Hide();
      drip_.Enable();
      drip_.SetState(work_.hasdrip != 0);
    } else {
      drip_.Disable();
    }
    EnableDrip(upper && work_.hasdrip != 0);
    const bool drip = work_.hasdrip != 0;
    // Without a groove the fields still get starting measures. They are greyed out, and ticking
    // the box takes them over as they stand.
    dripStart_.SetValue(drip ? work_.dripstart : 0.05);
    dripDepth_.SetValue(drip ? work_.dripdepth : 0.05);
    dripAngle_.SetValue(drip ? work_.dripangle : 30);
    const SEndingDefaults d = EndingDefaults(work_.type);
    // Defaults go into the fields only. They reach the working copy when the fields are read
    // again, at the latest on an accepted close.
    end1_.SetValue(work_.end1 != 0 ? work_.end1 : d.end1);
    end2_.SetValue(work_.end2 != 0 ? work_.end2 : d.end2);
    angle_.SetValue(work_.angle != 0 ? work_.angle : d.angle);
    // The button of the current shape is disabled, so a switch always leads to a different type.
    if (work_.type >= 0 && work_.type <= 5) shapes_[work_.type]->Disable();
    help_.OnOpened(*this);
  }
  ~CFrameRafterEndingDlg() override {
    for (auto& s : shapes_) s->Detach(static_cast<DG::ButtonItemObserver&>(*this));
    ok_.Detach(static_cast<DG::ButtonItemObserver&>(*this));
    cancel_.Detach(static_cast<DG::ButtonItemObserver&>(*this));
    drip_.Detach(static_cast<DG::CheckItemObserver&>(*this));
    for (DG::RealEdit* e : {static_cast<DG::RealEdit*>(&dripAngle_), static_cast<DG::RealEdit*>(&dripStart_),
                            static_cast<DG::RealEdit*>(&dripDepth_), static_cast<DG::RealEdit*>(&end1_),
                            static_cast<DG::RealEdit*>(&end2_), static_cast<DG::RealEdit*>(&angle_)})
      e->Detach(static_cast<DG::RealEditObserver&>(*this));
    Detach(static_cast<DG::PanelObserver&>(*this));
  }

  // Every variant opens where the calling dialog is, so a switch of shape does not
  // make the dialog jump.
  void PanelOpened(const DG::PanelOpenEvent&) override { SetClientPosition(position_); }

  void ButtonClicked(const DG::ButtonClickEvent& ev) override {
    GuardPanelCall(services_, "ending dialog button", [&] {
      if (ev.GetSource() == &ok_) PostCloseRequest(DG::Accept);
      if (ev.GetSource() == &cancel_) PostCloseRequest(DG::Cancel);
      for (int i = 0; i < 6; ++i)
        if (ev.GetSource() == shapes_[i].get()) {
          // Accept makes the close handler store the current measures under the new type. Going
          // from type 2 to 4, out gets type 4, and a dialog built from this request uses entry 4
          // of the table, 92. Measures already accepted carry over, so the new type's defaults do
          // not replace them.
          work_.type = i;
          request_.type = i;
          // Lets the caller tell a change of shape from OK, since both close with Accept. It is
          // only ever set to true here, so the caller has to clear it before the next run.
          request_.switched = true;
          PostCloseRequest(DG::Accept);
        }
    });
  }
  void CheckItemChanged(const DG::CheckItemChangeEvent&) override {
    GuardPanelCall(services_, "ending dialog drip groove", [&] {
      const bool on = drip_.IsChecked();
      // Unticking clears the flag but leaves the measures in the working copy; ticking again reads
      // them afresh from the fields.
      work_.hasdrip = on ? 1 : 0;
      EnableDrip(on);
      if (on) TakeDrip();
    });
  }
  // Does not look at which field changed but reads them all, so one handler serves the six edits.
  void RealEditChanged(const DG::RealEditChangeEvent&) override {
    work_.end1 = Finite(end1_.GetValue());
    work_.end2 = Finite(end2_.GetValue());
    work_.angle = Finite(angle_.GetValue());
    if (work_.hasdrip != 0) TakeDrip();
  }
  void PanelCloseRequested(const DG::PanelCloseRequestEvent& ev, bool* accepted) override {
    if (!ev.IsAccepted() || accepted == nullptr || !*accepted) return;
    GuardPanelCall(services_, "ending dialog closed", [&] {
      // Read again here because defaults placed in the fields may never have been edited.
      work_.end1 = Finite(end1_.GetValue());
      work_.end2 = Finite(end2_.GetValue());
      work_.angle = Finite(angle_.GetValue());
      const bool drip = drip_.IsEnabled() && drip_.IsChecked();
      if (drip) {
        work_.hasdrip = 1;
        TakeDrip();
      }
      // Reset first, so that without a groove no old groove measures remain in the result.
      out_ = CFrameTrussShape::SEnding{};
      out_.type = work_.type;
      out_.end1 = work_.end1;
      out_.end2 = work_.end2;
      out_.angle = work_.angle;
      if (work_.hasdrip != 0) {
        out_.hasdrip = 1;
        out_.dripstart = work_.dripstart;
        out_.dripangle = work_.dripangle;
        out_.dripdepth = work_.dripdepth;
      }
      // Starts from the block read at opening. When no groove is chosen, its earlier groove
      // measures stay stored and only the flag goes to 0.
      STrussEndingBlock b = block_;
      b.type = work_.type;
      b.angle = work_.angle;
      b.end1 = work_.end1;
      b.end2 = work_.end2;
      b.hasdrip = drip ? 1 : 0;
      if (drip) {
        b.dripstart = work_.dripstart;
        b.dripdepth = work_.dripdepth;
        b.dripangle = work_.dripangle;
      }
      services_.Config().SetBlock(kEndingTag, Int32(sizeof b), 0, &b, 1);
    });
  }

 private:
  void EnableDrip(bool on) {
    for (DG::Item* i : {static_cast<DG::Item*>(&dripAngle_), static_cast<DG::Item*>(&dripStart_),
                        static_cast<DG::Item*>(&dripDepth_)})
      on ? i->Enable() : i->Disable();
  }
  // Takes the measures whether or not the fields are enabled; callers check first that the groove
  // is on.
  void TakeDrip() {
    work_.dripstart = Finite(dripStart_.GetValue());
    work_.dripdepth = Finite(dripDepth_.GetValue());
    work_.dripangle = Finite(dripAngle_.GetValue());
  }

  const CFrameServices& services_;
  const DG::Point position_;
  CFrameModalDlgHelp help_;
  CFrameTrussShape::SEnding& out_;
  STrussEndingRequest& request_;
  CFrameTrussShape::SEnding work_;
  // The ending as remembered when the dialog opened, kept as the base for the block written on
  // close.
  STrussEndingBlock block_;
  DG::Button ok_, cancel_;
  std::unique_ptr<DG::IconButton> shapes_[6];
  DG::CheckBox drip_;
  DG::AngleEdit dripAngle_;
  DG::LengthEdit dripStart_, dripDepth_, end1_, end2_;
  DG::AngleEdit angle_;
};

}  // namespace

// Returns the dialog's result, which is the same for OK and for a change of shape. On return the
// caller should look at request.switched and, if it is set, run again with the new request.type.
bool RunTrussEndingDialog(const CFrameServices& services, const CFrameTrussShape::SEnding& in,
                          CFrameTrussShape::SEnding& out, STrussEndingRequest& request, bool upperEnd,
                          const DG::Point& position) {
  CFrameRafterEndingDlg dialog(services, in, out, request, upperEnd, position);
  return dialog.Invoke();
}
