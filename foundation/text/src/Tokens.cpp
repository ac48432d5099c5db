// Tokenizer, wildcard matching and small text edits.
//
// The tokenizer never reads past the terminating zero: every scan stops there, and
// a token without its end runs to the end of the text.
#include "SpText/Tokens.hpp"

#include <cctype>
#include <cstring>

#include "SpText/CharCodes.hpp"

namespace {

// Cuts text into tokens in place, matches it against wildcard patterns and makes small edits in
// strings. NextToken is the base of the splitting: it writes zeros into the caller's buffer, hands
// out a pointer into it and returns the start of the rest, and TokenAt, SplitTokens and
// MatchAnyPattern loop on that result. The buffer must therefore be writable and must outlive its
// tokens. WildcardMatch runs a new WildcardMatcher for each call, so nothing remembered carries
// over to another text.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Gives -1 for a character that is no hex digit, which keeps it apart from the digit 0.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

char* SkipSpace(char* text) {
  while (IsSpace(*text)) ++text;
  return text;
}

const char* SkipSpace(const char* text) {
  while (IsSpace(*text)) ++text;
  return text;
}

char* TrimChars(char* text, const char* chars) {
  if (text == nullptr) return text;
  const char* set = chars != nullptr ? chars : " \t\r\n";
  std::size_t start = std::strspn(text, set);
  std::size_t len = std::strlen(text + start);
  while (len > 0 && std::strchr(set, text[start + len - 1]) != nullptr) --len;
  // The kept part moves to the front of the same buffer, so the caller's pointer still names the
  // start of the text. The two ranges can overlap, which memmove allows.
  std::memmove(text, text + start, len);
  text[len] = '\0';
  return text;
}

// Returns the start of the rest and sets *token. With ',' as separator, the text "a , b" gives the
// token "a" and returns at "b"; a quoted token may contain the separator.
char* NextToken(char* text, char** token, char separator) {
  char* p = SkipSpace(text);
  if (*p == '"') {
    ++p;
    *token = p;
    while (*p != '\0') {
      if (*p == '"') {
        if (p[1] == '"') {
          p += 2;  // a doubled quote stays in the token as it is
          continue;
        }
        *p++ = '\0';
        p = SkipSpace(p);
        // The separator after a closing quote is optional: without it the rest starts at the next
        // character that is no space.
        if (*p == separator && separator != '\0') ++p;
        return SkipSpace(p);
      }
      ++p;
    }
    return p;  // no closing quote: the token runs to the end
  }
  *token = p;
  // strchr finds the terminator when asked for zero, and sep + 1 would then lie past the text. A
  // zero separator therefore makes all the rest one token.
  char* sep = separator != '\0' ? std::strchr(p, separator) : nullptr;
  if (sep == nullptr) return p + std::strlen(p);
  // Only blanks before the separator are cut, and the search stops at p, so an empty token does
  // not reach back before its own start.
  char* end = sep;
  while (end > p && end[-1] == ' ') *--end = '\0';
  *sep = '\0';
  return SkipSpace(sep + 1);
}

// Counts tokens from 0. The zeros written on the way stay in text, so a second call on the same
// buffer sees it end at the first cut.
char* TokenAt(char* text, int n, char separator) {
  char* token = text + std::strlen(text);
  char* rest = text;
  for (int i = 0; i <= n; ++i) {
    if (*rest == '\0' && i > 0) return rest;  // fewer tokens: the empty text at the end
    rest = NextToken(rest, &token, separator);
  }
  return token;
}

// Adds to the vector without clearing it. "a,,b" gives "a", "" and "b", while a separator at the
// very end adds no empty token.
void SplitTokens(char* text, char separator, std::vector<char*>& tokens) {
  char* rest = SkipSpace(text);
  while (*rest != '\0') {
    char* token = nullptr;
    rest = NextToken(rest, &token, separator);
    tokens.push_back(token);
  }
}

void StrReplaceAll(std::string& text, const std::string& search, const std::string& replacement) {
  // An empty search string is found at every position, so the loop would not end.
  if (search.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(search, pos)) != std::string::npos) {
    text.replace(pos, search.size(), replacement);
    // Stepping over the replacement keeps its own text from being replaced again; otherwise
    // changing "a" to "aa" would go on forever.
    pos += replacement.size();
  }
}

void UnescapeBackslashes(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A backslash at the very end has nothing to escape and is copied as it is.
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    char n = text[i + 1];
    switch (n) {
      case '\\': out += '\\'; ++i; break;
      case 'n': out += '\n'; ++i; break;
      case 'r': out += '\r'; ++i; break;
      case 't': out += '\t'; ++i; break;
      case 'x': {
        int hi = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        int lo = i + 3 < text.size() ? HexValue(text[i + 3]) : -1;
        // Both digits are needed: \x41 gives 4 * 16 + 1 = 65, the letter A. Otherwise just the
        // backslash is copied here, and the next rounds copy the x and what follows as plain text.
        if (hi >= 0 && lo >= 0) {
          out += static_cast<char>(hi * 16 + lo);
          i += 3;
        } else {
          out += c;
        }
        break;
      }
      default: out += c; break;
    }
  }
  text.swap(out);
}

int StrCmpNoCase(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    // tolower is defined for unsigned char values and EOF, so a plain char with a negative value
    // must not be passed to it.
    int cx = std::tolower(*x);
    int cy = std::tolower(*y);
    if (cx != cy) return cx - cy;
    if (cx == 0) return 0;
  }
}

namespace {

// Matching with the rules of WildcardMatch. A "*" followed later by another "*"
// tries the rest at every text position; a failed (pattern, text) pair is
// remembered, so many stars cost O(pattern x text) steps, not exponential time.
class WildcardMatcher {
 public:
  WildcardMatcher(const char* pattern, const char* text)
      : pattern_(pattern), text_(text), plen_(std::strlen(pattern)), tlen_(std::strlen(text)) {}

  bool Match(std::size_t pi, std::size_t ti) {
    const char* p = pattern_ + pi;
    const char* t = text_ + ti;
    while (*p != '\0') {
      if (*p == '*') {
        const char* tail = p + 1;
        // After the last star the tail must match the end of the text, so one jump is enough. For
        // "*.txt" and "a.txt.txt" the text moves on 5 characters to the final ".txt".
        if (std::strchr(tail, '*') == nullptr) {
          std::size_t tailLen = std::strlen(tail);
          std::size_t textLen = std::strlen(t);
          if (textLen < tailLen) return false;
          t += textLen - tailLen;
          p = tail;
          continue;
        }
        if (*t == '\0') return false;
        const std::size_t next = static_cast<std::size_t>(tail - pattern_);
        for (; *t != '\0'; ++t) {
          const std::size_t at = static_cast<std::size_t>(t - text_);
          if (Failed(next, at)) continue;
          // The recursion matches the whole remaining pattern, so a success here decides the
          // entire match.
          if (Match(next, at)) return true;
          MarkFailed(next, at);
        }
        return false;
      }
      if (*t == '\0') return false;
      if (*p != '?' && *p != *t) return false;
      ++p;
      ++t;
    }
    return *t == '\0';
  }

 private:
  bool Failed(std::size_t pi, std::size_t ti) const {
    // The table is made at the first failure and has one row for each pattern position. A row is
    // tlen_ + 1 wide because the terminator is a position too: with tlen_ 5, the pair (2, 3) lies
    // at 2 * 6 + 3 = 15.
    return !failed_.empty() && failed_[pi * (tlen_ + 1) + ti];
  }
  void MarkFailed(std::size_t pi, std::size_t ti) {
    if (failed_.empty()) failed_.assign((plen_ + 1) * (tlen_ + 1), false);
    failed_[pi * (tlen_ + 1) + ti] = true;
  }

  const char* pattern_;
  const char* text_;
  std::size_t plen_;
  std::size_t tlen_;
  std::vector<bool> failed_;
};

}  // namespace

bool WildcardMatch(const char* pattern, const char* text) {
  if (pattern == nullptr || text == nullptr) return false;
  WildcardMatcher m(pattern, text);
  return m.Match(0, 0);
}

// Returns 0 when one of the patterns matches and 1 when none does, so the result must not be read
// as a bool. An empty or null list gives 1.
int MatchAnyPattern(const char* patterns, const char* text, char separator) {
  // The whole list is used: a list cut to a fixed length would match other texts.
  std::string list = patterns != nullptr ? patterns : "";
  std::string lowText = text != nullptr ? text : "";
  LowerDefaultCode(list);
  LowerDefaultCode(lowText);
  // NextToken writes zeros into the list, so it works on the copy and leaves patterns untouched.
  char* rest = list.data();
  rest = SkipSpace(rest);
  while (*rest != '\0') {
    char* token = nullptr;
    rest = NextToken(rest, &token, separator);
    if (WildcardMatch(token, lowText.c_str())) return 0;
  }
  return 1;
}
