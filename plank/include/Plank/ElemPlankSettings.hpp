// The plank settings of element generation, read from the element type catalogue
// once per command and kept with the outermost environment's element data (the
// catalogue fills it: ElemTypes/ElemSettings.hpp).
#pragma once
#include <cstdint>

struct CFrameElemPlankMiscSettings {
  std::uint8_t loaded = 0;
  std::uint8_t topBottomUnid = 0;  // "topbotunid" exactly "1"
  double minLength = 0.1;          // "minlen"
  double minDistance = 0;          // "mindist"
  double routerMaxLength = 0.3;    // "routermaxlen" of elem/settings/sawcut
  // ID formats: texts around a single "%s" that receives the element's ID ("%%" is a
  // percent sign); a format of any other conversion never reaches this record.
  char plankIdFormat[32] = "%s-001";  // "idstr"
  char boardIdFormat[32] = "%s#01";   // "boardidstr"
  std::int32_t sortMode = 2;          // "sort": "yx" 2, "xy" 1, "globxyz" 0
  std::uint8_t weightMarkerCountsEmpty = 0;  // "calcempty" of elem/settings/weightmarker exactly "1"
};
