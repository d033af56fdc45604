#include "terminal/full_screen.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "terminal/emergency_restore.h"
#include "terminal/screen/cp437.h"
#include "terminal/signals.h"
#include "terminal/size_request.h"
#include "terminal/vt/font_8x8.h"

namespace zuvuza {
namespace {

// A screen this large is refused rather than allocated.
constexpr long kMostCells = 1000000;

std::string Characters(TerminalSize size) {
  return std::to_string(size.columns) + " x " + std::to_string(size.rows) + " characters";
}

// No terminal a user has comes near either bound; the second is what the
// description's numbers and the cursor motions can hold.
constexpr int kMostRowsOrColumns = 32767;

void CheckCells(TerminalSize size) {
  if (static_cast<long>(size.rows) * size.columns > kMostCells || size.rows > kMostRowsOrColumns ||
      size.columns > kMostRowsOrColumns) {
    throw TerminalFailure("the terminal's size, " + Characters(size) +
                          ", is too large for a screen");
  }
}

TerminalFailure NoMemoryForScreen(TerminalSize size) {
  return TerminalFailure("no memory for a screen of " + Characters(size));
}

// A positive number in the environment variable `name`; 0 otherwise.
int SizeInEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 && value <= 0x7FFFFFFF ? static_cast<int>(value)
                                                                         : 0;
}

// The size to draw for where the terminal reports none (a serial line):
// LINES and COLUMNS, else the description's lines and cols, else 80 x 24.
TerminalSize DrawnSize(TerminalSize reported, const TerminalDescription& description) {
  auto pick = [](int reported, const char* variable, int described, int otherwise) {
    if (reported > 0) return reported;
    if (int value = SizeInEnvironment(variable); value > 0) return value;
    return described > 0 ? described : otherwise;
  };
  return {pick(reported.rows, "LINES", description.number("lines"), 24),
          pick(reported.columns, "COLUMNS", description.number("cols"), 80)};
}

// A console whose keyboard sends 8-bit codes (K_XLATE) is taken to read
// what is written as 8-bit codes too: its output mode cannot be asked.
bool ConsoleEightBit(int fd) {
  int mode = 0;
  return ioctl(fd, KDGKBMODE, &mode) == 0 && mode == K_XLATE;
}

// The console reads UTF-8 while the full screen is taken (the sheet is
// written in it), and 8-bit codes again when it is left.
constexpr std::string_view kConsoleUtf8 = "\033%G";
constexpr std::string_view kConsoleEightBit = "\033%@";

}  // namespace

FullScreen::FullScreen(const TerminalDevice& device, UndoList& undo, const ScreenGlyphs& glyphs,
                       const TerminalFacts& facts, bool colour, TerminalInput* input)
    : device_(device), undo_(undo), facts_(facts), input_(input), consoleFont_(device.fd()) {
  TerminalSize now = device_.size();
  try {
    CheckCells(now);
    description_ = std::make_unique<TerminalDescription>(device_.fd(), facts_.untypedIsXterm);
    TerminalSize drawn = DrawnSize(now, *description_);
    CheckCells(drawn);
    renderer_ = std::make_unique<ScreenRenderer>(description_->strings(colour),
                                                 description_->glyphBytes(glyphs), drawn);
    if (consoleFont_.console()) {
      renderer_->noticeFor(consoleFont_.smallest() ? NoticePlace::kConsoleAtSmallest
                                                   : NoticePlace::kConsole);
      consoleEightBit_ = ConsoleEightBit(device_.fd());
    } else if (now.rows <= 0 || now.columns <= 0) {
      renderer_->noticeFor(NoticePlace::kLine);
    }
  } catch (const TerminalFailure& error) {
    failure_ = error;
  } catch (const std::bad_alloc&) {
    // Told as the front end's failure: an error stop now would wait for a
    // key on a screen that is not shown.
    failure_ = NoMemoryForScreen(now);
  }
  if (failure_) {
    renderer_.reset();
    description_.reset();
  }
}

FullScreen::~FullScreen() = default;

void FullScreen::takeContinue() {
  if (TerminalSignals::TakeContinue()) resume();
}

void FullScreen::enter(const ScreenView& view) {
  if (taken()) return;
  // A description that cannot be used keeps the full screen from being
  // taken; the terminal has been sent nothing.
  if (failure_) throw *failure_;
  takeContinue();
  needed_ = TerminalSize{view.rows, view.columns};
  TerminalSignals::TakeResize();  // the size is read now
  TerminalSize made = device_.size();
  resize(made);
  // Taking the full screen again (a second mode set, a continue after a
  // stop) is the alternate screen and keypad mode; the first time it is
  // the whole set-up.
  std::string reenter =
      consoleEntry() + description_->capability("smcup") + description_->capability("smkx");
  std::string enter =
      entered_ ? reenter
               : consoleEntry() + description_->enterString(DrawnSize(made, *description_).rows);
  bool again = entered_;
  entered_ = true;
  std::size_t mark = undo_.size();
  std::string leave = description_->capability("rmkx") + description_->capability("cnorm") +
                      description_->capability("rmcup") +
                      std::string(consoleEightBit_ ? kConsoleEightBit : std::string_view());
  undo_.record(AddEmergencyBytes(leave), [] { SetEmergencyReentry({}); });
  mark_ = mark;
  SetEmergencyReentry(reenter);
  device_.write(enter);
  requestSize(&view);
  // As a PC restoring its screen: attributes off, cleared, cursor home; in
  // the alternate screen, or on the terminal's own where it has none.
  undo_.record(
      AddEmergencyBytes(description_->capability("sgr0") + description_->capability("clear")));
  renderer_->forgetCursor();
  if (again) renderer_->repaintFromClear();
  shownSize_ = made;
  followSize();  // the size the terminal took on the request
}

// How long the terminal's answers to who it is are waited for: one that
// answers does so at once, and one that does not is then asked to grow.
constexpr int kIdentityMilliseconds = 200;

// Whether the terminal may be asked to grow: by what its environment tells,
// then, the first time, by its own answers (Konsole behind ssh, su or sudo
// is known only so). Meanwhile the notice is shown, not a blank screen.
bool FullScreen::mayGrow(const ScreenView* view) {
  if (!facts_.sizeRequest) return false;
  if (identified_ || input_ == nullptr) return true;
  identified_ = true;
  if (view != nullptr) draw(*view);
  facts_ = FactsOfAnswers(facts_,
                          input_->ask(kIdentityQuery, LastIdentityAnswer, kIdentityMilliseconds));
  return facts_.sizeRequest;
}

void FullScreen::requestSize(const ScreenView* view) {
  TerminalSize before = device_.size();
  if (before.rows <= 0) return;
  if (before.rows >= needed_.rows && before.columns >= needed_.columns) return;
  if (consoleFont_.console()) {
    growConsole(before);
    return;
  }
  if (!mayGrow(view)) return;
  // Still the size the terminal took on an earlier request (continued
  // after a stop that did not give it back, or told of the continue twice):
  // nothing to ask anew, and that size is not the one to give back.
  if (sizeBackStep_ >= 0 && (before == sizeAsked_ || before == sizeTaken_)) return;
  // A grow request never shrinks a dimension.
  TerminalSize asked{std::max(before.rows, needed_.rows),
                     std::max(before.columns, needed_.columns)};
  sizeAsked_ = asked;
  sizeTaken_ = {};
  if (sizeBackStep_ < 0) {
    sizeBackStep_ = AddEmergencySizeBack(before, asked, {});
    undo_.record(sizeBackStep_, [this] { sizeBackStep_ = -1; });
  } else {
    UpdateEmergencySizeBack(sizeBackStep_, before, asked, {});
  }
  // Waits until the terminal has acted on it, cut short by its SIGWINCH.
  sigset_t resizeOnly = TerminalSignals::WaitMask();
  sigaddset(&resizeOnly, SIGTSTP);
  sigaddset(&resizeOnly, SIGCONT);
  TerminalSize now = RequestSize(device_.fd(), asked, before, nullptr, &resizeOnly);
  if (now != before && now != asked) {
    sizeTaken_ = now;
    UpdateEmergencySizeBack(sizeBackStep_, before, asked, now);
  }
  // A window that was asked to grow and did not may have no room on its
  // screen: the notice says that a smaller font helps too.
  if (now.rows < needed_.rows || now.columns < needed_.columns) {
    renderer_->noticeFor(NoticePlace::kWindowNotGrown);
  }
}

std::string FullScreen::consoleEntry() const {
  return std::string(consoleEightBit_ ? kConsoleUtf8 : std::string_view());
}

// A Linux console has no window to enlarge: an 8 x 8 font gives it the
// rows, as the VGA's 8 x 8 character set did, where the console takes the
// font and then has the size. Its own font, read anew before each switch,
// is put back with the full screen, and by the emergency restore.
void FullScreen::growConsole(TerminalSize before) {
  if (before == consoleRefused_ || !consoleFont_.keepAnew()) return;
  if (consoleFont_.mostRowsWith8x8(before.rows) < needed_.rows ||
      consoleFont_.mostColumnsWith8x8(before.columns) < needed_.columns) {
    renderer_->noticeFor(NoticePlace::kConsoleAtSmallest);
    return;
  }
  if (fontStep_ < 0) {
    fontStep_ = AddEmergencyFont(consoleFont_);
    undo_.record(fontStep_, [this] { fontStep_ = -1; });
  }
  if (!consoleFont_.switchTo8x8(Font8x8(), Cp437Characters())) {
    consoleRefused_ = before;
    return;
  }
  // The rows the font's height gives are the console's own reckoning: a
  // font that leaves it too small is put back at once, and not tried again
  // at that size.
  TerminalSize now = device_.size();
  if (now.rows < needed_.rows || now.columns < needed_.columns) {
    consoleFont_.restore();
    consoleRefused_ = before;
    renderer_->noticeFor(NoticePlace::kConsoleAtSmallest);
  }
}

void FullScreen::leave() {
  if (!taken()) return;
  undo_.undoTo(mark_);
  mark_ = kNone;
}

void FullScreen::repaint() {
  if (taken()) renderer_->repaintFromClear();
}

void FullScreen::resume() {
  if (!taken()) return;
  if (sizeBackStep_ >= 0 || fontStep_ >= 0) requestSize(nullptr);
  renderer_->forgetCursor();
  // Drawn anew whatever the size: a terminal of no size (0 x 0) reports the
  // same one after the stop.
  renderer_->repaintFromClear();
  shownSize_ = TerminalSize{};
}

void FullScreen::resize(TerminalSize size) {
  if (size.rows <= 0 || size.columns <= 0) return;
  CheckCells(size);
  try {
    renderer_->resize(size);
  } catch (const std::bad_alloc&) {
    throw NoMemoryForScreen(size);
  }
}

void FullScreen::followSize() {
  bool resized = TerminalSignals::TakeResize();
  TerminalSize now = device_.size();
  if (!resized && now == shownSize_) return;
  // A console made smaller under the program (another program on another
  // console put back the font they share) is given its rows again.
  if (consoleFont_.console() && now != shownSize_ && now.rows > 0 &&
      (now.rows < needed_.rows || now.columns < needed_.columns)) {
    growConsole(now);
    now = device_.size();
  }
  resize(now);
  shownSize_ = now;
  // After any change of size nothing on the terminal is trusted.
  renderer_->repaintFromClear();
}

void FullScreen::present(const ScreenView& view) {
  takeContinue();
  if (!taken()) return;
  followSize();
  draw(view);
}

void FullScreen::draw(const ScreenView& view) {
  std::string drawn;
  try {
    renderer_->show(view, drawn);
  } catch (const std::bad_alloc&) {
    throw NoMemoryForScreen(device_.size());
  }
  device_.write(drawn);
}

}  // namespace zuvuza
