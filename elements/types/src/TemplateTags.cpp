// The tag language of element templates: tag specs, collecting the tags of a
// template and expanding a template with the values of an instance.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "Core/Services.hpp"
#include "ElemTypes/ElemTemplates.hpp"
#include "SpText/XmlEscapes.hpp"
#include "SpXml/XMLException.hpp"

namespace {

// Reads the bracketed tags in element templates and replaces them with an instance's values. Both
// passes work on the serialized XML text, not on the node tree, so a tag may stand in an attribute
// as well as in element text. Parse gathers one spec per tag name into tags_; ParseTags then walks
// a node's text, resolves each tag, and parses the result back into a node. ParseTags consults
// tags_ for types that a tag leaves out, so Parse has to run first on the same object. Brackets
// that belong to CDATA sections are not tags.
constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";
// Each error line of a spec is formatted into a buffer of this size.
constexpr std::size_t kErrorLineMax = 512;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The "[" at lb (at least two characters into the text) opens a CDATA section.
bool OpensCdata(std::string_view text, std::size_t lb) {
  // The first bracket is the third character of the marker, so the comparison starts two
  // characters back. The bound keeps lb - 2 from wrapping around.
  return lb >= 2 && text.compare(lb - 2, kCdataOpen.size(), kCdataOpen) == 0;
}

// The format must take a "%.*s", since the text is a view without a terminator. Longer lines are
// cut to fit the buffer.
std::string Line(const char* format, std::size_t length, const char* text) {
  char buf[kErrorLineMax];
  std::snprintf(buf, sizeof buf, format, static_cast<int>(length), text);
  return buf;
}

// Follows the XML text the expansion copies, so that a tag knows whether it stands
// in the text of a script element. The text comes from the XML writer: attribute
// values hold no "<" or ">", and CDATA sections are skipped by the caller.
class ScriptContext {
 public:
  // State carries over between calls, so a piece may end in the middle of markup. This is what
  // lets a tag inside an attribute value be told from one in element text.
  void Feed(std::string_view text) {
    for (char c : text) {
      if (!inMarkup_) {
        if (c == '<') {
          inMarkup_ = true;
          markupLength_ = 0;
          name_.clear();
          nameDone_ = false;
          first_ = last_ = '\0';
        }
        continue;
      }
      if (c == '>') {
        EndMarkup();
        continue;
      }
      if (markupLength_++ == 0) first_ = c;
      if (!nameDone_) {
        if (IsSpace(c) || c == '/') {
          // A slash before the name belongs to a closing tag and does not end the name: "/script"
          // collects "script", while "br/" stops after "br".
          nameDone_ = !name_.empty() || c != '/';
        } else {
          name_ += c;
        }
      }
      last_ = c;
    }
  }
  // Looks at the innermost open element only, and answers no inside markup, so an attribute of a
  // script element does not count as script text.
  bool InScript() const { return !inMarkup_ && !open_.empty() && open_.back(); }

 private:
  // Keeps open_ in step with the nesting: "<script>" pushes true, "</script>" pops it, and "<a/>",
  // declarations and comments leave it alone.
  void EndMarkup() {
    inMarkup_ = false;
    if (first_ == '/') {
      if (!open_.empty()) open_.pop_back();
    } else if (first_ != '?' && first_ != '!' && last_ != '/') {
      open_.push_back(IsScriptName(name_.c_str()));
    }
  }
  static bool IsScriptName(const char* name) {
    return strcasecmp(name, "script") == 0 || strcasecmp(name, "renumscript") == 0 ||
           strcasecmp(name, "luasettings") == 0;
  }

  std::vector<bool> open_;  // per open element: is it a script element
  bool inMarkup_ = false;
  std::size_t markupLength_ = 0;
  std::string name_;
  bool nameDone_ = false;
  char first_ = '\0';
  char last_ = '\0';
};

// These are the types whose values may be put into script text; ParseTags refuses the others
// there.
bool IsNumericType(const std::string& type) { return type == "length" || type == "real" || type == "angle"; }

using CText = std::unique_ptr<char, void (*)(void*)>;

// The caller owns the buffer. Views made from it are valid only while the returned pointer lives,
// and a null text gives length 0.
CText NodeText(const XMLItem& node, std::size_t& length) {
  Int32 n = 0;
  CText text(XMLItem::ToText(node, false, &n), std::free);
  length = text != nullptr ? static_cast<std::size_t>(n) : 0;
  return text;
}

struct PromptEntry {
  const char* name;
  int index;
};

// Names are matched exactly. No entry may use index 0, because GetDefaultTagPrompt returns it for
// "not found".
constexpr PromptEntry kPrompts[] = {
    {"density", 215},
    {"opening_normal", 216},
    {"opening_parallel", 217},
    {"showelemtype", 218},
    {"matid", 219},
    {"thickness", 220},
    {"boardid", 221},
    {"boardoverlap", 222},
    {"boardingtype", 223},
    {"boarddialine", 224},
    {"layer", 225},
    {"layer_weight", 226},
    {"show_weight_front", 227},
    {"show_weight_top", 228},
    {"show_weight_back", 229},
    {"material3d", 230},
    {"cutfillpen", 231},
    {"cutlinepen", 232},
    {"cutfill", 233},
    {"idpen", 234},
    {"weight_text", 235},
    {"weight_unit", 236},
    {"boardpanelsint", 237},
    {"excludeint", 238},
    {"boardpanelstop", 239},
    {"boardpanelsext", 240},
    {"excludeext", 241},
    {"boardwidth", 242},
    {"boardheight", 243},
    {"matid_left", 244},
    {"matid_right", 245},
    {"matid_bot", 246},
    {"matid_top", 247},
    {"spacing", 248},
    {"spacingtolerance", 249},
    {"create_other", 250},
    {"zoff", 251},
    {"rotangle", 252},
    {"zoff_bot", 253},
    {"rotangle_bot", 254},
    {"zoff_top", 255},
    {"rotangle_top", 256},
    {"matid_opening_top", 257},
    {"extend_inside", 258},
    {"createborder", 259},
    {"bordermatid", 260},
    {"borderthickness", 261},
    {"borderheight", 262},
    {"sideoff", 263},
    {"spacing_side", 264},
    {"spacingtolerance_side", 265},
    {"panelrot", 266},
    {"panelref", 267},
    {"matid_side", 268},
    {"off_center", 269},
    {"zoff_left", 270},
    {"zoff_right", 271},
    {"rotangle_left", 272},
    {"rotangle_right", 273},
    {"stackingoffset", 274},
    {"framingrule", 275},
    {"matid_tilted", 276},
    {"create_left", 277},
    {"create_right", 278},
    {"rotproj", 279},
    {"studmindist", 289},
    {"panelanchor", 290},
    {"fill", 291},
    {"fillpen", 292},
    {"fillfrommat", 293},
};

}  // namespace

// A spec is a name followed by key=value parts separated by semicolons.
// "thickness;type=length;default=0.018" gives the name "thickness", the type "length", the default
// "0.018" and an empty prompt. The outputs are cleared first, so callers can reuse their strings.
// Unknown keys are reported but do not fail the call; only an empty name returns false. When a key
// is repeated, the last one counts.
bool CFrameElemTemplates::ParseTagSpec(std::string_view spec, std::string& name, std::string& type, std::string& def,
                                       std::string& prompt, std::string* error) {
  name.clear();
  type.clear();
  def.clear();
  prompt.clear();
  if (error != nullptr) error->clear();
  std::vector<std::string> errors;

  const std::size_t semi = spec.find(';');
  name.assign(spec.substr(0, semi));
  if (name.empty()) errors.emplace_back("Empty tag name");
  if (semi != std::string_view::npos) {
    std::size_t p = semi + 1;
    for (;;) {
      while (p < spec.size() && IsSpace(spec[p])) ++p;
      // A closing semicolon, as in "a;", ends here without an error, whereas an empty part in the
      // middle is reported as an unknown key.
      if (p >= spec.size()) break;
      std::size_t e = spec.find(';', p);
      if (e == std::string_view::npos) e = spec.size();
      const std::string_view segment = spec.substr(p, e - p);
      struct Key {
        std::string_view word;
        std::string* value;
      };
      const Key keys[] = {{"type", &type}, {"default", &def}, {"prompt", &prompt}};
      bool known = false;
      for (const Key& key : keys) {
        if (segment.compare(0, key.word.size(), key.word) != 0) continue;
        std::size_t q = key.word.size();
        while (q < segment.size() && IsSpace(segment[q])) ++q;
        // Requires the equals sign right after the key and optional spaces, so "typed=1" is not
        // taken for "type". Further equals signs belong to the value.
        if (q >= segment.size() || segment[q] != '=') continue;
        std::size_t v = q + 1;
        while (v < segment.size() && IsSpace(segment[v])) ++v;
        std::size_t w = segment.size();
        while (w > v && (segment[w - 1] == ' ' || segment[w - 1] == '\t')) --w;
        key.value->assign(segment.substr(v, w - v));
        known = true;
        break;
      }
      if (!known) errors.push_back(Line("Unknown key skipped: %.*s", segment.size(), segment.data()));
      if (e >= spec.size()) break;
      p = e + 1;
    }
  }
  // The spec is limited to 400 characters so that it fits the line buffer along with the words
  // before it.
  if (error != nullptr && !errors.empty()) {
    *error = Line("Bad element template tag %.*s", std::min<std::size_t>(spec.size(), 400), spec.data());
    for (const std::string& line : errors) *error += "\n" + line;
  }
  return !name.empty();
}

// Returns the first exact match. The pointer goes into the vector and becomes invalid when the
// vector reallocates.
const CFrameElemTemplates::STag* CFrameElemTemplates::FindTag(const std::vector<STag>& tags, std::string_view name) {
  for (const STag& tag : tags) {
    if (tag.name == name) return &tag;
  }
  return nullptr;
}

int CFrameElemTemplates::GetKind(const char* name) {
  if (name == nullptr) return 0;
  if (std::strcmp(name, "composite") == 0) return kKindComposite;
  if (std::strcmp(name, "layer") == 0) return kKindLayer;
  if (std::strcmp(name, "boarding") == 0) return kKindBoarding;
  return 0;
}

int CFrameElemTemplates::GetDefaultTagPrompt(std::string_view name) {
  for (const PromptEntry& entry : kPrompts) {
    if (name == entry.name) return entry.index;
  }
  return 0;
}

// Checks the whole text by hand, so the locale plays no part. "5.", ".5" and "-2e3" pass; an empty
// text, ".", "1e" and " 1" do not.
bool CFrameElemTemplates::IsPlainNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto digits = [&]() {
    const std::size_t start = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < n && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  // Digits on both sides of the point are counted together, so either side may be empty but not
  // both.
  if (mantissa == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n;
}

// Returns false only for a CDATA section without an end. A null text or an unclosed bracket is no
// failure: the tags found so far are kept.
bool CFrameElemTemplates::CParsedTemplate::Parse(const CFrameServices& services, const XMLItem& elemTemplate) {
  node_ = elemTemplate;
  tags_.clear();
  tags_.reserve(8);
  std::size_t length = 0;
  CText text = NodeText(elemTemplate, length);
  if (text == nullptr) return true;
  const std::string_view in(text.get(), length);
  std::unordered_set<std::string_view> logged;  // bad specs already logged (views into in)
  std::string name, type, def, prompt, error;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t lb = in.find('[', pos);
    if (lb == std::string_view::npos) return true;
    if (OpensCdata(in, lb)) {
      // The opening marker starts at lb - 2 and is nine characters long, so the search begins at
      // lb + 7, the first character of the content.
      const std::size_t end = in.find(kCdataClose, lb + kCdataOpen.size() - 2);
      if (end == std::string_view::npos) return false;
      pos = end + kCdataClose.size();
      continue;
    }
    const std::size_t rb = in.find(']', lb + 1);
    if (rb == std::string_view::npos) return true;
    const std::string_view spec = in.substr(lb + 1, rb - lb - 1);
    ParseTagSpec(spec, name, type, def, prompt, &error);
    // The first spec seen for a name defines the tag; later ones, often just the bare name, add
    // nothing. Values stay empty here.
    if (!name.empty() && FindTag(tags_, name) == nullptr) tags_.push_back(STag{std::string(spec), name, std::string()});
    // A bad spec that occurs many times is logged once.
    if (!error.empty() && logged.insert(spec).second) {
      services.LogF(nullptr, "Element template tag %.*s: %s", static_cast<int>(spec.size() + 2), in.data() + lb,
                    error.c_str());
    }
    pos = rb + 1;
  }
}

// Builds the new text piece by piece: pos marks the end of the input already handled, and every
// branch moves it forward. The output node is assigned only at the end, so an exception leaves it
// unchanged.
void CFrameElemTemplates::CParsedTemplate::ParseTags(const XMLItem& templateNode, const std::vector<STag>& replacements,
                                                     XMLItem& out, const char* instanceId) const {
  std::size_t length = 0;
  CText text = NodeText(templateNode, length);
  const std::string_view in(text != nullptr ? text.get() : "", length);
  std::string result;
  result.reserve(length);
  // Tag name to the escaped value a default "@name" took, for later tags of the name.
  std::unordered_map<std::string, std::string> remembered;
  ScriptContext context;
  std::string name, type, def, prompt;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t lb = in.find('[', pos);
    if (lb == std::string_view::npos) break;
    // The extra bound makes sure that the two characters before the bracket are not yet copied;
    // otherwise lb - 2 - pos would wrap around.
    if (lb >= pos + 2 && OpensCdata(in, lb)) {
      const std::size_t end = in.find(kCdataClose, lb + kCdataOpen.size() - 2);
      if (end == std::string_view::npos) {
        XMLException::Throw(templateNode,
                            "CFrameElemTemplates::CParsedTemplate::ParseTags, CDATA end tag missing in xml: %.100s",
                            std::string(in.substr(lb - 2)).c_str());
      }
      // The context sees just the text before the section, while the result receives the section
      // whole, with its brackets unexpanded.
      context.Feed(in.substr(pos, lb - 2 - pos));
      result.append(in.substr(pos, end + kCdataClose.size() - pos));
      pos = end + kCdataClose.size();
      continue;
    }
    const std::size_t rb = in.find(']', lb + 1);
    // A bracket without an end is ordinary text and is copied with the remainder after the loop.
    if (rb == std::string_view::npos) break;
    result.append(in.substr(pos, lb - pos));
    context.Feed(in.substr(pos, lb - pos));
    // Asked after the text before the tag has been fed and before the spec is, so the answer holds
    // for the place where the tag stands.
    const bool inScript = context.InScript();
    const std::string_view spec = in.substr(lb + 1, rb - lb - 1);
    // Any markup characters between the brackets still move the context on. The inserted value is
    // not fed.
    context.Feed(spec);
    pos = rb + 1;
    ParseTagSpec(spec, name, type, def, prompt);
    if (name.empty()) continue;

    // The instance's value for the tag, escaped; a default written as is otherwise.
    std::string value;
    // An instance value "@name" is resolved one step: with boardwidth set to "@thickness" and
    // thickness to "0.018", the tag becomes "0.018". If the other tag does not exist, the text is
    // used as written.
    if (const STag* replacement = FindTag(replacements, name)) {
      const STag* named = nullptr;
      if (!replacement->value.empty() && replacement->value[0] == '@') {
        named = FindTag(replacements, std::string_view(replacement->value).substr(1));
      }
      value = XmlEscaped(named != nullptr ? named->value : replacement->value);
    } else {
      const STag* named = nullptr;
      if (!def.empty() && def[0] == '@') named = FindTag(replacements, std::string_view(def).substr(1));
      if (named != nullptr) {
        value = XmlEscaped(named->value);
        // Lets a later bare tag reuse the value: after "[w;default=@thickness]", a plain "[w]"
        // gets the same text although it carries no default.
        remembered[name] = value;
      } else if (auto it = remembered.find(name); it != remembered.end()) {
        value = it->second;
      } else {
        // The default was cut from serialized XML and is already escaped. Escaping it again would
        // turn "&amp;" into "&amp;amp;".
        result += def;
        continue;
      }
    }
    if (inScript) {
      if (type.empty()) {
        // A repeated tag often leaves out its type, so the type is taken from the spec that Parse
        // recorded for the name.
        if (const STag* defining = FindTag(tags_, name)) {
          std::string unusedName, unusedDef, unusedPrompt;
          ParseTagSpec(defining->spec, unusedName, type, unusedDef, unusedPrompt);
        }
      }
      // XML escaping does not stop a value from being read as code in a script, so both the type
      // and the text must be numeric: "0.018" passes, "2*3" throws.
      if (!IsNumericType(type) || !IsPlainNumber(value)) {
        XMLException::Throw(
            templateNode,
            "Template instance %s: the value of tag %s is not a plain number and cannot stand in a script",
            instanceId != nullptr ? instanceId : "", name.c_str());
      }
    }
    result += value;
  }
  result.append(in.substr(pos));

  XMLParseStatus status;
  // Parsing again confirms that the inserted values left well-formed XML.
  XMLItem parsed = XMLItem::Parse(result.c_str(), nullptr, &status);
  if (parsed.IsEmpty() || status.error != kXmlOk) {
    XMLException::Throw(templateNode, "Could not parse the element template instance: %.2000s", result.c_str());
  }
  out = parsed;
}
