#include "ElementTools/ElemSectionCommand.hpp"

bool AddElemSection(const CFrameSectionRequest&, std::string* error) {
  if (error) error->clear();
  return false;
}
