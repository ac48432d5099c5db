// Library-part calls: count, read by index, search by name or unique ID, default
// parameters and details. Parts are numbered from 1 in the order they were loaded.
#include <cctype>

#include "Api.hpp"
#include "LibPartFiles.hpp"

namespace SpHost {

namespace {
std::u16string NameOf(const HostLibPartRecord& r) {
  size_t n = 0;
  while (n < 256 && r.docu_UName[n] != 0) ++n;
  return std::u16string(r.docu_UName, n);
}

bool SameNameNoCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i] < 128 ? char16_t(std::tolower(int(a[i]))) : a[i];
    char16_t y = b[i] < 128 ? char16_t(std::tolower(int(b[i]))) : b[i];
    if (x != y) return false;
  }
  return true;
}

// The part's record as the library answers it: a part loaded from a file names that
// file as its location (LibPartFiles.hpp).
HostLibPartRecord RecordOf(const LibPart& p) {
  HostLibPartRecord r = p.rec;
  r.location = LibPartFileLocation(p.rec);
  return r;
}

// The main GUID of a unique-ID text "{main}-{revision}" (or a bare GUID text).
GS::Guid MainGuidOf(const char* id) {
  std::string text(id, strnlen(id, 128));
  size_t close = text.find('}');
  if (!text.empty() && text[0] == '{' && close != std::string::npos) text = text.substr(0, close + 1);
  return GS::Guid::Parse(text);
}
}  // namespace

GSErrCode Impl_HostLibPartGetCount(AddOn& a, Int32* count) {
  if (count == nullptr) return APIERR_BADPARS;
  *count = Int32(a.host->model.Library().size());
  return NoError;
}

GSErrCode Impl_HostLibPartGet(AddOn& a, HostLibPartRecord* part) {
  if (part == nullptr) return APIERR_BADPARS;
  const LibPart* p = a.host->model.FindLibPart(part->index);
  if (p == nullptr) return APIERR_BADINDEX;
  *part = RecordOf(*p);
  return NoError;
}

GSErrCode Impl_HostLibPartSearch(AddOn& a, HostLibPartRecord* part) {
  if (part == nullptr) return APIERR_BADPARS;
  const auto& lib = a.host->model.Library();
  if (part->ownUnID[0] != '\0') {
    GS::Guid wanted = MainGuidOf(part->ownUnID);
    if (wanted.IsNull()) return APIERR_BADPARS;
    for (const LibPart& p : lib)
      if (p.Guid() == wanted) {
        *part = RecordOf(p);
        return NoError;
      }
    return APIERR_BADID;
  }
  std::u16string name = NameOf(*part);
  if (name.empty()) return APIERR_BADNAME;
  for (const LibPart& p : lib)
    if (SameNameNoCase(NameOf(p.rec), name) && (part->typeID == 0 || part->typeID == p.rec.typeID)) {
      *part = RecordOf(p);
      return NoError;
    }
  return APIERR_BADNAME;
}

GSErrCode Impl_HostLibPartGetParams(AddOn& a, Int32 libInd, double* sizeA, double* sizeB, Int32* paramCount,
                                    GSHandle* params) {
  const LibPart* p = a.host->model.FindLibPart(libInd);
  if (p == nullptr) return APIERR_BADINDEX;
  if (sizeA != nullptr) *sizeA = p->details.a;
  if (sizeB != nullptr) *sizeB = p->details.b;
  if (paramCount != nullptr) *paramCount = Int32(p->params.size());
  if (params != nullptr) return ParamsToHandle(p->params, *params);
  return NoError;
}

GSErrCode Impl_HostLibPartGetDetails(AddOn& a, Int32 libInd, HostLibPartDetails* details) {
  if (details == nullptr) return APIERR_BADPARS;
  const LibPart* p = a.host->model.FindLibPart(libInd);
  if (p == nullptr) return APIERR_BADINDEX;
  *details = p->details;
  return NoError;
}

GSErrCode Impl_HostLibPartParamsDispose(AddOn& a, GSHandle* params) {
  if (params != nullptr) DisposeParamsHandle(*params);
  return NoError;
}

}  // namespace SpHost
