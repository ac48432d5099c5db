// Library parts from XML files (SpHost/LibraryFiles.hpp). pugixml reads the
// document; every attribute and count is checked here before it becomes a part,
// and an error carries the line of the element it is about.
#include "SpHost/LibraryFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <sstream>

#include "GSRoot/CharConv.hpp"
#include "IO/Location.hpp"
#include "LibPartFiles.hpp"
#include "MemoChecks.hpp"

namespace SpHost {

namespace {

// Library-part files are small; a larger one is refused unread.
constexpr std::uintmax_t kMaxPartFileBytes = 16u << 20;

// Thrown by PartReader::Fail and caught in ReadLibPartText. It carries a byte offset rather than a
// line, so lines are counted only when there is an error to report.
struct PartFault {
  std::string what;
  ptrdiff_t offset;
};

// Turns a parsed document into a LibPart and leaves by exception at the first fault, so its
// readers return only checked values. The text is held by reference and must outlive the reader,
// as LineOf counts its newlines.
class PartReader {
 public:
  explicit PartReader(const std::string& text) : text_(text) {}

  // Being noreturn, it can end a function such as OneOf that has no value left to return.
  [[noreturn]] void Fail(const pugi::xml_node& at, const std::string& what) const {
    throw PartFault{"<" + std::string(at.name()) + ">: " + what, at.offset_debug()};
  }

  // An attribute that is present but empty passes; ReadPart and ReadParam test for that where an
  // empty value is wrong.
  std::string Need(const pugi::xml_node& n, const char* attr) const {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) Fail(n, std::string("missing attribute \"") + attr + "\"");
    return a.value();
  }

  // strtod stops at the first character it cannot use, so the word passes only if it stopped at
  // the word's very end: "12.5" is taken, while "12mm" stops after the 2 and fails. Infinities and
  // NaN, which strtod accepts as words, are refused by isfinite.
  double Number(const pugi::xml_node& n, const std::string& word, const char* what) const {
    const char* begin = word.c_str();
    char* end = nullptr;
    // strtod leaves errno alone on success, so an ERANGE left by an earlier call would refuse a
    // good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (word.empty() || end != begin + word.size() || errno == ERANGE || !std::isfinite(v))
      Fail(n, std::string(what) + " \"" + word + "\" is not a number");
    return v;
  }

  // The fallback is returned without the range check, which lets ReadParam pass 0, a count no file
  // can state, to mean that no columns were given.
  Int32 Count(const pugi::xml_node& n, const char* attr, Int32 fallback) const {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return fallback;
    const std::string word = a.value();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    // The range is tested on the long, before the cast, so narrowing to Int32 cannot change the
    // value.
    if (word.empty() || *end != '\0' || errno == ERANGE || v < 1 || v > 1000000)
      Fail(n, std::string(attr) + " \"" + word + "\" is not a count from 1 to 1000000");
    return Int32(v);
  }

  std::u16string Text(const pugi::xml_node& n, const std::string& utf8) const {
    std::u16string t = GS::ToUtf16(utf8, CC_UTF8);
    // The limit counts UTF-16 units, not input bytes: an é takes two bytes of UTF-8 but counts
    // once.
    if (t.size() > 255) Fail(n, "text longer than 255 characters");
    return t;
  }

  std::vector<double> Numbers(const pugi::xml_node& n, const std::string& words, const char* what) const {
    std::vector<double> out;
    std::istringstream in(words);
    std::string w;
    while (in >> w) out.push_back(Number(n, w, what));
    return out;
  }

  // 1-based line of a byte offset into the file.
  int LineOf(ptrdiff_t offset) const {
    if (offset < 0) return 0;
    const size_t end = std::min(size_t(offset), text_.size());
    return 1 + int(std::count(text_.begin(), text_.begin() + ptrdiff_t(end), '\n'));
  }

  Param ReadParam(const pugi::xml_node& n) const;
  LibPart ReadPart(const pugi::xml_node& root) const;

 private:
  const std::string& text_;
};

// A word of a closed list (parameter types, part types) and its number.
struct Named {
  const char* name;
  Int32 value;
};

// The match is exact, letter case included, and a word outside the list is a fault rather than a
// default.
template <size_t N>
Int32 OneOf(const PartReader& r, const pugi::xml_node& n, const std::string& word, const Named (&list)[N],
            const char* what) {
  for (const Named& k : list)
    if (word == k.name) return k.value;
  r.Fail(n, std::string("unknown ") + what + " \"" + word + "\"");
}

constexpr Named kParamTypes[] = {{"number", HostParType::RealNum}, {"integer", HostParType::Integer},
                                 {"length", HostParType::Length},  {"angle", HostParType::Angle},
                                 {"boolean", HostParType::Boolean}, {"text", HostParType::CString}};
constexpr Named kPartTypes[] = {{"object", HostLibType::Object}, {"window", HostLibType::Window},
                                {"door", HostLibType::Door},     {"lamp", HostLibType::Lamp},
                                {"label", HostLibType::Label},   {"skylight", HostLibType::Skylight}};

// The "rows" attribute decides the form: without it the parameter is a single value taken from
// "value", with it an array taken from the child elements. The 31 of the name limit are bytes of
// UTF-8, unlike the limit in Text.
Param PartReader::ReadParam(const pugi::xml_node& n) const {
  const std::string name = Need(n, "name");
  if (name.empty() || name.size() > 31) Fail(n, "parameter name \"" + name + "\" is empty or longer than 31 bytes");
  const Int32 type = OneOf(*this, n, Need(n, "type"), kParamTypes, "parameter type");
  const bool text = type == HostParType::CString;
  if (!n.attribute("rows")) {
    if (n.attribute("columns")) Fail(n, "\"columns\" without \"rows\"");
    // A missing "value" reads as an empty string, so it gives an empty text or the number 0
    // instead of a fault.
    const std::string value = n.attribute("value").value();
    if (text) return TextParam(name, Text(n, value));
    return NumberParam(name, type, value.empty() ? 0.0 : Number(n, value, "value"));
  }
  const Int32 rows = Count(n, "rows", 1);
  const Int32 columns = Count(n, "columns", 0);
  // Without columns the array has one dimension and a cell per row: 3 rows alone make 3 cells, 3
  // rows of 2 columns make 6. Both counts are at most 1000000, so the product fits a 64-bit
  // size_t.
  const size_t cells = size_t(rows) * size_t(columns > 0 ? columns : 1);
  if (cells > kMaxArrayCells) Fail(n, "array of " + std::to_string(cells) + " cells is too large");
  Param p;
  if (text) {
    std::vector<std::u16string> texts;
    for (pugi::xml_node item : n.children()) {
      // Comments and loose text between the elements are nodes too; they are passed over.
      if (item.type() != pugi::node_element) continue;
      if (std::string(item.name()) != "item") Fail(item, "a text array holds <item> elements only");
      // Tested before the item is stored, so the list never outgrows the declared size and the
      // fault names the first item too many.
      if (texts.size() == cells) Fail(item, "more than " + std::to_string(cells) + " items");
      texts.push_back(Text(item, item.child_value()));
    }
    if (texts.size() != cells)
      Fail(n, std::to_string(texts.size()) + " items where " + std::to_string(cells) + " are declared");
    p = TextArrayParam(name, rows, columns, std::move(texts));
  } else {
    const size_t width = size_t(columns > 0 ? columns : 1);
    std::vector<double> values;
    size_t rowCount = 0;
    for (pugi::xml_node row : n.children()) {
      // As in the text array, only elements count as content.
      if (row.type() != pugi::node_element) continue;
      if (std::string(row.name()) != "row") Fail(row, "a number array holds <row> elements only");
      if (++rowCount > size_t(rows)) Fail(row, "more than " + std::to_string(rows) + " rows");
      std::vector<double> cellsOfRow = Numbers(row, row.child_value(), "value");
      // Each row must be complete, since the values are joined without separators below: a short
      // row would shift every later one.
      if (cellsOfRow.size() != width)
        Fail(row, std::to_string(cellsOfRow.size()) + " values where " + std::to_string(width) + " columns are declared");
      // Cells are stored row by row: the rows "1 2" and "3 4" become 1, 2, 3, 4.
      values.insert(values.end(), cellsOfRow.begin(), cellsOfRow.end());
    }
    if (rowCount != size_t(rows))
      Fail(n, std::to_string(rowCount) + " rows where " + std::to_string(rows) + " are declared");
    p = NumberArrayParam(name, type, rows, columns, std::move(values));
  }
  // The array as a whole must also pass ParamFault, whose non-empty result is the fault's text.
  if (const std::string fault = ParamFault(p); !fault.empty()) Fail(n, fault);
  return p;
}

// Checks the root's attributes first, then the children in file order, and builds the part only
// when all have passed, so a fault leaves no half-made part behind.
LibPart PartReader::ReadPart(const pugi::xml_node& root) const {
  if (std::string(root.name()) != "libpart") Fail(root, "the document element must be <libpart>");
  const std::string guidText = Need(root, "guid");
  const GS::Guid guid = GS::Guid::Parse(guidText);
  if (guid.IsNull()) Fail(root, "guid \"" + guidText + "\" is not a GUID");
  const std::string name = Need(root, "name");
  if (name.empty()) Fail(root, "empty part name");
  const Int32 type = OneOf(*this, root, Need(root, "type"), kPartTypes, "part type");
  const double a = Number(root, Need(root, "a"), "a");
  const double b = Number(root, Need(root, "b"), "b");
  if (a < 0.0 || b < 0.0) Fail(root, "negative size A or B");
  // A part that does not state "model3d" counts as "box".
  bool model3D = true;
  if (pugi::xml_attribute m = root.attribute("model3d")) {
    const std::string word = m.value();
    if (word != "none" && word != "box") Fail(root, "model3d \"" + word + "\" is neither \"none\" nor \"box\"");
    model3D = word == "box";
  }
  std::vector<Param> params;
  API_Box planBox{};
  bool hasBox = false;
  for (pugi::xml_node n : root.children()) {
    if (n.type() != pugi::node_element) continue;
    const std::string what = n.name();
    if (what == "param") {
      Param p = ReadParam(n);
      // The new parameter is compared with those already read, so the fault points at the second
      // of two equal names.
      for (const Param& q : params)
        if (q.Name() == p.Name()) Fail(n, "parameter \"" + p.Name() + "\" given twice");
      params.push_back(std::move(p));
    } else if (what == "planbox") {
      if (hasBox) Fail(n, "a second plan box");
      // A braced list is evaluated left to right, so the first bad attribute in this order is the
      // one reported.
      planBox = {Number(n, Need(n, "xmin"), "xmin"), Number(n, Need(n, "ymin"), "ymin"),
                 Number(n, Need(n, "xmax"), "xmax"), Number(n, Need(n, "ymax"), "ymax")};
      // Equal limits pass: a box may have no width or height.
      if (planBox.xMax < planBox.xMin || planBox.yMax < planBox.yMin) Fail(n, "the box's maximum lies below its minimum");
      hasBox = true;
    } else {
      Fail(n, "unknown element");
    }
  }
  if (GS::ToUtf16(name, CC_UTF8).size() > 255) Fail(root, "part name longer than 255 characters");
  LibPart part = MakeLibPart(type, GS::ToUtf16(name, CC_UTF8), guid, a, b, std::move(params));
  // Without a planbox element the part keeps whatever plan box MakeLibPart gave it.
  if (hasBox) part.details.planBox = planBox;
  part.model3D = model3D;
  return part;
}

// Failure shows only in a non-empty error, which the caller must have cleared; an empty text alone
// is no sign of it, as an empty file reads the same way.
std::string ReadWhole(const std::string& path, std::string& error) {
  std::error_code ec;
  const std::filesystem::path p(path);
  if (!std::filesystem::is_regular_file(p, ec)) {
    error = path + ": not a regular file";
    return {};
  }
  // The size is checked before any byte is read. On failure file_size returns the largest value of
  // its type, so an unreadable size lands here as well.
  if (std::filesystem::file_size(p, ec) > kMaxPartFileBytes || ec) {
    error = path + ": larger than " + std::to_string(kMaxPartFileBytes) + " bytes or unreadable";
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) error = path + ": cannot be read";
  return text;
}

}  // namespace

// Parser errors and part faults come out in one form, source:line: message. The part is assigned
// only after ReadPart has returned, so on failure out keeps its old value.
bool ReadLibPartText(const std::string& text, const std::string& source, LibPart& out, std::string& error) {
  error.clear();
  PartReader reader(text);
  pugi::xml_document doc;
  // load_buffer parses a copy, so the text stays as it was for LineOf to count in.
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    error = source + ":" + std::to_string(reader.LineOf(parsed.offset)) + ": " + parsed.description();
    return false;
  }
  try {
    out = reader.ReadPart(doc.document_element());
  } catch (const PartFault& f) {
    error = source + ":" + std::to_string(reader.LineOf(f.offset)) + ": " + f.what;
    return false;
  }
  return true;
}

bool ReadLibPartFile(const std::string& path, LibPart& out, std::string& error) {
  error.clear();
  const std::string text = ReadWhole(path, error);
  // The text is parsed only if reading left no error; an empty file goes on to the parser, which
  // refuses it.
  return error.empty() && ReadLibPartText(text, path, out, error);
}

// Adds one file's part to the model. The result holds either one loaded name or one error, and on
// an error the model is unchanged.
LibraryLoad LoadLibraryFile(Model& m, const std::string& path) {
  LibraryLoad result;
  LibPart part;
  std::string error;
  if (!ReadLibPartFile(path, part, error)) {
    result.errors.push_back(error);
    return result;
  }
  // A GUID already in the library is refused, not replaced, so the part loaded first stays.
  if (m.FindLibPartByGuid(part.Guid()) != 0) {
    result.errors.push_back(path + ":1: <libpart>: the library already holds a part with GUID " +
                            part.Guid().ToString());
    return result;
  }
  // The name and the record are used before the part is moved into the model, as nothing may be
  // read from it afterwards.
  result.loaded.push_back(GS::FromUtf16(std::u16string(part.rec.docu_UName), CC_UTF8));
  RememberLibPartFile(part.rec, path);
  m.AddLibPart(std::move(part));
  return result;
}

// Searches subfolders too. A file that fails adds its error and the others still load.
LibraryLoad LoadLibraryFolder(Model& m, const std::string& folder) {
  LibraryLoad result;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    result.errors.push_back(folder + ": no such library folder");
    return result;
  }
  std::vector<std::string> files;
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".xml") files.push_back(it->path().string());
  // An error during the walk ends it, but the files found up to then are still loaded.
  if (ec) result.errors.push_back(folder + ": " + ec.message());
  // Directory order is unspecified. Sorting fixes the load order, and with it which of two files
  // with the same GUID is taken: the one whose path sorts first.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    LibraryLoad one = LoadLibraryFile(m, f);
    result.loaded.insert(result.loaded.end(), one.loaded.begin(), one.loaded.end());
    result.errors.insert(result.errors.end(), one.errors.begin(), one.errors.end());
  }
  return result;
}

namespace {
// The file each part came from, by GUID and name. The lock guards both containers; the locations
// themselves are read outside it by whoever was given one, so none may be destroyed or changed.
struct PartFiles {
  std::mutex lock;
  std::map<std::pair<GS::Guid, std::u16string>, std::unique_ptr<IO::Location>> files;
  std::vector<std::unique_ptr<IO::Location>> replaced;  // handed out before: kept valid
};
// Never deleted, so the pointers also outlive the destruction of static objects at exit.
PartFiles& Files() {
  static PartFiles* files = new PartFiles;  // kept to the end: locations are handed out
  return *files;
}
// The scan stops after 256 units, so a name without a terminator is not read beyond that.
std::pair<GS::Guid, std::u16string> KeyOf(const HostLibPartRecord& part) {
  std::size_t n = 0;
  while (n < 256 && part.docu_UName[n] != 0) ++n;
  return {GS::Guid(part.mainGuid), std::u16string(part.docu_UName, n)};
}
}  // namespace

void RememberLibPartFile(const HostLibPartRecord& part, const std::string& path) {
  PartFiles& f = Files();
  std::lock_guard<std::mutex> hold(f.lock);
  // operator[] makes an empty entry for a new key, so a null kept means that no file was
  // remembered yet.
  std::unique_ptr<IO::Location>& kept = f.files[KeyOf(part)];
  // A location handed out stays valid: a part loaded again from another file gets a new one.
  if (kept && kept->ToUtf8Path() == IO::Location(path).ToUtf8Path()) return;
  if (kept) f.replaced.push_back(std::move(kept));
  kept = std::make_unique<IO::Location>(path);
}

// Returns a pointer to an IO::Location that the registry goes on owning: the caller must not free
// it. Null when no file was remembered for the part.
void* LibPartFileLocation(const HostLibPartRecord& part) {
  PartFiles& f = Files();
  std::lock_guard<std::mutex> hold(f.lock);
  const auto it = f.files.find(KeyOf(part));
  return it == f.files.end() ? nullptr : it->second.get();
}

}  // namespace SpHost
