/*
 * Puts a scripted console and a recording serial device in place of the real ones, so that each
 * key pressed runs do_key at once. Its effects are then read from the bytes sent and from the
 * screen cells.
 */
#include "support/key_session.h"

#include "display/video.h"
#include "keys/keys.h"
#include "support/harness.h"

namespace vdoc::test {

KeySession::KeySession() {
  prepare_program();
  set_console(&console);
  device_ = capture_commands();
}

// The console is a member and dies with the session, so the program must let go of it first.
KeySession::~KeySession() { set_console(nullptr); }

int KeySession::press(int key) {
  console.push_key(key);
  return do_key();
}

int KeySession::type(const std::string& keys) {
  int result = 0;
  // The cast keeps characters above 127 from becoming negative key codes. Empty keys give 0.
  for (char c : keys) result = press(static_cast<unsigned char>(c));
  return result;
}

// The device keeps its whole record and taken_ marks how much was handed out: with 10 taken and 14
// written, the last 4 come back.
Bytes KeySession::take_sent() {
  const Bytes all = device_->written();
  Bytes fresh(all.begin() + static_cast<long>(taken_), all.end());
  taken_ = all.size();
  return fresh;
}

}  // namespace vdoc::test

namespace vdoc::test {

::testing::AssertionResult shows(int page, int row, int col, const std::string& text, int colour) {
  // The text is compared first, so a colour is reported only for the right text.
  const std::string there = text_at(page, row, col, text.size());
  if (there != text)
    return ::testing::AssertionFailure() << "page " << page << " row " << row << " col " << col << " shows \""
                                         << there << "\", not \"" << text << "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = cell_at(page, row, col + static_cast<int>(i)).colour;
    if (c != colour)
      return ::testing::AssertionFailure() << "\"" << text << "\" has colour " << c << " at its character " << i
                                           << ", not " << colour;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vdoc::test
