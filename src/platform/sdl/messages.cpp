// The real window's message queue: SDL's events translated into the
// program's messages, posts from other threads, the wake timer and the keys' state.

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/sdl/sdl_backend_internal.h"
#include "platform/sdl/sdl_keys.h"

namespace platform::sdl {

namespace {

// How long WaitMessage sleeps in SDL before it looks at the overflow list
// (posts that SDL's own queue could not take).
constexpr int kWaitSliceMs = 250;

// Only these messages change the key state Deliver keeps.
bool IsKeyMessage(std::uint32_t id) {
  return id == kMsgKeyDown || id == kMsgKeyUp || id == kMsgSysKeyDown || id == kMsgSysKeyUp || id == kMsgChar;
}


}  // namespace

// Posts become SDL user events of one of two types, window or thread, with the id in code and the
// arguments in the data pointers; when events are not ready or SDL_PushEvent fails, the message
// goes to the overflow list, which Pump drains.
void SdlBackend::PostFromAnyThread(std::uint32_t id, std::uintptr_t a, std::uintptr_t b, bool toThread) {
  if (eventsReady_) {
    SDL_Event e{};
    e.type = toThread ? threadPostEvent_ : windowPostEvent_;
    e.user.code = static_cast<Sint32>(id);
    e.user.data1 = reinterpret_cast<void*>(a);
    e.user.data2 = reinterpret_cast<void*>(b);
    if (SDL_PushEvent(&e) == 1) return;
  }
  // SDL's queue is full (or missing): the message must not be lost, a
  // wave block's owner waits for it.
  Message m;
  m.id = id;
  m.a = a;
  m.b = b;
  m.toThread = toThread;
  // The overflow list is shared with Pump, so it is filled under its mutex.
  std::lock_guard lock(overflowMutex_);
  overflow_.push_back(m);
}

void SdlBackend::PostMessage(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
  PostFromAnyThread(id, a, b, false);
}

// Quit is posted to the thread, so PeekMessage with ConsoleWindowOnly leaves it in the queue.
void SdlBackend::PostQuit(int exitCode) {
  PostFromAnyThread(kMsgQuit, static_cast<std::uintptr_t>(exitCode), 0, true);
}

void SdlBackend::Queue(const Message& msg, Modifiers mods) { queue_.push_back({msg, mods}); }

// SDL's events go through Translate first, then the overflow posts follow; the list is swapped out
// under the lock so Queue runs without holding it.
void SdlBackend::Pump() {
  if (eventsReady_) {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Translate(e);
  }
  std::vector<Message> posted;
  {
    std::lock_guard lock(overflowMutex_);
    posted.swap(overflow_);
  }
  for (const Message& m : posted) Queue(m);
}

void SdlBackend::Translate(const SDL_Event& e) {
  std::vector<KeyedMessage> keys;
  // Any event but key-down and text ends a key-down's claim on the text after it; text-editing
  // events keep it.
  if (e.type != SDL_TEXTINPUT && e.type != SDL_TEXTEDITING && e.type != SDL_KEYDOWN) keyboard_.OtherEvent();
  if (e.type == windowPostEvent_ || e.type == threadPostEvent_) {
    Message m;
    m.id = static_cast<std::uint32_t>(e.user.code);
    m.a = reinterpret_cast<std::uintptr_t>(e.user.data1);
    m.b = reinterpret_cast<std::uintptr_t>(e.user.data2);
    m.toThread = e.type == threadPostEvent_;
    Queue(m);
    return;
  }
  switch (e.type) {
    case SDL_KEYDOWN:
      keyboard_.KeyDown(VirtualKeyFromSdl(e.key.keysym), ModifiersFromSdl(e.key.keysym.mod), keys);
      break;
    case SDL_KEYUP:
      keyboard_.KeyUp(VirtualKeyFromSdl(e.key.keysym), ModifiersFromSdl(e.key.keysym.mod), keys);
      break;
    case SDL_TEXTINPUT:
      keyboard_.Text(e.text.text, keys);
      break;
    case SDL_WINDOWEVENT:
      // Events for other windows, or after the window is gone, are ignored.
      if (e.window.windowID != windowId_ || window_ == nullptr) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: {
          Message m;
          m.id = kMsgClose;
          Queue(m);
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
          if (braille_) braille_->FocusChanged(true);
          Message m;
          m.id = kMsgFocusGained;
          Queue(m);
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST: {
          if (braille_) braille_->FocusChanged(false);
          Message m;
          m.id = kMsgFocusLost;
          Queue(m);
          break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          // The client size is read again and the canvas resized and drawn anew.
          SDL_GetWindowSize(window_, &clientWidth_, &clientHeight_);
          canvas_.Resize(clientWidth_, clientHeight_);
          canvas_.MarkAllChanged();
          Invalidate(std::nullopt, false);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          canvas_.MarkAllChanged();
          Invalidate(std::nullopt, false);
          break;
        default:
          break;
      }
      break;
    case SDL_MOUSEMOTION: {
      // Moves not yet taken are replaced by the latest, as a window system does.
      if (!queue_.empty() && queue_.back().msg.id == kMsgMouseMove) {
        queue_.back().msg.a = static_cast<std::uintptr_t>(std::max(0, e.motion.x));
        queue_.back().msg.b = static_cast<std::uintptr_t>(std::max(0, e.motion.y));
        break;
      }
      Message m;
      m.id = kMsgMouseMove;
      m.a = static_cast<std::uintptr_t>(std::max(0, e.motion.x));
      m.b = static_cast<std::uintptr_t>(std::max(0, e.motion.y));
      Queue(m);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Only the right button is passed on.
      if (e.button.button == SDL_BUTTON_RIGHT) {
        Message m;
        m.id = e.type == SDL_MOUSEBUTTONDOWN ? kMsgRightButtonDown : kMsgRightButtonUp;
        m.a = static_cast<std::uintptr_t>(std::max(0, e.button.x));
        m.b = static_cast<std::uintptr_t>(std::max(0, e.button.y));
        Queue(m);
      }
      break;
    default:
      break;  // SDL_QUIT among others: closing is told by the window event
  }
  // Key messages are appended in the order the translator made them.
  for (const KeyedMessage& k : keys) queue_.push_back(k);
}

// Key state changes as messages are taken, not as events arrive, so IsKeyDown matches what the
// program has seen; only the low byte of the virtual key indexes the table.
void SdlBackend::Deliver(const KeyedMessage& m) {
  if (!IsKeyMessage(m.msg.id)) return;
  deliveredMods_ = m.mods;
  const std::size_t vk = m.msg.a & 0xFF;
  if (m.msg.id == kMsgKeyDown || m.msg.id == kMsgSysKeyDown) keysDown_[vk] = true;
  if (m.msg.id == kMsgKeyUp || m.msg.id == kMsgSysKeyUp) keysDown_[vk] = false;
}

// Pending drawing is shown first; the first queued message that passes the filter is taken, thread
// messages being skipped for ConsoleWindowOnly; with none, TakePaintMessage may give a paint
// message.
bool SdlBackend::PeekMessage(Message& out, PeekFilter filter) {
  Present();
  Pump();
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (filter == PeekFilter::ConsoleWindowOnly && it->msg.toThread) continue;
    const KeyedMessage m = *it;
    queue_.erase(it);
    Deliver(m);
    out = m.msg;
    return true;
  }
  return platform::TakePaintMessage(*this, *this, out);
}

// Loops until a message is queued or a paint is due for an existing window; each turn pumps, turns
// a passed wake time into a single wake-timer message, then sleeps at most one slice.
void SdlBackend::WaitMessage(WaitReason) {
  Present();
  for (;;) {
    Pump();
    const Uint64 now = SDL_GetTicks64();
    if (wakeAt_ && now >= *wakeAt_) {
      wakeAt_.reset();
      Message m;
      m.id = kMsgWakeTimer;
      Queue(m);
    }
    if (!queue_.empty() || (invalid_ && window_ != nullptr)) return;
    // Called only when nothing is queued and no paint is due.
    wave_.CloseWhenIdle();
    // The wait ends in time for the wake timer.
    int slice = kWaitSliceMs;
    // With the wake due in 40 ms the slice is 40; otherwise 250, so overflow posts are seen at
    // least every quarter second.
    if (wakeAt_) slice = static_cast<int>(std::min<Uint64>(static_cast<Uint64>(slice), *wakeAt_ - now));
    // Without SDL events only a plain delay is possible; posts then arrive through the overflow
    // list.
    if (!eventsReady_) {
      SDL_Delay(static_cast<Uint32>(slice));
      continue;
    }
    SDL_Event e;
    // The wait is at least 1 ms.
    if (SDL_WaitEventTimeout(&e, std::max(slice, 1)) == 1) Translate(e);
    Present();  // an expose during the wait shows the image again
  }
}

// The latest drawing is shown before the delay.
void SdlBackend::Sleep(unsigned milliseconds) {
  Present();
  SDL_Delay(milliseconds);
}

// Alt+F4 arrives as a system key-down and becomes a close message; a close destroys the window and
// posts quit with code 0.
void SdlBackend::DefaultHandling(const Message& msg) {
  if (msg.id == kMsgSysKeyDown && msg.a == static_cast<std::uintptr_t>(kVkF4)) {
    // Alt+F4 asks to close the window.
    Message m;
    m.id = kMsgClose;
    Queue(m);
  } else if (msg.id == kMsgClose) {
    DestroyConsoleWindow();
    PostQuit(0);
  }
}

bool SdlBackend::IsKeyDown(int virtualKey) {
  switch (virtualKey) {
    // The generic and left/right variants of Shift, Ctrl and Alt are answered from the modifiers
    // of the last delivered key message, not from the key table.
    case kVkShift: case 160: case 161: return deliveredMods_.shift;
    case kVkControl: case 162: case 163: return deliveredMods_.ctrl;
    case kVkMenu: case 164: case 165: return deliveredMods_.alt;
    // Keys outside 0..255 are never down.
    default: return virtualKey >= 0 && virtualKey < 256 && keysDown_[static_cast<std::size_t>(virtualKey)];
  }
}


}  // namespace platform::sdl
