/*
 * Destroying a list runs Clear; the owning plank handler is not deleted.
 */
#include "Machinings/McList.hpp"

CFrameMcList::~CFrameMcList() { Clear(); }

void CFrameMcList::Clear() {}
