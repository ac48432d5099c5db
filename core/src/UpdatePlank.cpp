/*
 * Supplies neutral bodies for the update steps: collecting, adding, running and the master and
 * dependent updates do nothing, and the steps with a result return a fixed one without looking at
 * their arguments.
 */
#include "Core/UpdatePlank.hpp"

#include "Core/ElemBase.hpp"

CFrameUpdateBase::~CFrameUpdateBase() = default;

void CFrameUpdateBase::CollectChange(const HostElementRecord&, const CFrameChangeRecord*, CollectContext, kl::GuidSet&,
                                     const API_Guid*) {}
void CFrameUpdateBase::CollectDeleted(const API_Guid&, kl::GuidSet&) {}
void CFrameUpdateBase::AddElem(CFrameElemBase&) {}
void CFrameUpdateBase::Run() {}

// The snapshot here is a null pointer, so whoever asks for one must test it before use.
std::shared_ptr<CFrameElemBase> CFrameUpdatePlank::MakeSnapshot(const CFrameChangeRecord&) { return nullptr; }
void CFrameUpdatePlank::OnMasterEdited(CFrameElemBase&, const CFrameChangeRecord&) {}
// Gives 0 for every pair, whatever the two elements hold.
int CFrameUpdatePlank::CompareMaster(CFrameElemBase&, CFrameElemBase&) { return 0; }
bool CFrameUpdatePlank::MirrorFromProjection(CFrameElemBase&, CFrameElemBase&, CFrameElemBase&,
                                             const HostEditTransformation*) {
  return false;
}
void CFrameUpdatePlank::UpdateDependent(CFrameElemBase&, Int32, CFrameElemBase&, CFrameElemBase*, CFrameElemBase*) {}
