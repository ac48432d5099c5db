// The tag language of element templates: a template is a piece of element type XML
// in which "[spec]" tags stand for values; an instance gives the values and the
// expansion replaces every tag by its value, giving an ordinary element type.
//
// A spec is a name optionally followed by keys "type=", "default=" and "prompt=",
// all separated by ";". Tags are recognised in the template written out as XML
// text, so a spec reads as it does in the file; CDATA sections are never scanned.
//
// Guarantees:
//   - a value is written entity-escaped and whole, whatever its length, so an
//     expansion never breaks the XML because a value was cut inside an entity;
//   - an expansion that is not well-formed XML throws, never yields a partial type;
//   - a value never becomes code: where a tag stands in the text of a "script",
//     "renumscript" or "luasettings" element (outside CDATA), only a plain number
//     of a "length", "real" or "angle" tag is written; anything else given by the
//     instance (its value, or a default taken from another of its values) fails
//     the expansion naming the instance and the tag;
//   - expansion is one pass over the template text with a linear search of the
//     replacement list per tag.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "SpXml/XMLItem.hpp"

class CFrameElemTemplates {
 public:
  // Kind codes of templates and instances, used as bit masks by the popups.
  static constexpr int kKindLayer = 1;
  static constexpr int kKindBoarding = 2;
  static constexpr int kKindComposite = 4096;

  // One tag of a template (value empty) or one replacement of an instance.
  struct STag {
    std::string spec;   // the text between the brackets, or a replacement's "source"
    std::string name;   // the tag name parsed from spec
    std::string value;  // the replacement value
  };

  // A template: its "elemtemplate" node and the tags it has, one per distinct name
  // in order of first appearance.
  class CParsedTemplate {
   public:
    // Keeps the node and collects its tags; a bad spec is logged once per tag text.
    // False only when a CDATA section has no end.
    bool Parse(const XMLItem& elemTemplate);
    // Writes templateNode expanded with the replacements into out (the parsed tree,
    // whose top is still an "elemtemplate"). instanceId names the instance in
    // errors. Throws XMLException.
    void ParseTags(const XMLItem& templateNode, const std::vector<STag>& replacements, XMLItem& out,
                   const char* instanceId = nullptr) const;

    const XMLItem& Node() const { return node_; }
    const std::vector<STag>& Tags() const { return tags_; }

   private:
    XMLItem node_;
    std::vector<STag> tags_;
  };

  // Splits a spec into its name and keys; every output is emptied first. Errors
  // (an empty name, unknown keys) go into *error as lines under "Bad element
  // template tag <spec>", or are dropped without it. True when the name is not empty.
  static bool ParseTagSpec(std::string_view spec, std::string& name, std::string& type, std::string& def,
                           std::string& prompt, std::string* error = nullptr);
  // The first tag of exactly that name, or null.
  static const STag* FindTag(const std::vector<STag>& tags, std::string_view name);
  // "composite" 4096, "layer" 1, "boarding" 2, anything else and null 0 (exact names).
  static int GetKind(const char* name);
  // The main string index of a well-known tag name's prompt, 0 for any other name.
  static int GetDefaultTagPrompt(std::string_view name);
  // True for a plain decimal number (sign, digits, point, exponent; nothing else).
  static bool IsPlainNumber(std::string_view text);
};
