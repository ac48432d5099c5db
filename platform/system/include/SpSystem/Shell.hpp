// Opening a file, folder or web address with the system's program: recorded only;
// nothing is ever started. The answer is true unless a test sets otherwise.
#pragma once
#include <string>
#include <vector>

namespace SpSystem {

bool ShellOpen(const std::string& target);  // UTF-8
const std::vector<std::string>& ShellOpenLog();
void SetShellOpenResult(bool started);

}  // namespace SpSystem
