// Writing a finished picture to disk: the text goes to a file beside the target, which
// then replaces the target by a rename, so a reader never sees half a picture and a
// failed write leaves the old file as it was.
#pragma once
#include <string>

namespace svg {

struct WriteResult {
  bool ok = true;
  std::string error;  // names the path and the reason when !ok
};

WriteResult WriteTextFile(const std::string& path, const std::string& text);

}  // namespace svg
