// Fixed text fields of the host's records end within their field wherever a record
// enters the model: from an add-on through the API, from the program side and from a
// project file. The field's last character is always made the end, so a text that
// fills its field is cut to one character less, the same way on every path, and
// whatever reads a stored field reads at most its size. Internal to sp_host.
#pragma once
#include <cstring>
#include <string>

#include "SpHost/Model.hpp"

namespace SpHost {

template <class C, size_t N>
void Terminate(C (&text)[N]) {
  text[N - 1] = C(0);
}

// The text of an 8-bit field as the model takes it: up to its first zero byte, at
// most one character short of the field.
template <size_t N>
std::string FieldText(const char (&text)[N]) {
  return std::string(text, strnlen(text, N - 1));
}

inline void TerminateTexts(HostDatabaseInfo& d) { Terminate(d.name); }

inline void TerminateTexts(API_Property& p) {
  Terminate(p.text);
  Terminate(p.enumDisplay);
}

inline void TerminateTexts(HostAttributeRecord& r) { Terminate(r.header.name); }

inline void TerminateTexts(Param& p) {
  Terminate(p.rec.name);
  Terminate(p.rec.description);
  if (p.IsText() && !p.IsArray()) Terminate(p.rec.value.uStr);
}

// The element record's own text fields (a zone's room name and number, a section's
// id), in the host API's record and in the model's.
inline void TerminateTexts(HostElementRecord& rec) {
  if (rec.header.typeID == HostElemType::Zone) {
    Terminate(rec.zone.roomName);
    Terminate(rec.zone.roomNo);
  }
  if (rec.header.typeID == HostElemType::CutPlane) Terminate(rec.cutPlane.cutId);
}
inline void TerminateTexts(ElementRecord& rec) {
  if (rec.header().typeID == HostElemType::Zone) {
    Terminate(rec.zone().roomName);
    Terminate(rec.zone().roomNo);
  }
  if (rec.header().typeID == HostElemType::CutPlane) Terminate(rec.cutPlane().cutId);
}

}  // namespace SpHost
