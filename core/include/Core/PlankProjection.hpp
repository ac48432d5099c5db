// Projection copies of timber planks: the copies that stand in drawings and
// follow their master (relations 1000, 1002 and 2000), and the master that
// follows an edited copy.
#pragma once

class IFramePlankHandler;
struct HostEditTransformation;

// The dependent follows the related plank: a copy its master (relation 1000 or
// 1002), a master its edited copy (2000). The earlier states may be null.
void UpdateFromMaster(IFramePlankHandler& dependent, int relationType, IFramePlankHandler& related,
                      IFramePlankHandler* relatedBefore, IFramePlankHandler* dependentBefore);

// The user mirrored a projection copy: the master is mirrored likewise. False
// when the copy's view cannot carry the mirror back.
bool MirrorMasterFromProjection(IFramePlankHandler& master, IFramePlankHandler& copy, IFramePlankHandler* copyBefore,
                                const HostEditTransformation& operation);

// 0 when the copy's earlier state agrees with its master.
int CompareProjectionWithMaster(IFramePlankHandler& copyBefore, IFramePlankHandler& master);
