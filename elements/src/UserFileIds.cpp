// The user's own type files as a fresh start of the add-on reads them.
#include "Elements/UserFileIds.hpp"

#include <cstring>

#include "Core/Services.hpp"
#include "ElemTypes/CornerTypes.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "ElemTypes/LayerOffsets.hpp"
#include "KlHost/HostFiles.hpp"
#include "Script/LuaHandler.hpp"

namespace {

// Either separator counts, whichever comes last: "a/b\c.xml" gives "c.xml", and a path without one
// is returned whole.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing attribute, or any value other than exactly "1", means not local.
bool IsLocal(const XMLItem& node) {
  const char* local = node.GetAttr("local");
  return local != nullptr && std::strcmp(local, "1") == 0;
}

// The file's entry: read by the list's own import into a list of its own (the live
// lists stay as they are), listed is called on success.
template <class ReadFn>
CFrameUserFileIds ReadUserFile(const std::string& path, ReadFn read) {
  CFrameUserFileIds out;
  out.file = FileName(path);
  // A modification time of 0 is taken as no file. The entry then keeps its name but read is not
  // called, so a missing file can be told from one that failed to import.
  out.exists = kl::GetFileModTime(path.c_str()) != 0;
  if (!out.exists) return out;
  std::string result;
  // The readers below add ids only after their import succeeded, so a failed file has none. The
  // result text is not passed on.
  out.loaded = read(path, result, out.ids);
  return out;
}

}  // namespace

// Fills files in a fixed order: templates, layer offsets with opening false, then with true, and
// corners. Both output vectors are replaced, not appended to.
void ListUserFiles(const CFrameServices& services, std::vector<CFrameUserFileIds>& files,
                   std::vector<std::string>& recent) {
  files.clear();
  files.push_back(
      ReadUserFile(CFrameElemTemplates::GetTemplatesXmlPath(services),
                   [&services](const std::string& path, std::string& result, std::vector<std::string>& ids) {
                     CFrameElemTemplates store(services);
                     if (!store.ImportFile(path.c_str(), result)) return false;
                     // Sorted before the ids are taken, so that they are listed in the store's
                     // sorted order and not in file order.
                     store.SortInstances();
                     char id[256] = "";
                     for (const auto& instance : store.instances) {
                       if (IsLocal(instance->node)) continue;
                       CFrameElemTemplates::GetInstanceId(instance->node, id, sizeof id);
                       ids.emplace_back(id);
                     }
                     return true;
                   }));
  for (const bool opening : {false, true}) {
    // The list is built outside the reader because it also supplies the path. The reader may hold
    // it by reference, as it runs before this pass of the loop ends.
    CFrameCustomLayerOffsets list(services, opening);
    files.push_back(ReadUserFile(list.FilePath(),
                                 [&list](const std::string& path, std::string& result, std::vector<std::string>& ids) {
                                   if (!list.ImportFile(path.c_str(), result)) return false;
                                   list.Sort();
                                   // Built-in groups are left out, which limits the ids to the
                                   // groups not marked as such.
                                   for (const auto& group : list.groups)
                                     if (!group->builtIn) ids.push_back(group->id);
                                   return true;
                                 }));
  }
  files.push_back(
      ReadUserFile(CFrameElemCorners::GetCornersXmlPath(services),
                   [&services](const std::string& path, std::string& result, std::vector<std::string>& ids) {
                     CFrameElemCorners list(services);
                     if (!list.ImportFile(path.c_str(), result)) return false;
                     list.Sort();
                     for (const auto& corner : list.corners)
                       if (!CFrameElemCorners::IsLocal(corner->node))
                         ids.push_back(CFrameElemCorners::IdOf(corner->node));
                     return true;
                   }));
  // The popup's recent composites: what a fresh load of the whole store keeps of them.
  CFrameElemTemplates fresh(services);
  // A separate store is needed here: the one above imported a single file and is gone once its
  // reader returns.
  fresh.Load();
  recent = fresh.recent;
}

void InstallUserFileIds(const CFrameServices& services) {
  // Nothing is read at installation; each call of the hook reads the files anew. The services are
  // captured by reference and must outlive the hook. Installing again replaces the hook set
  // before.
  LuaHooks().userFiles = [&services](std::vector<CFrameUserFileIds>& files, std::vector<std::string>& recent) {
    ListUserFiles(services, files, recent);
  };
}
