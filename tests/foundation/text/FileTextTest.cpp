/*
 * Checks text decoding, whole-file reads and copies, path cutting and the clipboard, using small
 * byte strings and real temporary files. Input recognised as UTF-8 or UTF-16 is expected back as
 * single-byte text with \n line ends. The buffers returned by the decode and read functions belong
 * to the caller, who releases them with std::free. The file tests write their own sources first,
 * build the later steps on them and remove them at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SpSystem/Clipboard.hpp"
#include "SpText/FileText.hpp"

namespace {
// The process id keeps test runs that share one temporary folder from overwriting each other's
// files.
std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + "sp_text_" + std::to_string(getpid()) + "_" + name;
}
// A failed ASSERT leaves only this helper, not the calling test, which then runs on without the
// file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}
// Copies the result into a string so that the buffer can be freed here. A null result becomes
// "<null>", which differs from an empty text, and freeing null does nothing.
std::string Decode(const std::string& bytes, bool sniff) {
  char* text = DecodeTextBuffer(bytes.data(), bytes.size(), sniff);
  std::string s = text != nullptr ? text : "<null>";
  std::free(text);
  return s;
}
}  // namespace

// A byte order mark is obeyed even with sniffing off, while an encoding declaration counts only
// with sniffing on and near the start; after 100 blanks it is ignored. Both \r\n and a lone \r
// become \n. The UTF-16 cases pass an explicit length, because a string built from the bare
// literal would end at its first zero byte.
TEST(DecodeTextBuffer, ByteOrderMarksSniffAndLineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    bool sniff;
    std::string text;
  } cases[] = {
      {"plain keeps bytes", std::string("a\xE4\r\nb\rc\n"), false, "a\xE4\nb\nc\n"},
      {"utf-8 mark", std::string("\xEF\xBB\xBF\xC3\xA4x"), false, "\xE4x"},
      {"utf-16le mark", std::string("\xFF\xFE\xE4\x00y\x00\r\x00\n\x00", 10), false, "\xE4y\n"},
      {"utf-16be mark", std::string("\xFE\xFF\x00\xE4\x00y\x00\r\x00\n", 10), false, "\xE4y\n"},
      {"utf-16 stops at zero", std::string("\xFF\xFEz\x00\x00\x00q\x00", 8), false, "z"},
      {"sniffed utf-8", "<?xml encoding=\"UTF-8\"?>\xC3\xA4", true, "<?xml encoding=\"UTF-8\"?>\xE4"},
      {"sniff off", "<?xml encoding=\"utf-8\"?>\xC3\xA4", false, "<?xml encoding=\"utf-8\"?>\xC3\xA4"},
      {"declaration too far", std::string(100, ' ') + "encoding=\"utf8\"\xC3\xA4", true,
       std::string(100, ' ') + "encoding=\"utf8\"\xC3\xA4"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, c.sniff), c.text) << c.name;
}

TEST(FileText, ReadCopyAndFailures) {
  std::string src = TempPath("src.txt");
  std::string dst = TempPath("dst.txt");
  // The text is 40005 bytes long with a single \r\n near its end, so both its size and the
  // line-end conversion can be checked by length.
  std::string big(40000, 'q');
  big += "\r\nend";
  WriteBytes(src, big);
  std::size_t len = 0;
  char* bytes = ReadFileBytes(true, src.c_str(), &len);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(len, big.size());
  // A zero byte follows the data and is not counted in len.
  EXPECT_EQ(bytes[len], '\0');
  std::free(bytes);
  char* text = ReadTextFile(false, src.c_str(), true);
  ASSERT_NE(text, nullptr);
  // The \r\n shrinks to \n, so 40005 bytes become 40004 characters.
  EXPECT_EQ(std::strlen(text), big.size() - 1);
  std::free(text);

  EXPECT_EQ(CopyFileData(src.c_str(), dst.c_str(), true), kCopyOk);
  bytes = ReadFileBytes(true, dst.c_str(), &len);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, len), big);
  std::free(bytes);

  // The result codes tell the two sides apart: a missing source gives kCopySourceFailed, a target
  // that cannot be created gives kCopyTargetFailed.
  EXPECT_EQ(ReadFileBytes(true, TempPath("missing").c_str(), &len), nullptr);
  EXPECT_EQ(CopyFileData(TempPath("missing").c_str(), dst.c_str(), true), kCopySourceFailed);
  EXPECT_EQ(CopyFileData(src.c_str(), "/nonexistent-folder/x", true), kCopyTargetFailed);
  // A device is never written to or replaced.
  EXPECT_EQ(CopyFileData(src.c_str(), "/dev/null", true), kCopyTargetFailed);
  RemoveFileUtf8(src.c_str());
  RemoveFileUtf8(dst.c_str());
}

// The folder keeps its last slash. The size limits the result, not the incoming text: "/abcdefg/h"
// takes 11 bytes with its terminator, yet a limit of 10 is enough for its folder.
TEST(FileText, PathToFolderNeverCuts) {
  char path[64] = "/data/folder/file.xml";
  EXPECT_TRUE(PathToFolder(path, sizeof path));
  EXPECT_STREQ(path, "/data/folder/");
  char small[8] = "/ab/c";
  EXPECT_TRUE(PathToFolder(small, sizeof small));
  EXPECT_STREQ(small, "/ab/");
  char tight[16] = "/abcdefg/h";  // folder "/abcdefg/" plus terminator is exactly 10
  EXPECT_TRUE(PathToFolder(tight, 10));
  // The folder "/abcdefghij/" needs 12 characters and a terminator, 13 in all, so a limit of 11
  // fails and leaves the path as it was.
  char longer[16] = "/abcdefghij/x";
  EXPECT_FALSE(PathToFolder(longer, 11));  // would have to cut
  EXPECT_STREQ(longer, "/abcdefghij/x");
}

// The flag selects how the bytes are read and which format is stored. Both inputs describe the
// same character, so the record holds the same UTF-8 text either way and only its format differs.
TEST(Clipboard, BothFormatsAndFailure) {
  ASSERT_TRUE(CopyTextToClipboard("\xC3\xA4", true));
  auto rec = SpSystem::GetClipboard();
  ASSERT_TRUE(rec.has_value());
  EXPECT_EQ(rec->format, SpSystem::kClipboardUnicodeText);
  EXPECT_EQ(rec->text, "\xC3\xA4");
  ASSERT_TRUE(CopyTextToClipboard("\xE4", false));  // the default code, kept as that character
  rec = SpSystem::GetClipboard();
  EXPECT_EQ(rec->format, SpSystem::kClipboardPlainText);
  EXPECT_EQ(rec->text, "\xC3\xA4");
  // Makes the next write fail, which must reach the caller as false.
  SpSystem::FailNextClipboardWrite();
  EXPECT_FALSE(CopyTextToClipboard("x", true));
}

// A failed copy used to truncate the target first and then remove it; copying a file
// onto itself emptied it.
TEST(FileText, CopyFileDataKeepsTheTargetWhenTheCopyFailsAndRefusesItself) {
  const std::string src = TempPath("copy_self"), dst = TempPath("copy_keep");
  WriteBytes(src, "source");
  WriteBytes(dst, "old target");
  // An unreadable file gives "<missing>", so it cannot be mistaken for one that was emptied.
  auto contents = [](const std::string& path) {
    std::size_t len = 0;
    char* bytes = ReadFileBytes(true, path.c_str(), &len);
    std::string text = bytes != nullptr ? std::string(bytes, len) : "<missing>";
    std::free(bytes);
    return text;
  };

  EXPECT_EQ(CopyFileData(src.c_str(), src.c_str(), true), kCopyTargetFailed);
  EXPECT_EQ(contents(src), "source");
  // A folder read as a file fails on the first read.
  EXPECT_EQ(CopyFileData(::testing::TempDir().c_str(), dst.c_str(), true), kCopySourceFailed);
  // The source failed before the target was replaced, so the old content is still whole.
  EXPECT_EQ(contents(dst), "old target");

  // A copy through a link replaces the linked file and keeps the link; no temporary
  // file is left beside the target.
  const std::string link = TempPath("copy_link");
  // symlink fails if the path already exists, so a link left by an earlier run has to go first.
  RemoveFileUtf8(link.c_str());
  ASSERT_EQ(symlink(dst.c_str(), link.c_str()), 0);
  // A new file commonly gets 0644, so finding 0640 after the copy shows that the mode was carried
  // over from the replaced file.
  chmod(dst.c_str(), 0640);
  EXPECT_EQ(CopyFileData(src.c_str(), link.c_str(), true), kCopyOk);
  EXPECT_EQ(contents(dst), "source");
  struct stat st {};
  // lstat examines the link itself, while the stat below follows it to the file.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(dst.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
  EXPECT_NE(access((dst + ".copy-" + std::to_string(getpid()) + "-0").c_str(), F_OK), 0);
  for (const std::string& p : {src, dst, link}) RemoveFileUtf8(p.c_str());
}
