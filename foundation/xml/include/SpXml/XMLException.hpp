// XMLException: a runtime error that remembers the XML node where reading failed.
//
// Its text is the message, a blank line, the node's XML text and, when the node has
// a parent, another blank line and the parent's XML text, each cut to 1000 characters.
#pragma once
#include <stdexcept>
#include <string>

#include "SpXml/XMLItem.hpp"

class XMLException : public std::runtime_error {
 public:
  static constexpr std::size_t kMessageMax = 2079;  // characters of the formatted message
  static constexpr std::size_t kNodeTextMax = 1000; // characters of each node's XML text

  XMLException(const std::string& text, const XMLItem& node) : std::runtime_error(text), node_(node) {}
  const XMLItem& GetNode() const { return node_; }

  // Builds the text from format (may be null) and node (may be empty) and throws.
  [[noreturn]] static void Throw(const XMLItem& node, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  // The text Throw would build, for callers that report without throwing.
  static std::string BuildText(const XMLItem& node, const char* message);

 private:
  XMLItem node_;
};
