/*
 * Turns a four-character command name into its numeric code, finds the add-on registered for that
 * code in the host and calls it. Problems come back as a failed Status; a completed call or an
 * optional command nobody registered adds a line to the log.
 */
#include "SpApp/AddOnCommands.hpp"

#include "SpApp/AddOnModule.hpp"

namespace spapp {

bool AddOnCommandCode(const std::string& name, UInt32& code) {
  if (name.size() != 4) return false;
  // From here the caller's value is overwritten even if a later character is refused, so it counts
  // only on true.
  code = 0;
  for (char c : name) {
    if (c < 0x21 || c > 0x7e) return false;
    // The first character ends in the highest byte: "ABCD" gives 0x41424344.
    code = (code << 8) | static_cast<unsigned char>(c);
  }
  return true;
}

Status CallAddOnCommand(SpHost::Host& host, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& params, bool optional, bool silent,
                        std::vector<std::string>& log) {
  const std::string what = "add-on command " + name;
  UInt32 code = 0;
  if (!AddOnCommandCode(name, code)) return Status::Fail(what + ": a command name is four printable characters");
  std::vector<HostAddOnCommandParam> list(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const auto& [key, value] = params[i];
    if (SpHost::TextCommandParam(key, value, list[i]) != NoError)
      return Status::Fail(what + ": parameter \"" + key + "\" refused (a name of 1 to 31 bytes, a text of at most " +
                          std::to_string(kAddOnCommandTextSize - 1) + " bytes, no NUL)");
  }
  std::vector<SpHost::AddOnCommandInfo> found;
  for (const SpHost::AddOnCommandInfo& c : host.AddOnCommands())
    if (c.command == code) found.push_back(c);
  if (found.empty()) {
    if (!optional) return Status::Fail(what + ": no add-on registered it");
    log.push_back(what + ": not registered, skipped");
    return {};
  }
  // Two registrations leave no rule for choosing an owner, so nothing is called.
  if (found.size() > 1)
    return Status::Fail(what + ": registered by both \"" + found[0].addOn + "\" and \"" + found[1].addOn + "\"");
  const GSErrCode err = host.CallAddOnCommand(found[0].owner, code, 1, list, silent);
  if (err != NoError) return Status::Fail(what + " of \"" + found[0].addOn + "\" failed (" + HexCode(err) + ")");
  log.push_back(what + " of \"" + found[0].addOn + "\": done");
  return {};
}

}  // namespace spapp
