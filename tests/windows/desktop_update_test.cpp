// A whole update through the desktop program's window: the program runs as a real .exe with
// --port naming a COM port that the simulated PLC stands behind (tests/windows/desktop_update.sh
// starts it), Start is pressed, the prompts are answered, the status panel is read from the
// screen while the update runs, and the final message box is read back. The build's model is
// a USB model (the default) or one reached over a COM port; the port list tells which.
//
// Before the update, Escape is pressed (it must start nothing); after it, the status panel must
// look exactly as it did at the start, no pixel of a text of the run left over.
//
// Environment: NORVANE_DESKTOP_EXE (the program), NORVANE_TEST_COM_PORT (the port, e.g. COM14),
// NORVANE_CAPTURE_BMP (optional: where to write the window's client area during programming),
// NORVANE_SCREENSHOT_DIR (optional: where to write windows-start.bmp, windows-programming.bmp
// and windows-final-box.bmp, the window as the operator sees it at those moments).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/desktop_process.h"

namespace norvane::test {
namespace {

// The messages of a USB model (the default build's BT600) and of a COM-port model.
constexpr char kReplugPrompt[] = "Please REPLUG the USB Cable, and then press OK to continue";
constexpr char kPowerCyclePrompt[] = "Please POWER OFF=>ON the PLC, and then press OK to continue";
constexpr char kUsbSuccess[] = "Firmware update is SUCCESSFUL!, please REPLUG the USB cable";
constexpr char kComSuccess[] = "Firmware update is SUCCESSFUL";
constexpr DWORD kUpdateLimitMs = 240000;

// The status panel's fields in client pixels (app/win32/status_panel.cpp).
constexpr RECT kStatusField{160, 140, 300, 160};
constexpr int kStatusWordX = 209;
constexpr int kBarLeft = 10;
constexpr int kBarRight = 520;
constexpr int kBarRow = 115;

// The status field drawn here as the program draws it: "Status: " and a phase word in the
// default font on the window's background colour.
class StatusReferences {
 public:
  StatusReferences() {
    for (const char* word : {"Idle", "Erasing", "Programming"})
      words_.push_back({word, Draw(word)});
  }

  // The phase word the captured field shows, or "" when it matches none.
  std::string Classify(const ScreenPixels& client) const {
    for (const auto& [word, pixels] : words_) {
      bool same = true;
      for (int y = 0; y < kHeight && same; ++y) {
        for (int x = 0; x < kWidth && same; ++x) {
          same = client.At(kStatusField.left + x, kStatusField.top + y) == pixels[y * kWidth + x];
        }
      }
      if (same) return word;
    }
    return {};
  }

 private:
  static constexpr int kWidth = kStatusField.right - kStatusField.left;
  static constexpr int kHeight = kStatusField.bottom - kStatusField.top;

  static std::vector<COLORREF> Draw(const char* word) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, GetSysColorBrush(COLOR_SCROLLBAR));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, 0, 0, "Status: ", 8);
    TextOutA(dc, kStatusWordX - kStatusField.left, 0, word, static_cast<int>(strlen(word)));
    std::vector<COLORREF> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = GetPixel(dc, x, y);
    }
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
  }

  std::vector<std::pair<std::string, std::vector<COLORREF>>> words_;
};

// The progress the red bar shows, 0 to 100 (the bar is 5.1 pixels a percent).
int BarProgress(const ScreenPixels& client) {
  int right = kBarLeft;
  for (int x = kBarLeft; x < kBarRight; ++x) {
    if (client.At(x, kBarRow) == RGB(255, 0, 0)) right = x + 1;
  }
  return (right - kBarLeft) * 10 / 51;
}

// The panel's rows that a run writes into: the elapsed time, the bar, the bottom row (Start
// button and lists left out: the focus moves between them).
constexpr RECT kPanelBands[] = {{160, 70, 538, 90}, {10, 105, 520, 125}, {0, 140, 538, 160}};

// Where two looks at the client area differ inside the panel's bands ("" when nowhere).
std::string PanelDifference(const ScreenPixels& a, const ScreenPixels& b) {
  for (const RECT& band : kPanelBands) {
    for (int y = band.top; y < band.bottom; ++y) {
      for (int x = band.left; x < band.right; ++x) {
        if (a.At(x, y) != b.At(x, y)) {
          return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
      }
    }
  }
  return {};
}

// A picture of `w` x `h` pixels, each given by `pixel(x, y)`, as a 24-bit BMP file.
template <typename Pixel>
void WriteBmpOf(int w, int h, Pixel pixel, const char* path) {
  const int rowBytes = w * 3 + (4 - (w * 3) % 4) % 4;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(rowBytes * h);
  info.biSize = sizeof info;
  info.biWidth = w;
  info.biHeight = h;  // bottom-up rows
  info.biPlanes = 1;
  info.biBitCount = 24;
  FILE* out = std::fopen(path, "wb");
  ASSERT_NE(out, nullptr) << path;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&info, sizeof info, 1, out);
  std::vector<unsigned char> row(rowBytes);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF c = pixel(x, y);
      row[x * 3] = GetBValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetRValue(c);
    }
    std::fwrite(row.data(), 1, row.size(), out);
  }
  std::fclose(out);
}

void WriteBmp(const ScreenPixels& client, const char* path) {
  WriteBmpOf(
      client.width(), client.height(), [&](int x, int y) { return client.At(x, y); }, path);
}

// The window's client area with its final box over the middle, as the operator sees the two.
// On a bare X server Wine draws no captions and places the box where it likes, so the picture
// is put together here: the box's client area under a plain caption bar with its title.
void WriteWindowWithBox(HWND window, HWND box, const char* path) {
  constexpr int kCaption = 20;
  RECT client{}, boxClient{};
  GetClientRect(window, &client);
  GetClientRect(box, &boxClient);
  POINT origin{0, 0}, boxOrigin{0, 0};
  ClientToScreen(window, &origin);
  ClientToScreen(box, &boxOrigin);
  const int w = client.right, h = client.bottom, bw = boxClient.right, bh = boxClient.bottom;
  const int bx = std::max(0, (w - bw) / 2), by = std::max(0, (h - bh - kCaption) / 2);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, w, std::max(h, by + kCaption + bh));
  HGDIOBJ previous = SelectObject(dc, picture);
  BitBlt(dc, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
  const RECT caption{bx, by, bx + bw, by + kCaption};
  HBRUSH navy = CreateSolidBrush(RGB(40, 60, 110));
  FillRect(dc, &caption, navy);
  DeleteObject(navy);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  const std::string title = WindowText(box);
  TextOutA(dc, bx + 6, by + 2, title.c_str(), static_cast<int>(title.size()));
  BitBlt(dc, bx, by + kCaption, bw, bh, screen, boxOrigin.x, boxOrigin.y, SRCCOPY);
  GdiFlush();
  WriteBmpOf(
      w, std::max(h, by + kCaption + bh), [&](int x, int y) { return GetPixel(dc, x, y); }, path);
  SelectObject(dc, previous);
  DeleteObject(picture);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// The icon a message box shows, compared on the screen with the system's information and error
// icons drawn here on the box's background. Returns the closer one's name.
struct IconSearch {
  HWND found;
};
BOOL CALLBACK FindIconControl(HWND child, LPARAM param) {
  if (ClassOf(child) == "Static" &&
      (static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & SS_TYPEMASK) == SS_ICON) {
    reinterpret_cast<IconSearch*>(param)->found = child;
    return FALSE;
  }
  return TRUE;
}

std::string IconShown(HWND box) {
  IconSearch search{nullptr};
  EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return "no icon";
  RECT r{};
  GetWindowRect(search.found, &r);
  const int size = GetSystemMetrics(SM_CXICON);
  const ScreenPixels shown(r.left, r.top, size, size);
  std::string best = "unknown";
  long fewest = size * size / 10;  // at most a tenth of the pixels may differ
  for (const auto& [name, id] :
       {std::pair{"information", IDI_INFORMATION}, std::pair{"error", IDI_ERROR}}) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    HBRUSH background = CreateSolidBrush(shown.At(0, 0));
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, background);
    DrawIconEx(dc, 0, 0, LoadIconA(nullptr, id), size, size, 0, nullptr, DI_NORMAL);
    long differing = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) differing += GetPixel(dc, x, y) != shown.At(x, y);
    }
    SelectObject(dc, previous);
    DeleteObject(background);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    if (differing < fewest) {
      fewest = differing;
      best = name;
    }
  }
  return best;
}

// The icon once the box has painted it (at most 5 s after the box appeared).
std::string IconOf(HWND box) {
  std::string icon;
  WaitFor(
      [&] {
        icon = IconShown(box);
        return icon == "information" || icon == "error";
      },
      5000);
  return icon;
}

TEST(DesktopUpdate, WholeUpdateThroughTheWindowOverTheNamedPort) {
  const char* exe = std::getenv("NORVANE_DESKTOP_EXE");
  const char* port = std::getenv("NORVANE_TEST_COM_PORT");
  ASSERT_TRUE(exe != nullptr && port != nullptr)
      << "NORVANE_DESKTOP_EXE and NORVANE_TEST_COM_PORT name the program and the port";
  const char* capturePath = std::getenv("NORVANE_CAPTURE_BMP");
  if (capturePath != nullptr && *capturePath == '\0') capturePath = nullptr;
  const char* shotDir = std::getenv("NORVANE_SCREENSHOT_DIR");
  const auto shot = [&](const char* name) -> std::string {
    return shotDir != nullptr && *shotDir != '\0' ? std::string(shotDir) + "\\" + name
                                                  : std::string();
  };

  DesktopProcess program;
  ASSERT_EQ(program.Start(exe, std::string("--port ") + port), "");
  HWND main = program.WaitForMainWindow();
  ASSERT_NE(main, nullptr) << "the main window did not appear";
  HWND start = GetDlgItem(main, 2);
  HWND ports = GetDlgItem(main, 7);
  EXPECT_EQ(ControlText(ports), port);
  const StatusReferences references;
  ASSERT_EQ(references.Classify(ScreenPixels::OfClient(main)), "Idle")
      << "the status field as read from the screen is not the one drawn here";
  const ScreenPixels atStart = ScreenPixels::OfClient(main);
  if (const std::string path = shot("windows-start.bmp"); !path.empty()) {
    WriteBmp(atStart, path.c_str());
  }

  // Escape, wherever it lands, starts nothing: the PLC behind the named port hears nothing of
  // it (desktop_update.sh counts the PLC's opens of its port).
  SetForegroundWindow(main);
  const std::set<DWORD> idle = ThreadsOf(program.handle());
  for (HWND target : {main, ports, start}) {
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0);
  }
  ASSERT_TRUE(PostedMessagesHandled(ports)) << "the program did not take the keys";
  // A run, had one started, would have its worker thread by now.
  EXPECT_TRUE(ThreadsAddedSince(program.handle(), idle).empty()) << "Escape started an update";
  EXPECT_TRUE(DialogsOwnedBy(main).empty()) << "Escape started an update";
  EXPECT_TRUE(IsWindowEnabled(start));

  // A USB model's list holds "USB" beside the named port; a COM-port model's holds the ports.
  const bool usbModel = SendMessageA(ports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>("USB")) >= 0;

  // With "USB" picked in the list, Start runs the USB device search again (which finds nothing
  // under Wine); with the named port picked again, the update goes over that port.
  const auto pick = [&](const char* entry) {
    const LRESULT position = SendMessageA(ports, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(entry));
    ASSERT_GE(position, 0) << entry << " is not in the port list";
    SendMessageA(ports, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(7, CBN_SELCHANGE), reinterpret_cast<LPARAM>(ports));
    ASSERT_EQ(ControlText(ports), entry);
  };
  if (usbModel) {
    pick("USB");
    PostMessageA(start, BM_CLICK, 0, 0);
    HWND usbBox = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      const auto boxes = DialogsOwnedBy(main);
      usbBox = boxes.empty() ? nullptr : boxes.front();
      return usbBox != nullptr;
    })) << "no message box after Start with USB picked";
    EXPECT_EQ(MessageBoxText(usbBox), "CANNOT open USB Port!!!");
    PostMessageA(usbBox, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(start) != FALSE; }));
    pick(port);
  }

  SetForegroundWindow(main);
  PostMessageA(start, BM_CLICK, 0, 0);

  std::vector<std::string> prompts;
  std::vector<int> erasing;      // bar progress in each look that showed "Erasing"
  std::vector<int> programming;  // and "Programming"
  bool captured = false;
  HWND final = nullptr;
  const ULONGLONG end = GetTickCount64() + kUpdateLimitMs;
  while (final == nullptr && GetTickCount64() < end) {
    const auto boxes = DialogsOwnedBy(main);
    if (!boxes.empty()) {
      HWND box = boxes.front();
      const std::string text = MessageBoxText(box);
      if (text == kReplugPrompt || text == kPowerCyclePrompt) {
        prompts.push_back(WindowText(box) + ": " + MessageBoxText(box) + " [" + IconOf(box) + "]");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
        continue;
      }
      final = box;
      break;
    }
    const ScreenPixels client = ScreenPixels::OfClient(main);
    const std::string phase = references.Classify(client);
    if (phase == "Erasing") erasing.push_back(BarProgress(client));
    if (phase == "Programming") {
      const int progress = BarProgress(client);
      programming.push_back(progress);
      if (!captured && progress >= 40) {
        if (capturePath != nullptr) WriteBmp(client, capturePath);
        if (const std::string path = shot("windows-programming.bmp"); !path.empty()) {
          WriteBmp(client, path.c_str());
        }
        captured = true;
      }
    }
    Sleep(20);
  }
  ASSERT_NE(final, nullptr) << "no final message box within " << kUpdateLimitMs / 1000 << " s";

  EXPECT_EQ(WindowText(final), usbModel ? "Information" : "INFORMATION");
  EXPECT_EQ(MessageBoxText(final), usbModel ? kUsbSuccess : kComSuccess);
  EXPECT_EQ(IconOf(final), "information");
  if (const std::string path = shot("windows-final-box.bmp"); !path.empty()) {
    WriteWindowWithBox(main, final, path.c_str());
  }
  if (usbModel) {
    EXPECT_EQ(prompts, std::vector<std::string>{"Information: " + std::string(kReplugPrompt) +
                                                " [information]"});
  }
  for (const std::string& prompt : prompts) std::printf("prompt: %s\n", prompt.c_str());
  EXPECT_FALSE(IsWindowEnabled(start)) << "Start stays disabled until the box is closed";

  // The panel during the run: the erase and the programming phase, each with its bar moving.
  ASSERT_FALSE(erasing.empty()) << "the panel never showed \"Erasing\"";
  ASSERT_FALSE(programming.empty()) << "the panel never showed \"Programming\"";
  // A small image's erase may be over in a few looks; a long one must move the bar.
  if (erasing.size() >= 10) {
    EXPECT_LT(erasing.front(), erasing.back()) << "the bar did not move during the erase";
  }
  EXPECT_LT(programming.front(), programming.back()) << "the bar did not move during programming";
  for (std::size_t i = 1; i < programming.size(); ++i) {
    EXPECT_LE(programming[i - 1], programming[i]) << "the bar went back during programming";
  }
  std::printf("panel looks: %zu at Erasing (%d%% to %d%%), %zu at Programming (%d%% to %d%%)\n",
              erasing.size(), erasing.front(), erasing.back(), programming.size(),
              programming.front(), programming.back());

  PostMessageA(final, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(start) != FALSE; }));
  // Idle again, the panel is the one of the start: every field cleared what the run drew
  // ("Programming" is wider in Wine's font than the status field).
  std::string difference;
  EXPECT_TRUE(WaitFor(
      [&] {
        difference = PanelDifference(atStart, ScreenPixels::OfClient(main));
        return difference.empty();
      },
      3000))
      << "the idle panel differs from the one at the start at " << difference;
  PostMessageA(main, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.WaitForExit(), 0);
}

// A close during programming, confirmed: the update stops through its link, the program ends,
// and its history keeps the update as interrupted in its programming. Run by
// desktop_close_update.sh, with a PLC that stays (no --once).
TEST(DesktopUpdate, YesToTheCloseQuestionDuringProgrammingStopsTheUpdateAsInterrupted) {
  const char* exe = std::getenv("NORVANE_DESKTOP_EXE");
  const char* port = std::getenv("NORVANE_TEST_COM_PORT");
  ASSERT_TRUE(exe != nullptr && port != nullptr);
  DesktopProcess program;
  ASSERT_EQ(program.Start(exe, std::string("--port ") + port), "");
  HWND main = program.WaitForMainWindow();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(ControlText(GetDlgItem(main, 7)), port);
  const StatusReferences references;
  PostMessageA(GetDlgItem(main, 2), BM_CLICK, 0, 0);

  // Answer the prompts until the panel shows programming past 20 %.
  const ULONGLONG end = GetTickCount64() + kUpdateLimitMs;
  bool programming = false;
  while (!programming && GetTickCount64() < end) {
    for (HWND box : DialogsOwnedBy(main)) {
      const std::string text = MessageBoxText(box);
      ASSERT_TRUE(text == kReplugPrompt || text == kPowerCyclePrompt) << text;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      EXPECT_TRUE(WaitFor([&] { return !IsWindow(box); }));
    }
    const ScreenPixels client = ScreenPixels::OfClient(main);
    programming = references.Classify(client) == "Programming" && BarProgress(client) >= 20;
    Sleep(20);
  }
  ASSERT_TRUE(programming) << "the update did not reach 20 % of its programming";

  PostMessageA(main, WM_CLOSE, 0, 0);
  HWND question = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (HWND box : DialogsOwnedBy(main)) {
      if (MessageBoxText(box).starts_with("An update is running.")) question = box;
    }
    return question != nullptr;
  })) << "no question";
  PostMessageA(question, WM_COMMAND, IDYES, 0);
  EXPECT_EQ(program.WaitForExit(), 0) << "the program did not end after Yes";

  const std::string history = program.StateFolder() + "\\Norvane\\fwupdate\\history.jsonl";
  std::FILE* in = std::fopen(history.c_str(), "rb");
  ASSERT_NE(in, nullptr) << "no history at " << history;
  std::string lines;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    lines.append(chunk, got);
  }
  std::fclose(in);
  const std::string last = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
  for (const char* member :
       {"\"success\":false", "\"interrupted\":\"window closed\"", "\"phase\":\"Programming\"",
        "Update INTERRUPTED by closing the window while Programming ("}) {
    EXPECT_NE(last.find(member), std::string::npos) << member << " in " << last;
  }
}

}  // namespace
}  // namespace norvane::test
