// The element layers of nailing targets: the nailing run (Boards/Nailing.hpp) asks
// for the layer that owns a board or plank, and gets its plane and every board and
// plank of its element.
//
// Guarantees:
//   - one element is open at a time, with its related layers; it stays open while
//     the owners asked for are its layers, and is opened anew otherwise;
//   - an owner gone from the project or not a layer gives no layer (the run skips
//     that target); a host failure reading or opening the owner's element throws,
//     so the run fails whole instead of skipping targets; members are listed each once, in layer order,
//     planks before boards, so the run's element planks are the same on every run.
#pragma once

// Fills the nailing run's layer lookup (called by InstallElements).
void InstallElemNailingLayers();
