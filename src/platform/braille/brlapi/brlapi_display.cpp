#include "platform/braille/brlapi/brlapi_display.h"

#include <brlapi.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/text_encoding.h"

namespace platform::brlapi {

namespace {

// How long the service waits before it tries to reach brltty again.
constexpr auto kRetryInterval = std::chrono::seconds(5);
// How long the program's end waits for the service's thread (a connection
// to a far host may hang in the system): then it is left to the process's end.
constexpr auto kStopWait = std::chrono::seconds(2);

// A BrlAPI exception (a request brltty refused) must not end the program, as
// the library's default handler would: the call then fails, and the
// connection is taken as lost.
void IgnoreException(brlapi_handle_t*, int, brlapi_packetType_t, const void*, size_t) {}

std::string LastError() {
  const char* text = brlapi_strerror(&brlapi_error);
  return text != nullptr ? text : "unknown error";
}

// The keys of the display the program uses; every other key stays brltty's.
bool AcceptOurKeys(brlapi_handle_t* handle) {
  if (brlapi__ignoreKeys(handle, brlapi_rangeType_all, nullptr, 0) < 0) return false;
  const brlapi_keyCode_t routing[] = {BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_ROUTE};
  const brlapi_keyCode_t keys[] = {BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINLT,
                                   BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_FWINRT,
                                   BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNUP,
                                   BRLAPI_KEY_TYPE_CMD | BRLAPI_KEY_CMD_LNDN,
                                   BRLAPI_KEY_TYPE_SYM | BRLAPI_KEY_SYM_BACKSPACE,
                                   BRLAPI_KEY_TYPE_SYM | BRLAPI_KEY_SYM_TAB,
                                   BRLAPI_KEY_TYPE_SYM | BRLAPI_KEY_SYM_LINEFEED,
                                   BRLAPI_KEY_TYPE_SYM | BRLAPI_KEY_SYM_ESCAPE};
  // Characters typed on the display's keyboard: Latin-1 and Unicode key symbols.
  const brlapi_range_t characters[] = {
      {BRLAPI_KEY_TYPE_SYM | 0x20, BRLAPI_KEY_TYPE_SYM | 0xFF},
      {BRLAPI_KEY_TYPE_SYM | BRLAPI_KEY_SYM_UNICODE, BRLAPI_KEY_TYPE_SYM | BRLAPI_KEY_SYM_UNICODE | 0xFFFFFF}};
  return brlapi__acceptKeys(handle, brlapi_rangeType_command, routing, 1) >= 0 &&
         brlapi__acceptKeys(handle, brlapi_rangeType_key, keys, sizeof keys / sizeof keys[0]) >= 0 &&
         brlapi__acceptKeyRanges(handle, characters, sizeof characters / sizeof characters[0]) >= 0;
}

// A display key as the program's message (a BrailleKey and its value);
// false for a key the program does not use.
bool TranslateKey(brlapi_keyCode_t code, std::uintptr_t& key, std::uintptr_t& value) {
  const brlapi_keyCode_t type = code & BRLAPI_KEY_TYPE_MASK;
  const brlapi_keyCode_t body = code & BRLAPI_KEY_CODE_MASK;
  if (type == BRLAPI_KEY_TYPE_CMD) {
    const brlapi_keyCode_t block = body & BRLAPI_KEY_CMD_BLK_MASK;
    if (block == BRLAPI_KEY_CMD_ROUTE) {
      key = kBrailleKeyRoute;
      value = static_cast<std::uintptr_t>(body & BRLAPI_KEY_CMD_ARG_MASK);
      return true;
    }
    value = 0;
    switch (body) {
      case BRLAPI_KEY_CMD_FWINLT: key = kBrailleKeyPanLeft; return true;
      case BRLAPI_KEY_CMD_FWINRT: key = kBrailleKeyPanRight; return true;
      case BRLAPI_KEY_CMD_LNUP: key = kBrailleKeyLineUp; return true;
      case BRLAPI_KEY_CMD_LNDN: key = kBrailleKeyLineDown; return true;
      default: return false;
    }
  }
  if (type != BRLAPI_KEY_TYPE_SYM) return false;
  int character = -1;
  switch (body) {
    case BRLAPI_KEY_SYM_BACKSPACE: character = 8; break;
    case BRLAPI_KEY_SYM_TAB: character = 9; break;
    case BRLAPI_KEY_SYM_LINEFEED: character = 13; break;
    case BRLAPI_KEY_SYM_ESCAPE: character = 27; break;
    default:
      if ((body & BRLAPI_KEY_SYM_UNICODE) != 0) {
        character = UnicodeToCp1252(static_cast<char32_t>(body & 0xFFFFFF));
      } else if ((body >= 0x20 && body < 0x7F) || (body >= 0xA0 && body <= 0xFF)) {
        character = static_cast<int>(body);  // Latin-1 and cp1252 agree there
      }
      break;
  }
  if (character < 8 || character > 255) return false;
  key = kBrailleKeyType;
  value = static_cast<std::uintptr_t>(character);
  return true;
}

class Service final : public BrlapiDisplay {
 public:
  Service(PostFunction post, TraceFunction trace) : shared_(std::make_shared<Shared>()) {
    shared_->post = std::move(post);
    shared_->trace = std::move(trace);
    if (pipe(shared_->wake) != 0) shared_->wake[0] = shared_->wake[1] = -1;
    std::thread(Run, shared_).detach();
  }

  ~Service() override {
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    Wake(*shared_);
    // The thread gives the display back and ends; one that hangs in the
    // system is left to the process's end (it holds its own share of the state).
    shared_->stopped.wait_for(lock, kStopWait, [this] { return shared_->finished; });
  }

  int Cells() override { return shared_->cells.load(); }

  void Show(std::string_view cp1252, int cursor) override {
    if (shared_->trace) {
      const std::size_t last = cp1252.find_last_not_of(' ');
      const std::string_view text = last == std::string_view::npos ? std::string_view() : cp1252.substr(0, last + 1);
      shared_->trace("braille\t" + Cp1252ToUtf8(text) + "|" + (cursor >= 0 ? std::to_string(cursor + 1) : ""));
    }
    std::lock_guard lock(shared_->mutex);
    shared_->line = std::string(cp1252);
    shared_->lineCursor = cursor;
    shared_->dirty = true;
    Wake(*shared_);
  }

  void BeginMessage(std::string_view cp1252) override {
    std::lock_guard lock(shared_->mutex);
    shared_->message = std::string(cp1252);
    shared_->messageStart = 0;
    shared_->inMessage = true;
    shared_->dirty = true;
    Wake(*shared_);
  }

  void EndMessage() override {
    std::lock_guard lock(shared_->mutex);
    shared_->inMessage = false;
    shared_->dirty = true;
    Wake(*shared_);
  }

  void WindowShown(std::optional<unsigned long> xWindow) override {
    std::lock_guard lock(shared_->mutex);
    shared_->windowShown = true;
    shared_->xWindow = xWindow;
    Wake(*shared_);
  }

  void FocusChanged(bool focused) override {
    std::lock_guard lock(shared_->mutex);
    shared_->focused = focused;
    Wake(*shared_);
  }

  void WindowClosed() override {
    std::lock_guard lock(shared_->mutex);
    shared_->windowShown = false;
    shared_->focused = false;
    Wake(*shared_);
  }

 private:
  // What the program's thread and the service's thread share.
  struct Shared {
    PostFunction post;
    TraceFunction trace;
    int wake[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    bool finished = false;
    bool windowShown = false;
    std::optional<unsigned long> xWindow;
    bool focused = false;
    std::string line;
    int lineCursor = -1;
    std::string message;
    int messageStart = 0;
    bool inMessage = false;
    bool dirty = false;
    std::atomic<int> cells{0};

    ~Shared() {
      if (wake[0] >= 0) close(wake[0]);
      if (wake[1] >= 0) close(wake[1]);
    }
  };

  static void Wake(Shared& shared) {
    if (shared.wake[1] < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(shared.wake[1], &byte, 1);
  }

  // The service's thread: one connection at a time, the tty taken while the
  // window has the focus, keys read as they come.
  static void Run(std::shared_ptr<Shared> shared) {
    // A request written to a brltty that has gone must fail with an error,
    // not end the program with SIGPIPE: the signal is blocked in this thread
    // (where such a write happens) and any pending one is taken.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    Connection connection(*shared);
    connection.Loop();
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->stopped.notify_all();
  }

  class Connection {
   public:
    explicit Connection(Shared& shared) : s_(shared) {}

    ~Connection() { Disconnect(); }

    void Loop() {
      auto nextTry = std::chrono::steady_clock::now();
      for (;;) {
        bool wantTty = false;
        {
          std::lock_guard lock(s_.mutex);
          if (s_.stop) break;
          wantTty = s_.windowShown && s_.focused;
        }
        if (handle_ == nullptr && std::chrono::steady_clock::now() >= nextTry) {
          Connect();
          nextTry = std::chrono::steady_clock::now() + kRetryInterval;
        }
        if (handle_ != nullptr && !Step(wantTty)) {
          Lost();
          nextTry = std::chrono::steady_clock::now() + kRetryInterval;
        }
        WaitForWork(nextTry);
      }
      Disconnect();
    }

   private:
    void Trace(const std::string& what) {
      if (s_.trace) s_.trace("braille-display\t" + what);
    }

    // Posts to the program's thread, unless the program is ending.
    void Post(std::uint32_t id, std::uintptr_t a, std::uintptr_t b) {
      std::lock_guard lock(s_.mutex);
      if (!s_.stop && s_.post) s_.post(id, a, b);
    }

    void SetCells(int cells) {
      if (s_.cells.exchange(cells) != cells) Post(kMsgBrailleChanged, 0, 0);
    }

    void Connect() {
      handle_ = static_cast<brlapi_handle_t*>(std::malloc(brlapi_getHandleSize()));
      if (handle_ == nullptr) return;
      brlapi__setExceptionHandler(handle_, IgnoreException);
      brlapi_connectionSettings_t settings = BRLAPI_SETTINGS_INITIALIZER;
      if (brlapi__openConnection(handle_, nullptr, &settings) < 0) {
        const std::string why = "no brltty: " + LastError();
        // Said once until something changes, not at every retry.
        if (why != lastFailure_) Trace(why);
        lastFailure_ = why;
        std::free(handle_);
        handle_ = nullptr;
        return;
      }
      lastFailure_.clear();
      Trace(std::string("connected to brltty at ") + (settings.host != nullptr ? settings.host : "the default address"));
    }

    void Disconnect() {
      if (handle_ == nullptr) return;
      if (inTty_) brlapi__leaveTtyMode(handle_);
      inTty_ = false;
      brlapi__closeConnection(handle_);
      std::free(handle_);
      handle_ = nullptr;
      SetCells(0);
    }

    void Lost() {
      Trace("brltty went away: " + LastError() + " (trying again)");
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      const timespec now{0, 0};
      while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
      }
      if (handle_ != nullptr) {
        brlapi__closeConnection(handle_);
        std::free(handle_);
        handle_ = nullptr;
      }
      inTty_ = false;
      peerStirred_ = false;
      SetCells(0);
    }

    // Takes or gives back the display, writes what changed, reads the keys.
    // False when the connection is lost.
    bool Step(bool wantTty) {
      if (wantTty && !inTty_) {
        std::optional<unsigned long> xWindow;
        {
          std::lock_guard lock(s_.mutex);
          xWindow = s_.xWindow;
        }
        int path = xWindow ? static_cast<int>(*xWindow) : 0;
        if (brlapi__enterTtyModeWithPath(handle_, xWindow ? &path : nullptr, xWindow ? 1 : 0, nullptr) < 0) {
          return false;
        }
        inTty_ = true;
        unsigned int width = 0, height = 0;
        if (!AcceptOurKeys(handle_) || brlapi__getDisplaySize(handle_, &width, &height) < 0) return false;
        if (width == 0) Trace("brltty has no braille display");
        Trace("display taken: " + std::to_string(width) + " cells");
        cells_ = static_cast<int>(width);
        {
          std::lock_guard lock(s_.mutex);
          s_.dirty = true;
        }
        SetCells(cells_);
      } else if (!wantTty && inTty_) {
        inTty_ = false;
        SetCells(0);
        if (brlapi__leaveTtyMode(handle_) < 0) return false;
        Trace("display given back");
      }
      // Keys come only to a client that holds a tty; without one, news from
      // brltty can only be its end, which a request then shows.
      if (!inTty_) {
        if (!peerStirred_) return true;
        peerStirred_ = false;
        unsigned int width = 0, height = 0;
        if (brlapi__getDisplaySize(handle_, &width, &height) < 0) return false;
        quietUntil_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        return true;
      }
      return WriteIfChanged() && ReadKeys();
    }

    bool WriteIfChanged() {
      std::string text;
      int cursor = -1;
      {
        std::lock_guard lock(s_.mutex);
        if (!s_.dirty) return true;
        s_.dirty = false;
        if (s_.inMessage) {
          text = BrailleMessageWindow(s_.message, s_.messageStart, cells_);
        } else {
          text = s_.line;
          cursor = s_.lineCursor;
        }
      }
      if (cells_ <= 0) return true;
      text.resize(static_cast<std::size_t>(cells_), ' ');
      // As text, in UTF-8: brltty's own text table makes the dots.
      const std::string utf8 = Cp1252ToUtf8(text);
      brlapi_writeArguments_t arguments = BRLAPI_WRITEARGUMENTS_INITIALIZER;
      arguments.regionBegin = 1;
      arguments.regionSize = cells_;
      arguments.text = utf8.c_str();
      arguments.textSize = static_cast<int>(utf8.size());
      arguments.charset = "UTF-8";
      arguments.cursor = cursor >= 0 && cursor < cells_ ? cursor + 1 : BRLAPI_CURSOR_OFF;
      return brlapi__write(handle_, &arguments) >= 0;
    }

    bool ReadKeys() {
      for (;;) {
        brlapi_keyCode_t code = 0;
        const int got = brlapi__readKey(handle_, 0, &code);
        if (got < 0) return brlapi_errno == BRLAPI_ERROR_LIBCERR && brlapi_libcerrno == EINTR;
        if (got == 0) return true;
        std::uintptr_t key = 0, value = 0;
        if (!TranslateKey(code, key, value)) continue;
        {
          // While a message box is up the display pans its text itself.
          std::lock_guard lock(s_.mutex);
          if (s_.inMessage) {
            if (key == kBrailleKeyPanLeft || key == kBrailleKeyPanRight) {
              s_.messageStart = PanBrailleMessage(s_.message, s_.messageStart, cells_, key == kBrailleKeyPanRight);
              s_.dirty = true;
              Wake(s_);
            }
            continue;
          }
        }
        Post(kMsgBrailleKey, key, value);
      }
    }

    // Sleeps until the program asks something, brltty sends something, or
    // it is time to try connecting again.
    void WaitForWork(std::chrono::steady_clock::time_point nextTry) {
      pollfd fds[2] = {{s_.wake[0], POLLIN, 0}, {-1, POLLIN, 0}};
      int count = 1;
      // Without a tty the connection is watched only for its end, and not
      // again at once after something that was not its end.
      if (handle_ != nullptr && (inTty_ || std::chrono::steady_clock::now() >= quietUntil_)) {
        fds[1].fd = brlapi__getFileDescriptor(handle_);
        count = 2;
      }
      int timeout = 1000;
      if (handle_ == nullptr) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextTry - std::chrono::steady_clock::now());
        timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), 1000)));
      }
      if (s_.wake[0] < 0) {
        fds[0].fd = -1;
      }
      if (poll(fds, static_cast<nfds_t>(count), timeout) <= 0) return;
      if ((fds[0].revents & POLLIN) != 0) {
        char drain[64];
        [[maybe_unused]] const ssize_t got = read(s_.wake[0], drain, sizeof drain);
      }
      if (count == 2 && fds[1].revents != 0 && !inTty_) peerStirred_ = true;
    }

    Shared& s_;
    brlapi_handle_t* handle_ = nullptr;
    bool inTty_ = false;
    int cells_ = 0;
    std::string lastFailure_;
    bool peerStirred_ = false;
    std::chrono::steady_clock::time_point quietUntil_{};
  };

  std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<BrlapiDisplay> Open(PostFunction post, TraceFunction trace) {
  return std::make_unique<Service>(std::move(post), std::move(trace));
}

}  // namespace platform::brlapi
