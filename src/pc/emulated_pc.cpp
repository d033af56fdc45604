#include "pc/emulated_pc.h"

#include <algorithm>
#include <map>
#include <utility>

#include "pc/memory_files.h"
#include "pc/scripted_keyboard.h"
#include "pc/video_adapter.h"

namespace zuvuza {

struct EmulatedPc::Impl {
  Impl(PcConfig pcConfig, Monitor* externalMonitor, Keyboard* externalKeyboard,
       StandardFiles* externalFiles)
      : config(std::move(pcConfig)),
        ownMonitor(externalMonitor ? nullptr : std::make_unique<Monitor>()),
        ownKeyboard(externalKeyboard ? nullptr : std::make_unique<ScriptedKeyboard>(config.keys)),
        ownFiles(externalFiles ? nullptr : std::make_unique<MemoryFiles>(config.standardInput)),
        monitor(externalMonitor ? *externalMonitor : *ownMonitor),
        keyboard(externalKeyboard ? *externalKeyboard : *ownKeyboard),
        files(externalFiles ? *externalFiles : *ownFiles),
        video(config, monitor),
        ctrlCChecking(config.ctrlCChecking) {}

  // The one place the PC shows its screen: before it would wait.
  void presentBeforeWait() { monitor.present(video.screenView()); }

  // The polls of a program waiting for a key found nothing: show the screen
  // and sleep until the keyboard may have something.
  void idle() {
    presentBeforeWait();
    keyboard.wait();
  }

  // The next key, waiting for one; `shown`: the screen was just presented.
  BiosKey nextKey(bool shown = false) {
    for (;;) {
      if (keyboard.peek()) {
        emptyPolls = 0;
        return keyboard.take();
      }
      if (!shown) presentBeforeWait();
      shown = false;
      keyboard.wait();
    }
  }

  // What the BIOS keyboard service reports: the plain service knows no grey
  // keys and reports them as extended keys.
  static BiosKey AsReported(BiosKey key, bool enhanced) {
    if (!enhanced && key.character == 0xE0 && key.scanCode != 0) key.character = 0;
    return key;
  }

  PcConfig config;
  std::unique_ptr<Monitor> ownMonitor;
  std::unique_ptr<ScriptedKeyboard> ownKeyboard;
  std::unique_ptr<MemoryFiles> ownFiles;
  Monitor& monitor;
  Keyboard& keyboard;
  StandardFiles& files;
  VideoAdapter video;
  // The vectors set so far; every other one has no handler. A few are set
  // in a run, so the table is not kept whole.
  std::map<std::uint8_t, InterruptHandler> vectors;
  bool interruptsEnabled = true;
  bool ctrlCChecking = false;
  int emptyPolls = 0;  // polls in a row that found no key
  std::string noOutput;
};

EmulatedPc::EmulatedPc(PcConfig config)
    : impl_(std::make_unique<Impl>(std::move(config), nullptr, nullptr, nullptr)) {}

EmulatedPc::EmulatedPc(PcConfig config, Monitor& monitor, Keyboard& keyboard, StandardFiles& files)
    : impl_(std::make_unique<Impl>(std::move(config), &monitor, &keyboard, &files)) {}

EmulatedPc::~EmulatedPc() = default;

// ---- Video BIOS, INT 10h ----

void EmulatedPc::setMode(std::uint8_t mode) {
  impl_->video.setMode(mode);
}

void EmulatedPc::setCursorShape(std::uint8_t firstLine, std::uint8_t lastLine) {
  impl_->video.setCursorShape(firstLine, lastLine);
}

void EmulatedPc::setCursorPosition(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  impl_->video.setCursorPosition(page, row, column);
}

CursorInfo EmulatedPc::cursorPosition(std::uint8_t page) {
  return impl_->video.cursorPosition(page);
}

void EmulatedPc::selectPage(std::uint8_t page) {
  impl_->video.selectPage(page);
}

void EmulatedPc::scrollUp(std::uint8_t lines, std::uint8_t attribute, std::uint8_t top,
                          std::uint8_t left, std::uint8_t bottom, std::uint8_t right) {
  impl_->video.scrollUp(lines, attribute, top, left, bottom, right);
}

void EmulatedPc::writeCharacters(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                                 std::uint16_t count) {
  impl_->video.writeCharacters(page, character, attribute, count);
}

VideoStateInfo EmulatedPc::videoState() {
  return impl_->video.videoState();
}

void EmulatedPc::setPalette(std::span<const std::uint8_t, 17> registers) {
  impl_->video.setPalette(registers);
}

void EmulatedPc::loadFont8x8() {
  impl_->video.loadFont8x8();
}

std::optional<std::uint8_t> EmulatedPc::fontInformation() {
  return impl_->video.fontInformation();
}

EgaInformation EmulatedPc::egaInformation() {
  return impl_->video.egaInformation();
}

void EmulatedPc::selectScanLines(std::uint8_t al) {
  impl_->video.selectScanLines(al);
}

void EmulatedPc::setPaletteLoading(std::uint8_t al) {
  impl_->video.setPaletteLoading(al);
}

DisplayCombination EmulatedPc::displayCombination() {
  return impl_->video.displayCombination();
}

Functionality EmulatedPc::functionality() {
  return impl_->video.functionality();
}

// ---- Display hardware: the CRTC byte, video memory, ports, interrupts ----

std::uint8_t EmulatedPc::crtcPortLow() {
  return impl_->video.crtcPortLow();
}

std::span<std::uint8_t> EmulatedPc::videoMemory(std::uint16_t segment) {
  return impl_->video.memory(segment);
}

std::uint8_t EmulatedPc::readPort(std::uint16_t port) {
  return impl_->video.readPort(port);
}

void EmulatedPc::disableInterrupts() {
  impl_->interruptsEnabled = false;
}

void EmulatedPc::enableInterrupts() {
  impl_->interruptsEnabled = true;
}

// ---- Machine facts: the BIOS data area, the ROM, the Hercules check ----

// INT 11h: one diskette drive, and the video bits of the current mode.
std::uint16_t EmulatedPc::equipmentList() {
  return static_cast<std::uint16_t>(0x0001 | (impl_->video.equipmentVideoBits() << 4));
}

std::uint8_t EmulatedPc::keyboardStatus() {
  return impl_->config.enhancedKeyboard ? 0x10 : 0x00;
}

// An AT.
std::uint8_t EmulatedPc::machineModel() {
  return 0xFC;
}

bool EmulatedPc::herculesPresent() {
  return impl_->config.adapter == Adapter::Hercules;
}

// ---- Keyboard BIOS, INT 16h ----

// A program polling for a key in a loop waits for one: once kIdlePolls
// polls in a row have found none, each further empty poll shows the screen
// and sleeps until the keyboard may have something.
std::optional<BiosKey> EmulatedPc::keyWaiting(bool enhanced) {
  auto key = impl_->keyboard.peek();
  if (!key && impl_->emptyPolls >= kIdlePolls) {
    impl_->idle();
    key = impl_->keyboard.peek();
  }
  if (!key) {
    ++impl_->emptyPolls;
    return std::nullopt;
  }
  impl_->emptyPolls = 0;
  return Impl::AsReported(*key, enhanced);
}

BiosKey EmulatedPc::readKey(bool enhanced) {
  return Impl::AsReported(impl_->nextKey(), enhanced);
}

// ---- DOS, INT 21h: the console's services ----

bool EmulatedPc::isConsole(int handle) {
  switch (handle) {
    case 0:
      return !impl_->config.inputRedirected;
    case 1:
      return !impl_->config.outputRedirected;
    case 2:
      return true;
    default:
      return false;
  }
}

std::optional<std::uint8_t> EmulatedPc::readStandardInput() {
  if (impl_->config.inputRedirected) {
    // The read may wait: the screen is shown first, and again whenever the
    // wait ends without input (a change of size, a continue after a stop).
    do {
      impl_->presentBeforeWait();
    } while (!impl_->files.waitForInput());
    return impl_->files.readInput();
  }
  return impl_->nextKey().character;
}

void EmulatedPc::writeHandle(int handle, std::span<const std::uint8_t> bytes) {
  if (handle == 1 && impl_->config.outputRedirected) {
    impl_->files.write(1, bytes);
  } else if (handle == 1 || handle == 2) {
    for (std::uint8_t byte : bytes) impl_->video.teletype(byte);
  }
}

void EmulatedPc::directConsoleOutput(std::uint8_t character) {
  if (impl_->config.outputRedirected) {
    impl_->files.write(1, std::span<const std::uint8_t>(&character, 1));
  } else {
    impl_->video.teletype(character);
  }
}

void EmulatedPc::flushKeyboard() {
  impl_->keyboard.flush();
}

std::uint8_t EmulatedPc::flushAndReadKey() {
  impl_->keyboard.flush();
  impl_->presentBeforeWait();  // every key typed so far is gone: this waits
  return impl_->nextKey(true).character;
}

bool EmulatedPc::ctrlCChecking() {
  return impl_->ctrlCChecking;
}

void EmulatedPc::setCtrlCChecking(bool on) {
  impl_->ctrlCChecking = on;
}

InterruptHandler EmulatedPc::interruptVector(std::uint8_t vector) {
  auto set = impl_->vectors.find(vector);
  return set != impl_->vectors.end() ? set->second : InterruptHandler{};
}

void EmulatedPc::setInterruptVector(std::uint8_t vector, InterruptHandler handler) {
  impl_->vectors[vector] = std::move(handler);
}

// ---- DOS, INT 21h: the command tail and the date ----

// PSP:0081h holds at most 127 bytes including the CR: a longer tail is cut.
std::vector<std::uint8_t> EmulatedPc::commandTail() {
  const std::string& tail = impl_->config.commandTail;
  std::vector<std::uint8_t> bytes(tail.begin(),
                                  tail.begin() + std::min<std::size_t>(tail.size(), 126));
  bytes.push_back(0x0D);
  return bytes;
}

DosDate EmulatedPc::currentDate() {
  return impl_->config.date;
}

// ---- What tests and fuzz targets look at ----

std::uint8_t EmulatedPc::mode() const {
  return impl_->video.mode();
}
std::uint8_t EmulatedPc::columns() const {
  return impl_->video.columns();
}
std::uint8_t EmulatedPc::rows() const {
  return impl_->video.rows();
}
std::uint8_t EmulatedPc::activePage() const {
  return impl_->video.activePage();
}
bool EmulatedPc::showsStartScreen() const {
  return impl_->video.showsStartScreen();
}
std::uint16_t EmulatedPc::displaySegment() const {
  return impl_->video.displaySegment();
}
std::span<const std::uint8_t> EmulatedPc::shownCells() const {
  return impl_->video.pageCells(impl_->video.activePage());
}
std::size_t EmulatedPc::pageSize() const {
  return impl_->video.pageSize();
}
std::array<std::uint8_t, 17> EmulatedPc::palette() const {
  return impl_->video.palette();
}

namespace {

// Byte `part` (0 the character, 1 the attribute) of a cell of page 0; 0 for
// a place off the screen.
std::uint8_t CellByte(const EmulatedPc& pc, std::span<const std::uint8_t> page, int row, int column,
                      int part) {
  if (row < 0 || row >= pc.rows() || column < 0 || column >= pc.columns()) return 0;
  std::size_t offset = (std::size_t(row) * pc.columns() + column) * 2 + part;
  return offset < page.size() ? page[offset] : 0;
}

}  // namespace

std::uint8_t EmulatedPc::character(int row, int column) const {
  return CellByte(*this, impl_->video.pageCells(0), row, column, 0);
}

std::uint8_t EmulatedPc::attribute(int row, int column) const {
  return CellByte(*this, impl_->video.pageCells(0), row, column, 1);
}

CursorInfo EmulatedPc::cursor() const {
  return impl_->video.cursorPosition(impl_->video.activePage());
}

bool EmulatedPc::cursorShown() const {
  return impl_->video.cursorShown();
}

bool EmulatedPc::interruptsEnabled() const {
  return impl_->interruptsEnabled;
}

void EmulatedPc::raiseInterrupt(std::uint8_t vector) {
  InterruptHandler handler = interruptVector(vector);
  if (handler) handler();
}

const std::string& EmulatedPc::capturedOutput() const {
  return impl_->ownFiles ? impl_->ownFiles->output() : impl_->noOutput;
}

}  // namespace zuvuza
