// The uninstall manifest's file as both sides know it: installer writes it
// into the install folder, uninstall reads it from there (and writes it
// anew with what it could not remove). The header is the file's first line
// exactly, line end included; every other line is a key, one blank, the
// value and a line feed.
#pragma once

#include "common/platform/filewriter.h"
#include "common/text.h"

#include <cstddef>
#include <memory>
#include <string>

constexpr char kManifestFileName[] = "uninstall.info";
// Beside the manifest, in the same format: what an installation attempt
// made, written before it made it. An attempt that is stopped, or that
// finished but could not delete it, leaves it there; the next installation
// and the uninstaller take it over.
constexpr char kJournalFileName[] = "uninstall.journal";
constexpr char kManifestHeader[] = "VERSION-1\n";
constexpr std::size_t kManifestHeaderLength = sizeof kManifestHeader - 1;

// The line keys. Location codes name the base folder that a line's path is
// relative to; "AP" paths are absolute; "RK" names a registry key.
namespace ManifestKey {
constexpr char kGuid[] = "GUID";        // productGUID
constexpr char kProduct[] = "PRODUCT";  // productName: names the three data bases
constexpr char kName[] = "NAME";        // productDisplayName
constexpr char kInstallFolder[] = "PF";
constexpr char kCommonData[] = "PD";   // common application data/<product>
constexpr char kLocalData[] = "UL";    // local application data/<product>
constexpr char kDocuments[] = "UD";    // documents/<product>
constexpr char kUnnamedBase[] = "NA";  // a base that is none of the four
constexpr char kAbsolute[] = "AP";
constexpr char kRegistryKey[] = "RK";  // "HKLM " or "HKCU " and the key path
}  // namespace ManifestKey

// The parent of the product's registration key, "\" and the product's GUID
// name the key that installer registers and records on its "RK" line, and
// the only key that uninstall deletes.
constexpr char kUninstallKeyParent[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The longest line installer writes, key and line end included.
constexpr std::size_t kMaxManifestLineBytes = ShortText::kMaxLength;  // 260

// "<key> <value>\n" into line. False, with line empty, when it does not
// fit: a cut line would name another file, or run into the next line.
bool formManifestLine(ShortText& line, const char* key, const char* value);

// Writes a manifest file so that a reader finds the earlier file or the
// complete new one, never a part of either: the lines go to "<path>.new"
// beside it, every write checked, and only a file written whole replaces
// path. A writer destroyed without a successful commit removes its
// "<path>.new" and leaves path as it was.
class ManifestFileWriter {
 public:
  // Creates "<path>.new" and writes the header. Raises FileWriter::open_error
  // when it cannot be created (or the name does not fit).
  explicit ManifestFileWriter(const char* path);
  ~ManifestFileWriter();
  ManifestFileWriter(const ManifestFileWriter&) = delete;
  ManifestFileWriter& operator=(const ManifestFileWriter&) = delete;

  // Appends "<key> <value>\n" (the value may be empty).
  void line(const char* key, const char* value);
  // Appends a line as it stands, without its line end ("PF bin/tool.exe").
  void rawLine(const char* text);
  // Appends a whole line as formManifestLine forms it, line end included.
  void formedLine(const ShortText& line) { put(line.c_str(), line.length()); }
  // Whether every write so far wrote all its bytes.
  bool good() const { return good_; }
  // Closes the file and, when every write succeeded, moves it onto path.
  // False when a write failed or the replacement did: path then holds what
  // it held before and "<path>.new" is gone.
  bool commit();

 private:
  void put(const char* bytes, std::size_t count);
  void flush();

  // Lines are gathered and written in large pieces: one system call per
  // line would slow a payload of thousands of files.
  std::string pending_;

  Utf8Text path_;
  Utf8Text aside_;
  std::unique_ptr<FileWriter> writer_;
  bool good_ = true;
  bool committed_ = false;
};
