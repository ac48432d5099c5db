// The links between layers as stored (ElemDamage.cpp): for the layer's read.
#pragma once

class CFrameElem;

// When the layer's stored relations hold a link to another layer (4003) that names
// no element now, the read dropped it with every other relation to nothing: they are
// put back and kept (the set's keep flag), so that the block is written as stored,
// and the layer's relations are refused.
void KeepDanglingLayerLinks(CFrameElem& layer);
