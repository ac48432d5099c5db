// The project file: the whole model in tagged, length-prefixed sections (the
// layout is in ProjectFile.hpp, the parts' codecs in ProjectCodec.cpp).
//
// A large file is packed whole with deflate (kPackFrom); read, it is unpacked a piece
// at a time as its sections are read, so that its unpacked bytes are never whole.
// Equal models give equal bytes: sections in a fixed order, records stored with
// every pointer field cleared (large ones as their used bytes, ProjectCodec.hpp),
// so save, load and save again is byte-identical.
// Reading treats the file as untrusted: only regular files up to kMaxProjectBytes are
// read, every count and length is checked against the bytes really there, memos are
// checked as for every element the model takes in (MemoChecks.hpp), and an error
// names the file and the place. A file
// that fails to read leaves the model untouched and nothing is written. Writing goes
// to a file beside the target, which then replaces it.
#include "ProjectFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "HostImpl.hpp"
#include "SpHost/ProjectBytes.hpp"
#include "ProjectCodec.hpp"

namespace SpHost {

namespace {

constexpr char kMagic[4] = {'S', 'P', 'P', 'J'};
// A packed file: "SPPZ", u64 unpacked size, the deflated bytes of a whole "SPPJ"
// file. A file from this size on is packed when that saves a tenth of it; smaller
// ones gain little and stay readable byte for byte.
constexpr char kPackedMagic[4] = {'S', 'P', 'P', 'Z'};
constexpr size_t kPackFrom = 64 * 1024;
// Deflate packs at most 1,032 bytes into one: a packed file claiming more than
// that is damaged, and its claim is refused before anything is allocated.
constexpr UInt64 kMostUnpackedPerByte = 1032;
// Format version 5 brought sections; 1 to 4 are the positional formats before them.
constexpr UInt32 kVersion = 5;
constexpr UInt32 kOldestVersion = 1;
// Sections of version 2 and later store large records as their used bytes.
constexpr UInt32 kSectionVersion = 2;
constexpr UInt32 kFirstTrimmedSection = 2;

// A model being read: sections fill it in any order; elements are put in last.
struct Loading {
  Model model;
  LoadedElements elements;
};

// A model being written, and what of it goes.
struct Saving {
  const Model& model;
  bool keepDeleted;
};

// A section's writer that needs only the model.
template <void (*Put)(Writer&, const Model&)>
void PutModel(Writer& w, const Saving& s) {
  Put(w, s.model);
}

void PutElementsSection(Writer& w, const Saving& s) { PutElements(w, s.model, s.keepDeleted); }

// One section: its tag, its name in messages, the version written and the newest
// read, its codec pair, and what a file without it gets (null: it is required).
struct SectionCodec {
  char tag[5];
  const char* name;
  UInt32 version;
  void (*put)(Writer& w, const Saving& s);
  void (*get)(Reader& r, UInt32 version, Loading& l);
  void (*defaults)(Loading& l);
};

// --- the sections' codecs -----------------------------------------------------------

void PutProject(Writer& w, const Model& m) {
  w.UStr(m.projectName);
  w.Put(m.StampCounter());
  w.Put(m.GuidCounter());
}

void GetProject(Reader& r, UInt32, Loading& l) {
  l.model.projectName = r.UStr("project name");
  const UInt64 stamp = r.Get<UInt64>("stamp counter");
  const UInt64 guid = r.Get<UInt64>("GUID counter");
  l.model.RestoreCounters(stamp, guid);
}

void GetStoriesSection(Reader& r, UInt32, Loading& l) { GetStories(r, l.model); }
void GetAttributesSection(Reader& r, UInt32, Loading& l) { GetAttributeTable(r, l.model, Legacy{}); }
void GetLibrarySection(Reader& r, UInt32, Loading& l) { GetLibrary(r, l.model, Legacy{}); }
// Section version 3 brought the dimension points, 4 the text paragraphs, 5 the
// parameter records in two parts.
constexpr UInt32 kDimPointsVersion = 3;
constexpr UInt32 kParagraphsVersion = 4;
constexpr UInt32 kElementsVersion = 5;
void GetElementsSection(Reader& r, UInt32 version, Loading& l) {
  l.elements = GetElements(r, Legacy{}, version >= kDimPointsVersion, version >= kParagraphsVersion,
                           version >= kElementsVersion);
}
void GetGroupsSection(Reader& r, UInt32, Loading& l) { GetGroups(r, l.model); }
void GetAutoTextsSection(Reader& r, UInt32, Loading& l) { GetAutoTexts(r, l.model); }
void GetClassItemsSection(Reader& r, UInt32, Loading& l) { GetClassItems(r, l.model); }
void GetPropertyDefsSection(Reader& r, UInt32, Loading& l) { GetPropertyDefs(r, l.model); }
void PutProjectData(Writer& w, const Model& m) { PutBlocks(w, m.AddOns().blocks); }
void GetProjectData(Reader& r, UInt32, Loading& l) { l.model.EditAddOns().blocks = GetBlocks(r); }

void PutDatabases(Writer& w, const Model& m) {
  w.PutList(m.databases);
  w.Put(m.currentDatabase);
  w.Put(m.windowType);
}

void GetDatabases(Reader& r, UInt32, Loading& l) {
  Model& m = l.model;
  GetDatabaseList(r, m);
  m.currentDatabase = r.Get<HostDatabaseInfo>("current database");
  TerminateTexts(m.currentDatabase);
  m.windowType = r.Get<Int32>("window type");
}

void PutView(Writer& w, const Model& m) {
  w.PutList(m.selection);
  w.Put(m.marqueeType);
  w.PutList(m.marquee);
  w.Put(m.zoom);
  w.Put(UInt8(m.suspendGroups));
}

void GetView(Reader& r, UInt32, Loading& l) {
  Model& m = l.model;
  m.selection = r.GetList<API_Guid>("selection");
  m.marqueeType = r.Get<Int32>("marquee type");
  m.marquee = r.GetList<API_Coord>("marquee");
  m.zoom = r.Get<API_Box>("zoom");
  m.suspendGroups = r.Get<UInt8>("suspend-groups flag") != 0;
}

// Profile images: per profile attribute that has one, its index, items and points.
void PutProfileImages(Writer& w, const Model& m) {
  const std::vector<Attribute>& profiles = m.Attributes(HostAttrType::Profile);
  size_t count = 0;
  for (const Attribute& a : profiles) count += a.imageItems.empty() ? 0 : 1;
  w.Count(count);
  for (const Attribute& a : profiles) {
    if (a.imageItems.empty()) continue;
    w.Put(a.rec.header.index);
    w.PutList(a.imageItems);
    w.PutList(a.imagePoints);
  }
}

void GetProfileImages(Reader& r, UInt32, Loading& l) {
  const size_t count = r.Count("profile images", 4 + 8 + 8);
  for (size_t i = 0; i < count; ++i) {
    Reader::Place at(r, "profile image", i + 1);
    const Int32 index = r.Get<Int32>("profile index");
    Attribute* profile = l.model.FindAttribute(HostAttrType::Profile, index);
    if (profile == nullptr) r.Fail("profile index", "names no profile attribute");
    std::vector<HostImageItem> items = r.GetList<HostImageItem>("image items");
    std::vector<API_Coord> points = r.GetList<API_Coord>("image points");
    for (const HostImageItem& item : items)
      if (item.firstPoint < 0 || item.nPoints < 0 || size_t(item.firstPoint) + size_t(item.nPoints) > points.size())
        r.Fail("image items", "an item's points lie outside the image's points");
    profile->imageItems = std::move(items);
    profile->imagePoints = std::move(points);
  }
}

// Files written before profile images: the profiles have none.
void NoProfileImages(Loading&) {}

void PutLinks(Writer& w, const Model& m) {
  w.PutList(m.Links().solidLinks);
  w.PutList(m.Links().elemLinks);
}

void GetLinks(Reader& r, UInt32, Loading& l) {
  l.model.EditLinks().solidLinks = r.GetList<SolidLink>("solid operations");
  l.model.EditLinks().elemLinks = r.GetList<ElemLink>("element links");
}

// The layouts' pages and numbering: each sheet names a layout or master layout of the
// databases; files written before layouts had pages hold none.
void PutLayoutSheets(Writer& w, const Model& m) { w.PutList(m.layoutSheets); }

void GetLayoutSheets(Reader& r, UInt32, Loading& l) {
  l.model.layoutSheets = r.GetList<ProjectSetup::LayoutSheet>("layout sheets");
  for (ProjectSetup::LayoutSheet& sheet : l.model.layoutSheets) {
    sheet.info.customNumber[255] = 0;
    sheet.info.customId[255] = 0;
  }
}

void NoLayoutSheets(Loading&) {}

// The navigator's view map; files written before it hold none.
void PutViewMap(Writer& w, const Model& m) { w.PutList(m.viewMap); }

void GetViewMap(Reader& r, UInt32, Loading& l) {
  l.model.viewMap = r.GetList<ProjectSetup::NavigatorEntry>("view map");
  for (ProjectSetup::NavigatorEntry& e : l.model.viewMap) {
    e.item.idText[31] = 0;
    e.item.name[127] = 0;
  }
}

void NoViewMap(Loading&) {}

void GetPreferencesSection(Reader& r, UInt32, Loading& l) { GetPreferences(r, l.model); }

// Every section this host writes and reads, in the order written, each at section
// version 2: its large records as their used bytes (version 1 held them whole, and
// is read as such). The sections of format version 5 are required; a section added later comes with its defaults, so
// that files written before it still load.
const SectionCodec kSections[] = {
    {"PROJ", "project", kSectionVersion, PutModel<PutProject>, GetProject, nullptr},
    {"STOR", "stories", kSectionVersion, PutModel<PutStories>, GetStoriesSection, nullptr},
    {"ATTR", "attributes", kSectionVersion, PutModel<PutAttributeTable>, GetAttributesSection, nullptr},
    {"LIBR", "library", kSectionVersion, PutModel<PutLibrary>, GetLibrarySection, nullptr},
    {"ELEM", "elements", kElementsVersion, PutElementsSection, GetElementsSection, nullptr},
    {"DBAS", "databases", kSectionVersion, PutModel<PutDatabases>, GetDatabases, nullptr},
    {"VIEW", "view", kSectionVersion, PutModel<PutView>, GetView, nullptr},
    {"GRUP", "groups", kSectionVersion, PutModel<PutGroups>, GetGroupsSection, nullptr},
    {"PDAT", "project data", kSectionVersion, PutModel<PutProjectData>, GetProjectData, nullptr},
    {"ATXT", "autotexts", kSectionVersion, PutModel<PutAutoTexts>, GetAutoTextsSection, nullptr},
    {"LINK", "links", kSectionVersion, PutModel<PutLinks>, GetLinks, nullptr},
    {"CLAS", "classification items", kSectionVersion, PutModel<PutClassItems>, GetClassItemsSection, nullptr},
    {"PROP", "property definitions", kSectionVersion, PutModel<PutPropertyDefs>, GetPropertyDefsSection, nullptr},
    {"PREF", "preferences", kSectionVersion, PutModel<PutPreferences>, GetPreferencesSection, nullptr},
    {"PIMG", "profile images", kSectionVersion, PutModel<PutProfileImages>, GetProfileImages, NoProfileImages},
    {"LAYS", "layout sheets", kSectionVersion, PutModel<PutLayoutSheets>, GetLayoutSheets, NoLayoutSheets},
    {"NAVI", "view map", kSectionVersion, PutModel<PutViewMap>, GetViewMap, NoViewMap},
};

// "section 'ELEM' (elements)"
std::string Where(const SectionCodec& c) { return std::string("section '") + c.tag + "' (" + c.name + ")"; }
std::string Where(const char* tag) {
  for (const SectionCodec& c : kSections)
    if (std::strcmp(c.tag, tag) == 0) return Where(c);
  return tag;
}

void PutSectionHeader(Writer& w, const char* tag, UInt32 version, size_t length) {
  w.Bytes(tag, 4);
  w.Put(version);
  w.Put(UInt64(length));
}

std::string Printable(const char* tag) {
  std::string out;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(tag[i]);
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The sections one after the other, each read from the file's stream as it comes:
// none is held whole on its way into the model.
Model ReadSections(Reader& file, std::vector<KeptSection>& kept) {
  Loading l;
  std::set<const SectionCodec*> seen;
  std::string previous;  // "after section 'LINK' (links)": where a tag that is not there was looked for
  while (file.Left() > 0) {
    KeptSection s;
    {
      std::optional<Reader::Place> after;
      if (!previous.empty()) after.emplace(file, previous);
      file.Bytes(s.tag, 4, "section tag");
    }
    Reader::Place at(file, "section '" + Printable(s.tag) + "'");
    s.version = file.Get<UInt32>("section version");
    const UInt64 length = file.Get<UInt64>("section length");
    if (length > file.Left()) file.Fail("section length", "is larger than the bytes left");
    const SectionCodec* codec = nullptr;
    for (const SectionCodec& c : kSections)
      if (std::memcmp(c.tag, s.tag, 4) == 0) codec = &c;
    previous = "after " + (codec != nullptr ? Where(*codec) : "section '" + Printable(s.tag) + "'");
    if (codec == nullptr) {
      s.payload.resize(size_t(length));
      if (length > 0) file.Bytes(&s.payload[0], size_t(length), "section payload");
      kept.push_back(std::move(s));
      continue;
    }
    if (s.version == 0 || s.version > codec->version)
      file.Fail("section version " + std::to_string(s.version), "is not one this host reads");
    if (!seen.insert(codec).second) file.Fail("section", "repeats");
    Reader r(file.Stream(), size_t(length), s.version >= kFirstTrimmedSection);
    Reader::Place in(r, Where(*codec));
    codec->get(r, s.version, l);
    if (r.Left() != 0) r.Fail("section", "has bytes after its end");
  }
  for (const SectionCodec& c : kSections) {
    if (seen.count(&c) != 0) continue;
    if (c.defaults == nullptr) file.Fail(Where(c), "is missing");
    c.defaults(l);
  }
  file.Stream().AllRead();
  FinishModel(l.model, std::move(l.elements), {Where("ELEM") + ", ", Where("DBAS") + ": ", Where("LINK") + ", "});
  return std::move(l.model);
}

// The bytes of a regular file of at most kMaxProjectBytes. Folders, FIFOs, devices
// (also through links) and larger files are refused without reading: a FIFO is
// opened without waiting for a writer, and nothing is read from it.
bool ReadRegularFile(const std::string& path, std::string& data, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    error = "cannot read " + path + ": " + std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    error = path + " is a folder, not a project file";
    ok = false;
  } else if (!S_ISREG(st.st_mode)) {
    error = path + " is not a regular file";
    ok = false;
  } else if (UInt64(st.st_size) > kMaxProjectBytes) {
    error = path + " is larger than a project file may be (1 GiB)";
    ok = false;
  }
  data.clear();
  if (ok) data.reserve(size_t(st.st_size));
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (data.size() + size_t(n) > kMaxProjectBytes) {  // grew while being read
      error = path + " is larger than a project file may be (1 GiB)";
      ok = false;
    } else {
      data.append(buffer, size_t(n));
    }
  }
  ::close(fd);
  return ok;
}

// Deflates a file handed over in pieces into a packed file: "SPPZ", the unpacked
// size, the deflated bytes. The fastest level: the records' unused bytes are gone
// already, and what is left (repeated names, numbers, zeros) packs about as well at
// higher levels. Deflate's output does not depend on how its input is cut up, so the
// pieces give the bytes one call over the whole file would.
class Packer {
 public:
  // The unpacked size, which the packed file's header carries, is written at Finish.
  Packer() {
    ok_ = deflateInit(&z_, Z_BEST_SPEED) == Z_OK;
    out_.append(kPackedMagic, 4);
    out_.append(sizeof(UInt64), '\0');
  }
  ~Packer() {
    if (ok_) deflateEnd(&z_);
  }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  void Take(const char* bytes, size_t n) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    z_.avail_in = uInt(n);  // pieces are far below 4 GiB
    Run(Z_NO_FLUSH);
  }
  // The packed file of `unpackedSize` bytes taken; empty when deflate failed.
  std::string Finish(UInt64 unpackedSize) {
    Run(Z_FINISH);
    if (!ok_) return std::string();
    std::memcpy(&out_[4], &unpackedSize, sizeof unpackedSize);
    return std::move(out_);
  }

 private:
  // Deflates what was taken (all of it and the end of the stream with Z_FINISH),
  // the output growing in steps a piece of input seldom fills.
  void Run(int flush) {
    constexpr size_t kStep = 16 * 1024;
    while (ok_) {
      const size_t used = out_.size();
      out_.resize(used + kStep);
      z_.next_out = reinterpret_cast<Bytef*>(&out_[used]);
      z_.avail_out = uInt(kStep);
      const int z = deflate(&z_, flush);
      out_.resize(used + kStep - z_.avail_out);
      if (z == Z_STREAM_END) return;
      if (z != Z_OK && z != Z_BUF_ERROR) ok_ = false;
      // Done with the input when deflate had room left over (Z_FINISH goes on to the end).
      if (flush == Z_NO_FLUSH && z_.avail_in == 0 && z_.avail_out != 0) return;
    }
  }

  z_stream z_{};
  bool ok_ = false;
  std::string out_;
};

// The piece a section flows out in: a section is written a piece at a time.
constexpr size_t kPiece = 256 * 1024;
// The piece a packed file is unpacked in. Inflating runs as fast in pieces of this
// size as in larger ones (its window is 32 KB), and the piece is held through all of
// a load's reading: a larger one would be a tenth of a small project's load peak.
constexpr size_t kUnpackPiece = 64 * 1024;

// A packed file's bytes, unpacked a piece at a time as they are read, never whole.
// The stream is as long as the file's header says; a deflated stream that gives
// fewer bytes, or is damaged, breaks as soon as a piece falls short (the reader
// names its place), and one that would give more, has a wrong check sum or bytes
// after its end fails at Finish.
class Unpacking : public ByteStream {
 public:
  // The deflated bytes of `file` from byte `at`, `size` bytes unpacked.
  Unpacking(const std::string& file, size_t at, size_t size)
      : ByteStream(nullptr, 0, size),
        packedAt_(at),
        damaged_("packed bytes are damaged at byte " + std::to_string(at)),
        piece_(std::min(kUnpackPiece, size)) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
    // A sound deflated stream of at most kMaxProjectBytes is far shorter than 4 GiB:
    // the rest of a longer one is damage, which is found without it.
    z_.avail_in = uInt(std::min<size_t>(file.size() - at, std::numeric_limits<uInt>::max()));
    if (inflateInit(&z_) != Z_OK) throw std::bad_alloc();
  }
  ~Unpacking() override {
    if (!released_) inflateEnd(&z_);
  }

  // Once every byte has been read: the deflated stream ends there, and the file with it.
  void Finish() {
    if (!EndsHere()) throw FormatError(damaged_);
  }
  // Finish, then the piece and the inflater's state go: nothing is unpacked after
  // the last byte, and the model's indexes are built without them.
  void AllRead() override {
    Finish();
    if (released_) return;
    std::vector<char>().swap(piece_);
    SetPiece(nullptr, 0);
    inflateEnd(&z_);
    released_ = true;
  }
  // After an error in the bytes read, not the stream's own: whether the packed
  // bytes are sound (the rest unpacked and dropped), so that a damaged file is
  // refused as damaged rather than for what its damage made of the bytes.
  bool Sound() {
    try {
      while (ok_ && unpacked_ < Size()) Refill();
    } catch (const Broken&) {
      return false;
    }
    return EndsHere();
  }
  // Whether the stream has failed (broken, or not ending at Finish): its error said so.
  bool Failed() const { return !ok_; }
  const std::string& Damaged() const { return damaged_; }

 protected:
  void Refill() override {
    const size_t want = std::min(piece_.size(), Size() - unpacked_);
    if (ok_ && !ended_ && want > 0) {
      z_.next_out = reinterpret_cast<Bytef*>(piece_.data());
      z_.avail_out = uInt(want);
      int z = Z_OK;
      do z = inflate(&z_, Z_NO_FLUSH);
      while (z == Z_OK && z_.avail_out == want);  // input taken without output yet
      const size_t got = want - z_.avail_out;
      ended_ = z == Z_STREAM_END;
      if ((z == Z_OK || ended_) && got > 0) {
        unpacked_ += got;
        SetPiece(piece_.data(), got);
        return;
      }
    }
    ok_ = false;
    throw Broken{"packed bytes", "are damaged", packedAt_};
  }

 private:
  // Every byte unpacked, the deflated stream ends (its check sum right) without a
  // byte more, and nothing of the file follows it.
  bool EndsHere() {
    if (ok_ && unpacked_ == Size() && !ended_) {
      char more = 0;
      z_.next_out = reinterpret_cast<Bytef*>(&more);
      z_.avail_out = 1;
      int z = Z_OK;
      do z = inflate(&z_, Z_NO_FLUSH);
      while (z == Z_OK && z_.avail_out == 1);
      ended_ = z == Z_STREAM_END && z_.avail_out == 1;
    }
    ok_ = ok_ && unpacked_ == Size() && ended_ && z_.avail_in == 0;
    return ok_;
  }

  z_stream z_{};
  size_t packedAt_;
  std::string damaged_;
  std::vector<char> piece_;
  size_t unpacked_ = 0;
  bool ok_ = true;
  bool ended_ = false;
  bool released_ = false;  // AllRead let go of the piece and the inflater
};

// The unpacking stream of a packed file, its header checked; FormatError when the
// header is damaged.
std::unique_ptr<Unpacking> Unpack(const std::string& file) {
  ByteStream bytes(file);
  Reader r(bytes, file.size());
  char magic[4];
  r.Bytes(magic, 4, "file mark");
  const UInt64 size = r.Get<UInt64>("unpacked size");
  if (size > kMaxProjectBytes || size > UInt64(r.Left()) * kMostUnpackedPerByte)
    r.Fail("unpacked size " + std::to_string(size), "is more than the packed bytes can hold");
  return std::make_unique<Unpacking>(file, r.Pos(), size_t(size));
}

bool IsPacked(const std::string& bytes) { return bytes.size() >= 4 && std::memcmp(bytes.data(), kPackedMagic, 4) == 0; }

// Every section behind its header, handed to `take` in pieces. A section's length,
// which its header carries, is counted first (its records' used bytes measured,
// nothing kept); then the section is put and flows on as it is put, so that no
// section (the elements are nearly all of a large file) is ever held whole.
void PutSections(const Saving& saving, const std::vector<KeptSection>& kept, const Writer::Sink& take) {
  auto putHeader = [&](const char* tag, UInt32 version, size_t length) {
    Writer header;
    PutSectionHeader(header, tag, version, length);
    take(header.Data().data(), header.Data().size());
  };
  Writer counter = Writer::Counting();
  Writer section = Writer::Flowing(take, kPiece);
  for (const SectionCodec& c : kSections) {
    counter.Clear();
    c.put(counter, saving);
    const size_t length = counter.Written();
    putHeader(c.tag, c.version, length);
    section.Clear();
    c.put(section, saving);
    section.Flush();
    // The header would name a length its section does not have.
    if (section.Written() != length) throw std::logic_error(Where(c) + ": its length changed while it was written");
  }
  for (const KeptSection& s : kept) {
    putHeader(s.tag, s.version, s.payload.size());
    take(s.payload.data(), s.payload.size());
  }
}

}  // namespace

// The file is written section by section behind the file's mark, kept whole while
// it is small, or once it reaches kPackFrom handed to the packer in pieces, so a
// large file is never whole unpacked. Only when packing does not pay (bytes that
// do not pack) is it written again, unpacked.
std::string WriteProjectBytes(const Model& m, const std::vector<KeptSection>& kept, bool keepDeleted, bool pack) {
  const Saving saving{m, keepDeleted};
  std::string out;
  out.append(kMagic, sizeof kMagic);
  out.append(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
  std::unique_ptr<Packer> packer;
  UInt64 total = out.size();
  auto take = [&](const char* bytes, size_t n) {
    total += n;
    if (packer != nullptr) {
      packer->Take(bytes, n);
      return;
    }
    out.append(bytes, n);
    if (!pack || out.size() < kPackFrom) return;
    packer = std::make_unique<Packer>();
    packer->Take(out.data(), out.size());
    std::string().swap(out);
  };
  PutSections(saving, kept, take);
  if (packer == nullptr) return out;
  std::string packed = packer->Finish(total);
  if (!packed.empty() && packed.size() <= total - total / 10) return packed;
  // Packing did not pay: the file once more, whole.
  packer.reset();
  std::string().swap(packed);
  std::string whole;
  whole.reserve(size_t(total));
  whole.append(kMagic, sizeof kMagic);
  whole.append(reinterpret_cast<const char*>(&kVersion), sizeof kVersion);
  PutSections(saving, kept, [&whole](const char* bytes, size_t n) { whole.append(bytes, n); });
  return whole;
}

bool ReadProjectBytes(const std::string& file, Model& model, std::vector<KeptSection>& kept, std::string& error,
                      ReadStats* stats) {
  std::unique_ptr<Unpacking> unpacking;
  try {
    ByteStream whole(file);
    if (IsPacked(file)) unpacking = Unpack(file);
    ByteStream& bytes = unpacking != nullptr ? *unpacking : whole;
    Reader r(bytes, bytes.Size());
    char magic[4];
    r.Bytes(magic, 4, "file mark");
    if (std::memcmp(magic, kMagic, 4) != 0) r.Fail("file mark", "is not a project file's");
    const UInt32 version = r.Get<UInt32>("format version");
    if (version < kOldestVersion || version > kVersion) r.Fail("format version", "is not supported");
    std::vector<KeptSection> unknown;
    Model m = version == kVersion ? ReadSections(r, unknown) : ReadOldProject(r, version);
    if (unpacking != nullptr) unpacking->Finish();
    if (stats != nullptr) stats->largestPiece = bytes.LargestPiece();
    model = std::move(m);
    kept = std::move(unknown);
    return true;
  } catch (const FormatError& e) {
    const bool damaged = unpacking != nullptr && !unpacking->Failed() && !unpacking->Sound();
    error = damaged ? unpacking->Damaged() : e.what();
    return false;
  }
}

bool ReadProjectBytes(const std::string& file, Model& model, std::vector<KeptSection>& kept, std::string& error) {
  return ReadProjectBytes(file, model, kept, error, nullptr);
}

GSErrCode Host::SaveProject(const std::string& path, bool keepDeleted, std::string* error) const {
  const auto fail = [&](const std::string& what, int code) {
    if (error != nullptr) *error = path + ": " + what + (code != 0 ? std::string(": ") + std::strerror(code) : "");
    return APIERR_GENERAL;
  };
  const std::string data = WriteProjectBytes(impl_->model, impl_->keptSections, keepDeleted);
  if (data.size() > kMaxProjectBytes)  // it could not be loaded again
    return fail("the project is larger than a project file may be (" + std::to_string(data.size()) + " bytes)", 0);
  const std::string temp = path + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) return fail("cannot be written", errno);
  const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size() && std::fflush(out) == 0;
  const int writeError = errno;
  if (std::fclose(out) != 0 || !written) {
    const int code = written ? errno : writeError;
    std::remove(temp.c_str());
    return fail("cannot be written", code);
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int code = errno;
    std::remove(temp.c_str());
    return fail("cannot be written", code);
  }
  impl_->projectPath = path;
  return NoError;
}

std::string ProjectBytes(const Host& host, bool keepDeleted) {
  const HostImpl& h = const_cast<Host&>(host).Impl();
  return WriteProjectBytes(h.model, h.keptSections, keepDeleted, false);
}

GSErrCode Host::LoadProject(const std::string& path, std::string* error) {
  std::string data, problem;
  try {
    if (!ReadRegularFile(path, data, problem)) {
      if (error != nullptr) *error = problem;
      return APIERR_GENERAL;
    }
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = path + ": not enough memory to read it";
    return APIERR_MEMFULL;
  }
  return LoadProjectBytes(*this, data, path, error);
}

GSErrCode LoadProjectBytes(Host& host, const std::string& data, const std::string& path, std::string* error) {
  HostImpl* impl = &host.Impl();
  std::string problem;
  Model m;
  std::vector<KeptSection> kept;
  try {
    if (!ReadProjectBytes(data, m, kept, problem)) {
      if (error != nullptr) *error = path + ": " + problem;
      return APIERR_BADPARS;
    }
  } catch (const std::bad_alloc&) {  // a file within the size cap, but memory ran out
    if (error != nullptr) *error = path + ": not enough memory to read it";
    return APIERR_MEMFULL;
  }
  if (impl->InCommand()) return APIERR_REFUSEDCMD;
  impl->model = std::move(m);
  impl->keptSections = std::move(kept);
  impl->history.Clear();
  impl->projectPath = path;
  return NoError;
}

}  // namespace SpHost
