// A host's project as bytes, without a file: what Host::SaveProject writes (never
// packed) and the model replaced by such bytes as Host::LoadProject does, `path`
// taken as the project's file. For tests that save and restore a model many times
// (the fault sweep), where the file's round trip through the disk is pure cost.
#pragma once
#include <string>

#include "SpHost/Host.hpp"

namespace SpHost {

std::string ProjectBytes(const Host& host, bool keepDeleted = false);
// On error the model is unchanged and `error` (when given) names what is wrong and where.
GSErrCode LoadProjectBytes(Host& host, const std::string& bytes, const std::string& path,
                           std::string* error = nullptr);

}  // namespace SpHost
