/*
 * Runs the player's window on the Win32 API, where messages call the player directly instead of
 * becoming events. PollEvent dispatches the queue, WindowProc finds the host stored with the
 * window, and Handle calls the attached player; only the quit comes back through PollEvent. While
 * Windows runs a modal loop of its own, a timer drives the player's Tick instead. style_ and
 * exStyle_ chosen in CreateWindow are reused by PlaceWindow to work out the frame, so the window
 * must be created first.
 */
#include "src/tools/zelkplay/host/win32/win32host.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "src/tools/zelkplay/host/bufferdisplay.h"
#include "zelk/zelkdisplay.h"

namespace zelkplay {
namespace {

constexpr char kClassName[] = "ZelkWin";
constexpr UINT_PTR kModalTimer = 1;

}  // namespace

Win32Host::Win32Host(HINSTANCE instance) : instance_(instance) {
  // Asks for 1 ms timer resolution, which Sleep and timeGetTime depend on; the destructor makes
  // the matching timeEndPeriod call.
  timeBeginPeriod(1);
}

Win32Host::~Win32Host() {
  // The window goes first, since its class uses blankCursor_.
  DestroyWindow();
  if (blankCursor_) DestroyCursor(blankCursor_);
  timeEndPeriod(1);
}

uint32_t Win32Host::Milliseconds() {
  return timeGetTime();
}

void Win32Host::Sleep(uint32_t ms) {
  ::Sleep(ms);
}

uint32_t Win32Host::ProcessorCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
}

// Dispatches every waiting message (the window procedure calls the player's handlers) and reports
// WM_QUIT; false when the queue is empty.
bool Win32Host::PollEvent(Event* e) {
  // A call here is taken to mean that the modal loop is over and the player's own loop runs again,
  // so the timer is no longer needed.
  if (timerRunning_ && window_) {
    KillTimer(window_, kModalTimer);
    timerRunning_ = false;
  }
  MSG msg;
  // The null window takes in all messages of the thread, including WM_QUIT, which belongs to no
  // window.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      e->kind = Event::Quit;
      return true;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return false;
}

Size Win32Host::ScreenSize() {
  return {static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)),
          static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN))};
}

bool Win32Host::CreateWindow(const PlayerOptions& o) {
  displayMode_ = o.displayMode;
  HCURSOR cursor = LoadCursor(nullptr, IDC_ARROW);
  if (o.hideCursor) {
    // A 32 x 32 cursor that is transparent everywhere: AND mask all ones, XOR mask all zeros.
    BYTE andMask[128], xorMask[128];
    // One bit per pixel makes 32 * 32 / 8 = 128 bytes per mask. An AND bit of 1 keeps the screen
    // pixel and an XOR bit of 0 leaves it unchanged.
    std::memset(andMask, 0xFF, sizeof andMask);
    std::memset(xorMask, 0, sizeof xorMask);
    blankCursor_ = CreateCursor(instance_, 0, 0, 32, 32, andMask, xorMask);
    cursor = blankCursor_;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance_;
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hCursor = cursor;
  wc.lpszClassName = kClassName;
  // A class left registered by an earlier call in this process is accepted.
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

  uint32_t blitStyle = o.displayFlags & ZELK_DISPLAY_STYLE_MASK;
  // Window style 0 has a caption and a dialog frame, 1 the dialog frame without a caption, and 2
  // neither.
  exStyle_ = (o.windowStyle != 2 ? WS_EX_DLGMODALFRAME : 0) | (o.alwaysOnTop ? WS_EX_TOPMOST : 0);
  style_ = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
  if (o.windowStyle == 0) style_ |= WS_CAPTION;
  if ((blitStyle == 0 || blitStyle == 2) && !o.blackBackground)
    style_ |= WS_THICKFRAME | WS_MAXIMIZEBOX;
  HWND parent = reinterpret_cast<HWND>(o.parentWindow);
  if (parent) {
    // The screensaver preview: a borderless child of the preview window.
    style_ = WS_CHILD | WS_CLIPCHILDREN;
    // With no frame styles left, PlaceWindow adds nothing around the client area.
    exStyle_ = 0;
  }
  // The last argument reaches WindowProc in WM_NCCREATE. Messages sent during creation arrive
  // while window_ is still null.
  window_ = CreateWindowExA(exStyle_, kClassName, "Zelk Video Player", style_, CW_USEDEFAULT,
                            CW_USEDEFAULT, 32, 32, parent, nullptr, instance_, this);
  return window_ != nullptr;
}

void Win32Host::DestroyWindow() {
  // Windows sends WM_DESTROY before this call returns, and its handler posts the quit message that
  // PollEvent reports.
  if (window_) ::DestroyWindow(window_);
  window_ = nullptr;
}

void Win32Host::SetTitle(const std::string& title) {
  if (window_) SetWindowTextA(window_, title.c_str());
}

void Win32Host::PlaceWindow(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  if (!window_) return;
  RECT r{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  // Grows the client size to the outer size, leaving r.left and r.top zero or negative. With a
  // frame of 8 and a top of 31, a client area at (100, 100) puts the window at (92, 69).
  AdjustWindowRectEx(&r, style_, FALSE, exStyle_);
  // x and y place the client area; the frame lies around it.
  SetWindowPos(window_, nullptr, x + r.left, y + r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Moves nothing: SWP_FRAMECHANGED makes Windows work out the frame again.
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void Win32Host::ShowWindow(bool show) {
  if (!window_) return;
  ::ShowWindow(window_, show ? SW_SHOWNORMAL : SW_HIDE);
  // Sends a pending WM_PAINT at once instead of waiting for the next PollEvent.
  if (show) UpdateWindow(window_);
}

void Win32Host::WindowPosition(int32_t* x, int32_t* y) {
  if (!window_) return;
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  *x = origin.x;
  *y = origin.y;
}

void Win32Host::FitPosition(int32_t* x, int32_t* y) {
  DisplayBufferFitPosition(x, y);
}

std::unique_ptr<Display> Win32Host::OpenDisplay(uint32_t width, uint32_t height,
                                                uint32_t displayFlags, std::string* error) {
  if (displayFlags & ZELK_DISPLAY_CHANGE_MODE) DisplayRequestMode(displayMode_);
  return BufferDisplay::Open(window_, width, height, displayFlags, error);
}

Size Win32Host::MeasureText(const char* text) {
  // With no window yet, GetDC(nullptr) gives the screen's context, so measuring still works.
  HDC dc = GetDC(window_);
  SIZE s{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
  ReleaseDC(window_, dc);
  return {static_cast<uint32_t>(s.cx), static_cast<uint32_t>(s.cy)};
}

void Win32Host::PaintBorders(Rect p) {
  if (!window_) return;
  // Inside WM_PAINT the context from BeginPaint is used, which is limited to the area needing
  // paint. EndPaint releases that one, so only a context obtained here is released below.
  HDC dc = paintDc_ ? paintDc_ : GetDC(window_);
  RECT client;
  GetClientRect(window_, &client);
  // These hold edges, not sizes: for a 640 x 480 picture at (80, 60) in an 800 x 600 client area,
  // the right band is 720 to 800 and the bottom one 540 to 600.
  RECT bands[4] = {{0, 0, p.x, client.bottom},
                   {p.x + p.width, 0, client.right, client.bottom},
                   {p.x, 0, p.x + p.width, p.y},
                   {p.x, p.y + p.height, p.x + p.width, client.bottom}};
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (const RECT& r : bands)
    if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, black);
  if (!paintDc_) ReleaseDC(window_, dc);
}

void Win32Host::DrawStatsLine(const std::string& text, Rect area) {
  if (!window_) return;
  HDC dc = GetDC(window_);
  // A COLORREF has red in its low byte, so 0x00FFFF is full red and green: yellow.
  SetTextColor(dc, 0x00FFFF);
  SetBkColor(dc, 0);
  SetTextAlign(dc, TA_CENTER);
  RECT r{area.x, area.y, area.x + area.width, area.y + area.height};
  // TA_CENTER makes the x given here the middle of the text. ETO_OPAQUE fills the rectangle with
  // the background colour in the same call, replacing the previous line.
  ExtTextOutA(dc, area.x + area.width / 2, area.y, ETO_OPAQUE, &r, text.c_str(),
              static_cast<UINT>(text.size()), nullptr);
  ReleaseDC(window_, dc);
}

void Win32Host::MessageBox(const char* title, const std::string& text, Box kind) {
  std::FILE* out = kind == Box::Summary ? stdout : stderr;
  std::fprintf(out, "%s:\n%s%s", title, text.c_str(),
               !text.empty() && text.back() == '\n' ? "" : "\n");
  std::fflush(out);
  UINT icon = kind == Box::Error ? MB_ICONERROR : MB_ICONINFORMATION;
  // Without an owner, the box does not disable the player's window.
  MessageBoxA(nullptr, text.c_str(), title, MB_OK | icon);
}

void Win32Host::Note(const std::string& text) {
  std::fprintf(stderr, "zelkplay: %s\n", text.c_str());
}

std::string Win32Host::ProgramPath() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

LRESULT CALLBACK Win32Host::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(l);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* host = reinterpret_cast<Win32Host*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE or before a player is attached get default handling.
  // WM_DESTROY still posts the quit, or the message loop would not learn that the window is gone.
  if (!host || !host->player_) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, w, l);
  }
  return host->Handle(window, message, w, l);
}

LRESULT Win32Host::Handle(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (endOnActivity_) {
    bool activity =
        message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_LBUTTONDOWN ||
        message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
        (message == WM_MOUSEMOVE &&
         motion_.Moved(static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))));
    if (activity) {
      // Runs the WM_DESTROY case below in a nested call. The window no longer exists afterwards,
      // so the message goes no further.
      DestroyWindow();
      return 0;
    }
  }
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      player_->OnResize(LOWORD(l), HIWORD(l));
      return 0;
    case WM_SETFOCUS:
      player_->OnFocus(true);
      return 0;
    case WM_KILLFOCUS:
      player_->OnFocus(false);
      return 0;
    case WM_PAINT: {
      // Validating must come before BeginPaint: it takes the picture out of the area to repaint,
      // so the paint context covers only what is left.
      if (player_->PaintMaySkipPicture()) {
        Rect p = player_->PictureInClient();
        RECT r{p.x, p.y, p.x + p.width, p.y + p.height};
        ValidateRect(window, &r);
      }
      PAINTSTRUCT ps;
      paintDc_ = BeginPaint(window, &ps);
      player_->OnPaint();
      EndPaint(window, &ps);
      // The context is invalid after EndPaint, so PaintBorders must get its own again.
      paintDc_ = nullptr;
      return 0;
    }
    // Reports the background as erased, so nothing is cleared before the painting.
    case WM_ERASEBKGND:
      return 1;
    case WM_WINDOWPOSCHANGED:
      player_->OnMove();
      // Must reach DefWindowProcA, which produces WM_SIZE from this message; returning 0 here
      // would stop OnResize from being called.
      break;
    case WM_LBUTTONUP:
      player_->OnButtonUp();
      return 0;
    case WM_TIMER:
      player_->Tick();
      return 0;
    case WM_ENTERIDLE:
    case WM_ENTERSIZEMOVE:
      // Windows runs its own modal loop now: a 10 ms timer keeps the movie going.
      SetTimer(window, kModalTimer, 10, nullptr);
      // Tells PollEvent to stop the timer. Repeated messages replace the timer with the same id
      // instead of adding more.
      timerRunning_ = true;
      break;
    // These come from TranslateMessage in PollEvent, which makes characters out of key presses.
    case WM_CHAR:
      player_->OnChar(static_cast<uint32_t>(w));
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, w, l);
}

}  // namespace zelkplay
