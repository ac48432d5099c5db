// Making a layer exist, be visible and be unlocked before elements go on it.
#include <cstring>
#include <string>

#include "ACAPI/HostCalls.hpp"
#include "KlHost/AcadException.hpp"
#include "KlHost/ResStrings.hpp"
#include "KlHost/UiServices.hpp"
#include "KlUi/Messages.hpp"

namespace {

// Places of the texts within the message list that the caller passes in.
constexpr Int32 kMsgNotYours = 1, kMsgHidden = 2, kMsgLocked = 3, kMsgAsk = 4, kMsgCreate = 5;
constexpr Int32 kBoxOkCancel = 1;
constexpr Int32 kAnswerOk = 1;

std::string Message(Int32 list, Int32 index, const char* name) {
  char text[kl::kResStringMax];
  kl::LoadResStringF(text, sizeof text, list, index, name);
  return text;
}

// With an error pointer the code is handed back silently; without one the user sees a box. The
// fixed false lets callers return the call itself.
bool Fail(GSErrCode code, GSErrCode* error) {
  if (error != nullptr)
    *error = code;
  else
    ShowHostApiError(code);
  return false;
}

}  // namespace

// A given name decides and layer receives the index found or created; with a null name, layer
// itself is the index to check. True means that elements may go on the layer.
bool EnsureLayerUsable(Int32& layer, const char* name, Int32 messageList, bool interactive, GSErrCode* error,
                       int flags) {
  if (error != nullptr) *error = NoError;
  HostAttributeRecord rec{};
  rec.header.typeID = HostAttrType::Layer;
  std::string message;
  bool create = false;
  const std::string layerName(name != nullptr ? name : "");
  if (name != nullptr) {
    // The name must fit with its terminator, or the copy below would run past the field.
    if (layerName.size() >= sizeof rec.header.name) return Fail(APIERR_BADNAME, error);
    std::memcpy(rec.header.name, layerName.c_str(), layerName.size() + 1);
    if (HostAttributeSearch(&rec) == NoError) {
      layer = rec.header.index;
    } else if (layerName.empty()) {
      // An empty name that the search does not find means layer 1, taken without a look at its
      // flags.
      layer = 1;
      return true;
    } else {
      create = true;
      if (interactive) message = Message(messageList, kMsgCreate, layerName.c_str());
    }
  } else {
    rec.header.index = layer;
    if (HostAttributeGet(&rec) != NoError) return true;
  }
  const std::string shownName = create ? layerName : std::string(rec.header.name, strnlen(rec.header.name, 256));
  if (!create) {
    const Int16 f = rec.header.flags;
    // Checked before the other flags, since no permission in flags can lift it. In interactive
    // mode the box is the whole report and *error stays NoError.
    if ((f & HostLayerFlag::NotMine) != 0) {
      if (interactive) {
        char text[kl::kResStringMax];
        kl::LoadResStringF(text, sizeof text, messageList, kMsgNotYours);
        kl::ErrorBox("%s", text);
      } else if (error != nullptr) {
        *error = APIERR_NOTMINE;
      }
      return false;
    }
    const bool hidden = (f & HostLayerFlag::Hidden) != 0, locked = (f & HostLayerFlag::Locked) != 0;
    // A layer both hidden and locked needs both permissions; either one missing ends the call
    // before anything is asked or changed.
    if (hidden) {
      if ((flags & kLayerMayShow) == 0) {
        if (error != nullptr) *error = APIERR_HIDDENLAY;
        return false;
      }
      if (interactive) message += Message(messageList, kMsgHidden, shownName.c_str());
    }
    if (locked) {
      if ((flags & kLayerMayUnlock) == 0) {
        if (error != nullptr) *error = APIERR_LOCKEDLAY;
        return false;
      }
      if (interactive) {
        if (!message.empty()) message += "\n";
        message += Message(messageList, kMsgLocked, shownName.c_str());
      }
    }
    if (!hidden && !locked) return true;
  }
  // Questions gathered so far go into one box. Cancel gives false with *error still NoError;
  // without interaction the change goes ahead unasked.
  if (interactive) {
    message += "\n\n" + Message(messageList, kMsgAsk, "");
    if (kl::MsgBox(kBoxOkCancel, message.c_str(), nullptr) != kAnswerOk) return false;
  }
  if (create) {
    if ((flags & kLayerMustExist) != 0) return false;
    HostAttributeRecord n{};
    n.header.typeID = HostAttrType::Layer;
    std::memcpy(n.header.name, layerName.c_str(), layerName.size() + 1);
    const Int32 one = 1;
    std::memcpy(n.bytes + sizeof(HostAttrHead), &one, sizeof one);
    GSErrCode err = HostAttributeCreate(&n, nullptr);
    if (err != NoError) return Fail(err, error);
    layer = n.header.index;
    return true;
  }
  // Each flag that was set has been permitted by now, so both are cleared in one write. The old
  // flags are not kept here: CAcadLayerStates must have saved the layer earlier if they are to
  // come back.
  rec.header.flags = Int16(rec.header.flags & ~(HostLayerFlag::Hidden | HostLayerFlag::Locked));
  GSErrCode err = HostAttributeModify(&rec, nullptr);
  if (err != NoError) return Fail(err, error);
  return true;
}
