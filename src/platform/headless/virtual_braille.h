// The simulator's braille display: N cells that log what they show
// ("braille <cells>|<cursor>", on each change).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/braille/braille_display.h"

namespace platform::headless {

class VirtualBraille final : public BrailleDisplay {
 public:
  using LogLine = std::function<void(const std::string&)>;
  VirtualBraille(int cells, LogLine log) : cells_(cells < 0 ? 0 : cells), log_(std::move(log)) {}

  int Cells() override { return cells_; }
  void Show(std::string_view cp1252, int cursor) override;
  void BeginMessage(std::string_view cp1252) override;
  void EndMessage() override;

  // The cells as shown now (cp1252, Cells() characters).
  const std::string& ShownCells() const { return shown_; }

  // The log's form of a line: trailing blanks cut, UTF-8, then "|" and the
  // cursor's cell counted from 1 (nothing when there is no cursor).
  static std::string LogText(std::string_view cells, int cursor);

 private:
  void Present(std::string cells, int cursor);

  int cells_;
  LogLine log_;
  std::string shown_;
  int shownCursor_ = -1;
  bool anyShown_ = false;
  // The line the program asked for, brought back after a message.
  std::string line_;
  int lineCursor_ = -1;
  bool inMessage_ = false;
};

}  // namespace platform::headless
