// Win32 only: frontend.exe's resources as built (kernel32 resource calls):
// dialog 101 control by control, icon group 88 and the manifest.
#include "common/platform/win32/scoped_handle.h"
#include "common/platform/win32/windows_api.h"
#include "frontend/resource_ids.h"
#include "frontend/win32/program_folder.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Reads the extended dialog template: words, double words, sz_Or_Ord fields.
class TemplateReader {
 public:
  // The reader holds no length, so the caller must read the fields in template order and take the
  // item count from the header. The start pointer is kept because alignment is counted from the
  // beginning of the template.
  explicit TemplateReader(const unsigned char* data) : p_(data), start_(data) {}
  WORD word() {
    WORD w;
    // The bytes are copied out because a field may sit at an address unsuited to direct access.
    std::memcpy(&w, p_, 2);
    p_ += 2;
    return w;
  }
  DWORD dword() {
    DWORD d;
    std::memcpy(&d, p_, 4);
    p_ += 4;
    return d;
  }
  short signedWord() { return static_cast<short>(word()); }
  unsigned char byte() { return *p_++; }
  std::wstring text() {
    std::wstring out;
    // The terminating zero is consumed as well, so the reader stands on the next field. An empty
    // text still uses up two bytes.
    for (WORD w = word(); w != 0; w = word()) out += static_cast<wchar_t>(w);
    return out;
  }
  // A name or an ordinal, the ordinal written as "#<n>".
  std::wstring nameOrOrdinal() {
    WORD first;
    // Peeks without moving, because a first word other than 0xFFFF is already the first character
    // and text() must read it again. The words FFFF 0080 give "#128"; a lone zero word gives an
    // empty string.
    std::memcpy(&first, p_, 2);
    if (first == 0xFFFF) {
      word();
      return L"#" + std::to_wstring(word());
    }
    return text();
  }
  // Advances to the next multiple of four from the template's start, for example from offset 30 to
  // 32. An offset already on a boundary stays put.
  void alignToDword() {
    while ((p_ - start_) % 4 != 0) ++p_;
  }
  void skip(std::size_t n) { p_ += n; }

 private:
  const unsigned char* p_;
  const unsigned char* start_;
};

// The std::string copies the characters before the temporary returned by toUtf8 is destroyed.
std::string utf8(const std::wstring& text) { return toUtf8(text.c_str()).c_str(); }

struct Control {
  DWORD style;
  short x, y, cx, cy;
  DWORD id;
  std::wstring windowClass, title;
};

// Keeps the module loaded for the whole test, since the pointers from resource() point into its
// mapping and are valid only while it is loaded.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const WideText path = programFolderFile(L"frontend.exe");
    // Loading as a data file gives access to the resources without running the program's code.
    module_.reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(module_) << "frontend.exe beside the test";
  }
  // Takes the type before the name, while FindResourceW wants them the other way round. A resource
  // that is not found gives null and leaves *size as it was.
  const unsigned char* resource(const wchar_t* type, const wchar_t* name, DWORD* size = nullptr) {
    HRSRC found = FindResourceW(module_.get(), name, type);
    if (found == nullptr) return nullptr;
    if (size) *size = SizeofResource(module_.get(), found);
    return static_cast<const unsigned char*>(LockResource(LoadResource(module_.get(), found)));
  }
  ScopedLibrary module_;
};

TEST_F(ResourcesTest, Dialog101IsTheSetupDialog) {
  const unsigned char* data = resource(RT_DIALOG, MAKEINTRESOURCEW(IDD_INSTALL_DIALOG));
  ASSERT_NE(data, nullptr);
  TemplateReader r(data);
  EXPECT_EQ(r.word(), 1);       // version
  EXPECT_EQ(r.word(), 0xFFFF);  // extended template
  r.dword();                    // help id
  r.dword();                    // extended style
  const DWORD style = r.dword();
  const WORD count = r.word();
  // Each declarator is evaluated in full before the next, so the four reads follow the order of
  // the fields. The position has to be read even though it is not checked.
  const short x = r.signedWord(), y = r.signedWord(), cx = r.signedWord(), cy = r.signedWord();
  (void)x;
  (void)y;
  EXPECT_EQ(cx, 260);
  EXPECT_EQ(cy, 109);
  const DWORD wanted = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  // Compares all the wanted bits at once, so further style bits are allowed but none of these may
  // be absent.
  EXPECT_EQ(style & wanted, wanted);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
  EXPECT_EQ(r.nameOrOrdinal(), L"");  // no menu
  EXPECT_EQ(r.nameOrOrdinal(), L"");  // standard dialog class
  EXPECT_EQ(r.text(), L"Install");
  // The size, weight, italic, character set and face name exist only with this style. Without it
  // the reads below would consume item data, so the test stops here.
  ASSERT_TRUE(style & DS_SETFONT);
  EXPECT_EQ(r.word(), 8);  // points
  r.word();                // weight
  r.byte();                // italic
  r.byte();                // character set
  EXPECT_EQ(r.text(), L"MS Shell Dlg");

  std::vector<Control> controls;
  for (WORD i = 0; i < count; ++i) {
    // Every item begins on a four-byte boundary, and the variable-length texts before it can end
    // off one.
    r.alignToDword();
    Control c{};
    r.dword();  // help id
    r.dword();  // extended style
    c.style = r.dword();
    c.x = r.signedWord();
    c.y = r.signedWord();
    c.cx = r.signedWord();
    c.cy = r.signedWord();
    c.id = r.dword();
    c.windowClass = r.nameOrOrdinal();
    c.title = r.nameOrOrdinal();
    // A word gives the number of extra data bytes behind the item. Passing over them keeps the
    // next item's fields in step.
    r.skip(r.word());
    controls.push_back(c);
  }

  struct Expected {
    int id;
    const wchar_t* windowClass;
    DWORD kind;  // the low style bits that give the kind
    const wchar_t* title;
    short x, y, cx, cy;
    bool visible;
  };
  // In a template, ordinal 128 (0x80) stands for the system's button class and 130 (0x82) for
  // static.
  const wchar_t* button = L"#128";
  const wchar_t* label = L"#130";
  // Rows are matched by position, so their order must be that of the items in the template. Rows
  // marked not visible may overlap others: Launch Application and Close lie across the area of the
  // Install button.
  const Expected table[] = {
      {IDC_LOCATION_GROUP, button, BS_GROUPBOX, L"Install Location", 7, 7, 246, 28, true},
      {IDC_LOCATION_TEXT, label, SS_LEFT, L"", 14, 19, 175, 8, true},
      {IDC_CHANGE_BUTTON, button, BS_PUSHBUTTON, L"Change...", 196, 16, 49, 14, true},
      {IDC_DESKTOP_ICON_BOX, button, BS_AUTOCHECKBOX, L"Install icon on Desktop", 14, 40, 88, 10,
       true},
      {IDC_32BIT_BOX, button, BS_AUTOCHECKBOX, L"Install 32-bit version", 120, 40, 95, 10, false},
      {IDC_INSTALL_BUTTON, button, BS_PUSHBUTTON, L"Install", 90, 70, 80, 22, true},
      {IDC_STATUS_LINE, label, SS_CENTER, L"", 64, 29, 131, 11, false},
      {IDC_PROGRESS_BAR, PROGRESS_CLASSW, 0, L"", 49, 44, 161, 13, false},
      {IDC_LAUNCH_BUTTON, button, BS_PUSHBUTTON, L"Launch Application", 56, 73, 74, 19, false},
      {IDC_CLOSE_BUTTON, button, BS_PUSHBUTTON, L"Close", 130, 73, 74, 19, false},
  };
  // Stops on a mismatch, because the loop below indexes the table with the number of controls
  // read.
  ASSERT_EQ(controls.size(), sizeof table / sizeof table[0]);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    const Expected& e = table[i];
    // Adds the control's id to each failure message, since all rows share the same checks.
    SCOPED_TRACE(e.id);
    EXPECT_EQ(c.id, static_cast<DWORD>(e.id));
    // Class names are case-insensitive (the resource compiler upper-cases them).
    EXPECT_EQ(_wcsicmp(c.windowClass.c_str(), e.windowClass), 0) << utf8(c.windowClass);
    // The window styles lie in higher bits, so the mask leaves only the class's own kind: an
    // automatic checkbox yields 3 whether or not it is visible.
    EXPECT_EQ(c.style & 0x0F, e.kind);
    EXPECT_EQ(c.title, e.title);
    EXPECT_EQ(c.x, e.x);
    EXPECT_EQ(c.y, e.y);
    EXPECT_EQ(c.cx, e.cx);
    EXPECT_EQ(c.cy, e.cy);
    EXPECT_EQ((c.style & WS_VISIBLE) != 0, e.visible);
    if (e.id == IDC_PROGRESS_BAR) {
      EXPECT_TRUE(c.style & WS_BORDER);
    }
    // Comparing the pointers is enough, because each button row stores this very variable's value.
    if (e.windowClass == button) {
      EXPECT_NE(c.style & 0x0F, static_cast<DWORD>(BS_DEFPUSHBUTTON)) << "no default button";
    }
  }
}

TEST_F(ResourcesTest, IconGroup88AndTheManifest) {
  EXPECT_NE(resource(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_PROGRAM_ICON)), nullptr);
  DWORD size = 0;
  // Type 24 is the manifest resource type, and 1 is the name under which a program's own manifest
  // is stored.
  const unsigned char* manifest = resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), &size);
  ASSERT_NE(manifest, nullptr);
  // The size is needed because resource bytes carry no terminating zero.
  const std::string text(reinterpret_cast<const char*>(manifest), size);
  EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(text.find("dpiAware"), std::string::npos);
}

}  // namespace
