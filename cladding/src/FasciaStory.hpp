// The level of a story for fascia geometry. Internal to sp_cladding.
#pragma once
#include "ACAPI/HostCalls.hpp"
#include "GSRoot/Memory.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/AcadException.hpp"

namespace fascia {

// The story's level; a story list the host cannot give throws, so that no beam is
// ever placed at a level read as 0. A story the list does not name lies at 0.
inline double StoryLevelX(Int16 index) {
  HostStoryInfo info{};
  const GSErrCode err = HostEnvironment_GetStoryInfo(&info);
  if (err != NoError) {
    if (info.data != nullptr) BMKillHandle(&info.data);
    kl::ThrowAcadException(err, "Reading the stories");
  }
  double level = 0.0;
  if (info.data != nullptr) {
    const std::size_t n = std::size_t(BMGetHandleSize(info.data)) / sizeof(HostStoryRecord);
    const auto* records = reinterpret_cast<const HostStoryRecord*>(*info.data);
    for (std::size_t i = 0; i < n; ++i)
      if (records[i].index == index) level = records[i].level;
    BMKillHandle(&info.data);
  }
  return level;
}

}  // namespace fascia
