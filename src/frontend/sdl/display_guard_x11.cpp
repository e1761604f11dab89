// The display guard on X11: Xlib's error handlers, ours instead of the defaults that exit.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include "frontend/sdl/display_guard.h"
#include "frontend/system.h"

namespace trelloquin {

namespace {

DisplayLost lost_handler = nullptr;
Window our_window = 0;
bool window_gone = false;

// A request on our window failed because the window is gone: the player leaves. Other
// failed requests are of no consequence to the game and pass in silence.
int on_x_error(Display*, XErrorEvent* error) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) && error->resourceid == our_window) {
    window_gone = true;
    request_stop();
  }
  return 0;
}

int on_io_error(Display*) {
  lost_handler();
  std::_Exit(1);  // not reached: `lost` never returns
}

}  // namespace

void guard_display(SDL_Window* window, DisplayLost lost) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  our_window = info.info.x11.window;
  lost_handler = lost;
  XSetErrorHandler(on_x_error);
  XSetIOErrorHandler(on_io_error);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // to hear of the window's destruction
}

bool display_destroyed_window(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == our_window && our_window != 0) window_gone = true;
  return window_gone;
}

int display_connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

bool display_window_gone() { return window_gone; }

}  // namespace trelloquin
