// Win32 only: the setup dialog as laid out at the display's scale (user32,
// gdi32). This program carries frontend.exe's own resources (dialog 101,
// icon group 88 and the manifest, from frontend.rc) and runs the dialog with
// frontend.exe's dialog procedure and logic; only the installation thread is
// left out. It walks the dialog through its pages (Choosing, with and
// without "Install 32-bit version"; Installing at 0 % and 100 %; Finished)
// and checks on each, at the scale the process runs at:
//   - every shown control keeps its place: its rectangle, relative to the
//     dialog's client area, is the one the layout gives in dialog units
//     (260 by 109), within a pixel's rounding;
//   - every shown control's text fits it, measured with the control's own
//     font and the room its kind leaves for the text (button edges and
//     focus frame, the shield, the check box glyph, a group box's indent);
//   - the window's small and large icons are images of exactly the size
//     asked for, taken from the icon unscaled.
// dialog_scale_test.sh runs it at 96, 120, 144 and 192 DPI; ZET_EXPECT_DPI
// names the scale that a run must see. It prints what each text needs and
// what it has.
#include "common/install_settings.h"
#include "common/setup_status.h"
#include "common/platform/win32/windows_api.h"
#include "frontend/install_dialog.h"
#include "frontend/resource_ids.h"
#include "frontend/win32/install_dialog_proc.h"
#include "frontend/win32/win32_dialog_services.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The dialog's layout in dialog units (left, top, width, height), the
// same at every scale.
struct Placement {
  int id;
  int x, y, cx, cy;
};
constexpr int kDialogWidth = 260, kDialogHeight = 109;
constexpr Placement kLayout[] = {
    {IDC_LOCATION_GROUP, 7, 7, 246, 28},  {IDC_LOCATION_TEXT, 14, 19, 175, 8},
    {IDC_CHANGE_BUTTON, 196, 16, 49, 14}, {IDC_DESKTOP_ICON_BOX, 14, 40, 88, 10},
    {IDC_32BIT_BOX, 120, 40, 95, 10},     {IDC_INSTALL_BUTTON, 90, 70, 80, 22},
    {IDC_STATUS_LINE, 64, 29, 131, 11},   {IDC_PROGRESS_BAR, 49, 44, 161, 13},
    {IDC_LAUNCH_BUTTON, 56, 73, 74, 19},  {IDC_CLOSE_BUTTON, 130, 73, 74, 19},
};

// The installation thread is not started; the test sets the job's progress
// and status itself, as that thread would.
class NoInstallServices : public Win32DialogServices {
 public:
  void startInstallThread(const std::shared_ptr<InstallJob>&) override {}
};

int screenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

int scaled(int pixelsAt96, int dpi) { return MulDiv(pixelsAt96, dpi, 96); }

std::wstring textOf(HWND control) {
  wchar_t text[512] = {};
  GetWindowTextW(control, text, 512);
  return text;
}

std::string utf8(const std::wstring& text) { return toUtf8(text.c_str()).c_str(); }

// A device context of the control with its own font selected.
class ControlFont {
 public:
  explicit ControlFont(HWND control) : control_(control), dc_(GetDC(control)) {
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    old_ = SelectObject(dc_, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  }
  ~ControlFont() {
    SelectObject(dc_, old_);
    ReleaseDC(control_, dc_);
  }
  ControlFont(const ControlFont&) = delete;
  ControlFont& operator=(const ControlFont&) = delete;

  SIZE extent(const std::wstring& text) const {
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }
  // The text laid out as DrawText lays it out within the width.
  RECT wrapped(const std::wstring& text, int width, UINT alignment) const {
    RECT r{0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | alignment);
    return r;
  }
  TEXTMETRICW metrics() const {
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_, &tm);
    return tm;
  }
  int digitWidth() const {
    INT width = 0;
    GetCharWidth32W(dc_, L'0', L'0', &width);
    return width;
  }

 private:
  HWND control_;
  HDC dc_;
  HGDIOBJ old_;
};

// What a control's text needs and what the control has for it, in pixels.
struct Fit {
  int neededWidth, neededHeight, roomWidth, roomHeight;
};

// The room each kind of control leaves for its text:
//   push button: the client area less the 2-pixel edge and the focus
//     frame on each side (3 pixels at 96 DPI, scaled); the Install button
//     also shows the elevation shield, a small icon, and a gap before the
//     text when the user cannot write the folder;
//   check box (and radio button): the glyph (13 pixels at 96 DPI, scaled,
//     or the system's check mark size when larger), a gap of half a digit's
//     width (at least 3 pixels at 96 DPI, scaled) and a one-pixel focus
//     frame on each side of the text;
//   group box: its caption starts one average character in, and the frame
//     needs as much again after it;
//   static text: word-wrapped as the control draws it, every line whole.
Fit measure(HWND control, int id, int dpi) {
  const std::wstring text = textOf(control);
  RECT client{};
  GetClientRect(control, &client);
  const int width = client.right, height = client.bottom;
  ControlFont font(control);
  const SIZE extent = font.extent(text);
  wchar_t className[32] = {};
  GetClassNameW(control, className, 32);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (_wcsicmp(className, WC_BUTTONW) == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: {
        const int padding = scaled(3, dpi);
        int needed = extent.cx;
        if (id == IDC_INSTALL_BUTTON) needed += GetSystemMetrics(SM_CXSMICON) + scaled(4, dpi);
        const int neededHeight = id == IDC_INSTALL_BUTTON
                                     ? std::max<int>(extent.cy, GetSystemMetrics(SM_CYSMICON))
                                     : extent.cy;
        return {needed, neededHeight, width - 2 * padding, height - 2 * padding};
      }
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: {
        const int glyph = std::max(scaled(13, dpi), GetSystemMetrics(SM_CXMENUCHECK));
        const int gap = std::max(scaled(3, dpi), font.digitWidth() / 2);
        return {glyph + gap + extent.cx + 2, std::max<int>(glyph, extent.cy + 2), width, height};
      }
      case BS_GROUPBOX: {
        const int indent = font.metrics().tmAveCharWidth;
        return {extent.cx + 2 * indent, extent.cy, width, height};
      }
    }
  }
  if (_wcsicmp(className, WC_STATICW) == 0) {
    const UINT alignment = (style & SS_TYPEMASK) == SS_CENTER ? DT_CENTER : DT_LEFT;
    const RECT laidOut = font.wrapped(text, width, alignment);
    // A word wider than the control sticks out to the right.
    return {std::max<int>(laidOut.right - laidOut.left, 0), laidOut.bottom, width, height};
  }
  return {0, 0, width, height};  // the progress bar shows no text
}

// Push buttons and check boxes; not the group box, whose ideal size is
// that of its frame's contents.
bool isButtonWithText(HWND control) {
  wchar_t className[32] = {};
  GetClassNameW(control, className, 32);
  const LONG kind = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return _wcsicmp(className, WC_BUTTONW) == 0 && kind != BS_GROUPBOX;
}

bool shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

// Lets the dialog handle what is waiting (timer ticks, painting) for a while.
void pump(HWND dialog, DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageW(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    Sleep(5);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// The bits of an icon drawn at its own size over a grey background.
std::vector<DWORD> pixelsOf(HICON icon, int size) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int i = 0; i < size * size; ++i) static_cast<DWORD*>(bits)[i] = 0x808080;
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  std::vector<DWORD> out(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + size * size);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return out;
}

int iconWidth(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

// This program's icon group 88: its directory as LoadImage reads it, and
// each image's size (0 in the directory meaning 256) and resource id.
struct IconImage {
  int width, height, id;
};
struct ProgramIcon {
  const BYTE* directory = nullptr;
  std::vector<IconImage> images;
};

ProgramIcon programIcon() {
  ProgramIcon icon;
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(IDI_PROGRAM_ICON), RT_GROUP_ICON);
  if (group == nullptr) return icon;
  icon.directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
  WORD count = 0;
  std::memcpy(&count, icon.directory + 4, 2);
  for (WORD i = 0; i < count; ++i) {
    // 14 bytes each: width, height, colours, reserved, planes, bit count,
    // byte count (4 bytes), id (2 bytes).
    const BYTE* entry = icon.directory + 6 + i * 14;
    WORD id = 0;
    std::memcpy(&id, entry + 12, 2);
    icon.images.push_back({entry[0] == 0 ? 256 : entry[0], entry[1] == 0 ? 256 : entry[1], id});
  }
  return icon;
}

class DialogScaleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempDir;
    writeFile(
        *folder_ / "install.properties",
        "companyName = ZetSoft\ncompanyDisplayName = Zet Software\nproductName = ZetDemo\n"
        "productDisplayName = Zet Demo\nproductGUID = {6F1C2A9E-3B7D-4E21-9A55-2C8E0D4B7F13}\n"
        "displayVersion = 1.0.0\nversionMajor = 1\nversionMinor = 0\nmainExe = demo.exe\n"
        "uninstallExe = uninstall.exe\n");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    dpi_ = screenDpi();
    // Without the manifest's DPI awareness Windows would stretch a 96-DPI
    // bitmap of the dialog, and this test would measure that.
    ASSERT_TRUE(IsProcessDPIAware());
    if (const char* expected = std::getenv("ZET_EXPECT_DPI")) {
      ASSERT_EQ(dpi_, std::atoi(expected));
    }
    settings_ = std::make_unique<InstallSettings>((*folder_ / "install.properties").c_str());
    context_ = std::make_unique<InstallDialogContext>(*settings_, services_);
    dialog_ =
        CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_INSTALL_DIALOG), nullptr,
                           &installDialogProc, reinterpret_cast<LPARAM>(context_.get()));
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
    pump(dialog_, 100);
  }
  void TearDown() override {
    if (dialog_ != nullptr) DestroyWindow(dialog_);
  }

  // Checks every shown control of the page; returns how many there were.
  int checkPage(const char* page) {
    RECT client{};
    GetClientRect(dialog_, &client);
    const double unitX = client.right / static_cast<double>(kDialogWidth);
    const double unitY = client.bottom / static_cast<double>(kDialogHeight);
    int count = 0;
    for (const Placement& p : kLayout) {
      HWND control = GetDlgItem(dialog_, p.id);
      if (!IsWindowVisible(control)) continue;
      ++count;
      SCOPED_TRACE(std::string(page) + ", control " + std::to_string(p.id) + " \"" +
                   utf8(textOf(control)) + "\" at " + std::to_string(dpi_) + " DPI");
      RECT r{};
      GetWindowRect(control, &r);
      MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
      // Each edge is rounded on its own, and so is the client area: a
      // pixel and a half either way.
      const double tolerance = 1.5;
      EXPECT_NEAR(r.left, p.x * unitX, tolerance);
      EXPECT_NEAR(r.top, p.y * unitY, tolerance);
      EXPECT_NEAR(r.right, (p.x + p.cx) * unitX, tolerance);
      EXPECT_NEAR(r.bottom, (p.y + p.cy) * unitY, tolerance);
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right &&
                  r.bottom <= client.bottom);

      const Fit fit = measure(control, p.id, dpi_);
      std::printf("%3d DPI %-10s %4d %-26s text %3d x %2d in %3d x %2d\n", dpi_, page, p.id,
                  ("\"" + utf8(textOf(control)) + "\"").c_str(), fit.neededWidth, fit.neededHeight,
                  fit.roomWidth, fit.roomHeight);
      EXPECT_LE(fit.neededWidth, fit.roomWidth) << "text cut at the right";
      EXPECT_LE(fit.neededHeight, fit.roomHeight) << "text cut at the bottom";
      // A button's own view of what it needs, where it gives one.
      SIZE ideal{};
      if (isButtonWithText(control) &&
          SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) {
        RECT own{};
        GetClientRect(control, &own);
        EXPECT_LE(ideal.cx, own.right) << "the button's ideal width";
        EXPECT_LE(ideal.cy, own.bottom) << "the button's ideal height";
      }
    }
    return count;
  }

  // The icon the window shows as `which`, against the icon group's image of
  // exactly that size.
  void checkIcon(WPARAM which, int size) {
    SCOPED_TRACE(std::string(which == ICON_SMALL ? "small" : "large") + " icon at " +
                 std::to_string(dpi_) + " DPI, " + std::to_string(size) + " pixels");
    auto icon = reinterpret_cast<HICON>(SendMessageW(dialog_, WM_GETICON, which, 0));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(iconWidth(icon), size);

    const ProgramIcon program = programIcon();
    ASSERT_NE(program.directory, nullptr);
    int exactId = 0;
    std::string sizes;
    for (const IconImage& image : program.images) {
      sizes += " " + std::to_string(image.width);
      if (image.width == size && image.height == size) exactId = image.id;
    }
    ASSERT_NE(exactId, 0) << "the icon has no " << size << "-pixel image; it has" << sizes;
    // The image LoadImage picks for that size is the exact one...
    EXPECT_EQ(LookupIconIdFromDirectoryEx(const_cast<BYTE*>(program.directory), TRUE, size, size,
                                          LR_DEFAULTCOLOR),
              exactId);
    // ...and the window shows it as it is, not scaled from another.
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(exactId), RT_ICON);
    ASSERT_NE(image, nullptr);
    HICON exact = CreateIconFromResourceEx(
        static_cast<BYTE*>(LockResource(LoadResource(module, image))),
        SizeofResource(module, image), TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(exact, nullptr);
    EXPECT_TRUE(pixelsOf(icon, size) == pixelsOf(exact, size))
        << "the window's icon is not the exact image";
    DestroyIcon(exact);
  }

  static TempDir* folder_;
  int dpi_ = 96;
  NoInstallServices services_;
  std::unique_ptr<InstallSettings> settings_;
  std::unique_ptr<InstallDialogContext> context_;
  HWND dialog_ = nullptr;
};

TempDir* DialogScaleTest::folder_ = nullptr;

TEST_F(DialogScaleTest, ChoosingPage) {
  ASSERT_TRUE(shown(dialog_, IDC_INSTALL_BUTTON));
  EXPECT_EQ(checkPage("choosing"), 5);
  // "Install 32-bit version", as holding the left Ctrl key on 64-bit
  // Windows shows it, checked.
  ShowWindow(GetDlgItem(dialog_, IDC_32BIT_BOX), SW_SHOW);
  CheckDlgButton(dialog_, IDC_32BIT_BOX, BST_CHECKED);
  pump(dialog_, 50);
  EXPECT_EQ(checkPage("choosing"), 6);
}

TEST_F(DialogScaleTest, InstallingAndFinishedPages) {
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_INSTALL_BUTTON, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog_, IDC_INSTALL_BUTTON)));
  pump(dialog_, 50);
  ASSERT_TRUE(shown(dialog_, IDC_PROGRESS_BAR));
  EXPECT_EQ(checkPage("installing"), 2);
  context_->job->setProgress(100);
  pump(dialog_, 100);
  EXPECT_EQ(textOf(GetDlgItem(dialog_, IDC_STATUS_LINE)), L"100% Complete");
  EXPECT_EQ(checkPage("installing"), 2);

  context_->job->setStatus(static_cast<std::int32_t>(SetupStatus::Success));
  pump(dialog_, 100);
  ASSERT_TRUE(shown(dialog_, IDC_CLOSE_BUTTON));
  EXPECT_EQ(textOf(GetDlgItem(dialog_, IDC_STATUS_LINE)), L"Installation Complete");
  EXPECT_EQ(checkPage("finished"), 4);
}

// The sizes of a window's small and large icons at 100 %, 125 %, 150 % and
// 200 %, whatever scale this run has.
TEST(ProgramIconTest, HoldsTheWindowIconSizesOfTheCommonScales) {
  const ProgramIcon icon = programIcon();
  ASSERT_NE(icon.directory, nullptr);
  for (int wanted : {16, 20, 24, 32, 40, 48, 64}) {
    const bool held = std::any_of(
        icon.images.begin(), icon.images.end(),
        [&](const IconImage& image) { return image.width == wanted && image.height == wanted; });
    EXPECT_TRUE(held) << wanted << " pixels";
  }
}

TEST_F(DialogScaleTest, WindowIconsAreExactSizesOfTheIcon) {
  RECT client{};
  GetClientRect(dialog_, &client);
  std::printf("%3d DPI: client area %ld x %ld pixels, small icon %d, large icon %d\n", dpi_,
              client.right, client.bottom, GetSystemMetrics(SM_CXSMICON),
              GetSystemMetrics(SM_CXICON));
  checkIcon(ICON_SMALL, GetSystemMetrics(SM_CXSMICON));
  checkIcon(ICON_BIG, GetSystemMetrics(SM_CXICON));
}

}  // namespace
