// The full screen on the terminal: the terminal's description, the
// alternate screen, the size request and its answer, a Linux console's
// 8 x 8 font, and the renderer that shows the emulated screen's cells. Each
// change it makes is recorded in the session's undo list, and kept as a
// step of the emergency restore.
//
// The order of the changes keeps the user's screen in the terminals that
// act on the size request: the alternate screen is entered before the
// request, and at the end the screen is cleared with the cursor home, the
// size is asked back and waited for, and only then is the alternate screen
// left. The size is asked back whenever a grow was asked and the size then
// is one the requests account for: the starting one (a terminal may still
// carry out the grow: it applies the requests in order), the one asked for,
// or the one the terminal took on the request in its place; never a size
// the user chose since.
//
// A Linux console, which has no window, is given its rows by an 8 x 8 font
// instead of the size request, its own font put back at the end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/devices.h"
#include "terminal/device.h"
#include "terminal/facts.h"
#include "terminal/input.h"
#include "terminal/screen/description.h"
#include "terminal/screen/failure.h"
#include "terminal/screen/glyphs.h"
#include "terminal/screen/size.h"
#include "terminal/undo.h"
#include "terminal/vt/console_font.h"

namespace zuvuza {

class FullScreen {
 public:
  // Reads the terminal's description and, on a Linux console, keeps its
  // font; nothing of the terminal is changed. A description that cannot be
  // read or used is kept as the failure that enter() throws. Where
  // `input` is given (the keys are read from the terminal), the terminal
  // is asked who it is before it is asked to grow.
  FullScreen(const TerminalDevice& device, UndoList& undo, const ScreenGlyphs& glyphs,
             const TerminalFacts& facts, bool colour, TerminalInput* input);
  ~FullScreen();
  FullScreen(const FullScreen&) = delete;
  FullScreen& operator=(const FullScreen&) = delete;

  // Takes the full screen for a screen of `view`'s size: the alternate
  // screen, then a smaller terminal is asked to grow. Throws TerminalFailure
  // when the terminal cannot show a full screen; nothing is sent then.
  void enter(const ScreenView& view);
  // Gives the terminal its own screen back: cleared, cursor home, its size
  // back, the alternate screen left.
  void leave();
  bool taken() const { return mark_ != kNone; }
  // The description was read and can be used.
  bool described() const { return description_ != nullptr; }
  // Shows `view`: anew from a cleared terminal after a change of size or a
  // stop.
  void present(const ScreenView& view);
  // The next present draws every cell anew.
  void repaint();

 private:
  // Continued after a stop: the signal handlers have set raw mode and taken
  // the full screen again; its size is asked for again and the whole screen
  // is drawn anew.
  void takeContinue();
  void resume();
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  void requestSize(const ScreenView* view);
  bool mayGrow(const ScreenView* view);
  void growConsole(TerminalSize before);
  std::string consoleEntry() const;
  void followSize();
  // Writes what shows `view` anew: only what changed since the last draw.
  void draw(const ScreenView& view);
  void resize(TerminalSize size);

  const TerminalDevice& device_;
  UndoList& undo_;
  TerminalFacts facts_;
  TerminalInput* input_;
  bool identified_ = false;  // the terminal was asked who it is
  ConsoleFont consoleFont_;
  std::unique_ptr<TerminalDescription> description_;
  std::optional<TerminalFailure> failure_;  // why there is no description
  // On the heap, as everything large: the description is read on the stack
  // the process has, however small.
  std::unique_ptr<ScreenRenderer> renderer_;
  bool entered_ = false;      // the full screen was taken before
  std::size_t mark_ = kNone;  // the undo list's size when it was taken
  TerminalSize needed_;
  TerminalSize shownSize_;        // the size the full screen was last drawn for
  int sizeBackStep_ = -1;         // the emergency step that asks the size back
  TerminalSize sizeAsked_;        // the last grow asked for
  TerminalSize sizeTaken_;        // the size taken on it, where not the one asked
  int fontStep_ = -1;             // the emergency step that puts the console's font back
  TerminalSize consoleRefused_;   // the console's size when the 8 x 8 font did not help
  bool consoleEightBit_ = false;  // a console reading 8-bit codes, given UTF-8 meanwhile
};

}  // namespace zuvuza
