// Key commands through do_key: prompts, confirmations, the filter menu,
// Escape, and the commands on the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "adev/adev_q.h"
#include "core/options.h"
#include "display/video.h"
#include "keys/keys.h"
#include "log/log.h"
#include "state/position_state.h"
#include "screen/graph.h"
#include "screen/plot_q.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"
#include "support/key_session.h"

using namespace vdoc;
using namespace vdoc::test;

namespace {

constexpr int PROMPT_ROW = 468 / 16;  // the plot area's first text row on the medium screen
const std::string again_d = "Press 'd' again if you are sure...";
const std::string ignore = "Press any other key to ignore...";

Bytes cmd(std::initializer_list<uint8_t> payload) { return frame(0x8E, Payload().raw(payload)); }
Bytes pps_settings(uint8_t enable, uint8_t edge) {
  return frame(0x8E, Payload().raw({0x4A, enable, 0x00, edge}).dbl(options.cable_delay).single(300.0f));
}

}  // namespace

TEST(Keys, DisciplineTogglesOnTheSecondPress) {
  KeySession s;
  EXPECT_EQ(s.press('d'), 0);
  EXPECT_EQ(pending_key, 'd');
  EXPECT_TRUE(shows(0, PROMPT_ROW, 0, "This will disable oscillator Disciplining", 12));
  EXPECT_TRUE(shows(0, PROMPT_ROW + 1, 0, "   ", 7));
  EXPECT_TRUE(shows(0, PROMPT_ROW + 2, 0, again_d, 12));
  EXPECT_TRUE(shows(0, PROMPT_ROW + 3, 0, ignore, 12));
  EXPECT_TRUE(s.take_sent().empty());
  EXPECT_EQ(s.console.bells, 0);

  EXPECT_EQ(s.press('d'), 0);
  EXPECT_EQ(s.console.bells, 1);
  EXPECT_EQ(pending_key, 0);
  EXPECT_FALSE(rcvr_status.disc_enabled);
  EXPECT_EQ(s.take_sent(), cmd({0xA3, 4}));

  s.press('d');
  EXPECT_TRUE(shows(0, PROMPT_ROW, 0, "This will enable oscillator Disciplining", 12));
  EXPECT_TRUE(shows(0, PROMPT_ROW, 40, " ", 7));  // the longer disable text is gone
  s.press('D');  // capitals are folded
  EXPECT_TRUE(rcvr_status.disc_enabled);
  EXPECT_EQ(s.take_sent(), cmd({0xA3, 5}));
}

TEST(Keys, CapitalLetterPromptsWithTheFoldedKey) {
  KeySession s;
  s.press('D');
  EXPECT_EQ(pending_key, 'd');
  EXPECT_TRUE(shows(0, PROMPT_ROW + 2, 0, again_d, 12));
}

TEST(Keys, AnotherKeyOnlyCancelsThePrompt) {
  KeySession s;
  s.press('d');
  EXPECT_EQ(s.press('k'), 0);
  EXPECT_EQ(pending_key, 0);  // no k prompt yet
  EXPECT_EQ(s.console.bells, 0);
  EXPECT_TRUE(rcvr_status.disc_enabled);
  s.press('k');
  EXPECT_EQ(pending_key, 'k');
  EXPECT_TRUE(shows(0, PROMPT_ROW, 0, "This will cold start (power up) reset the unit", 12));
  EXPECT_TRUE(shows(0, PROMPT_ROW + 2, 0, "Press 'k' again if you are sure...", 12));
  EXPECT_TRUE(s.take_sent().empty());
  s.press('k');
  EXPECT_EQ(s.take_sent(), frame(0x1E, Payload().u8(0x4B)));
}

TEST(Keys, NothingIsSentWhenAPromptIsCancelled) {
  // Each confirm key opened, then closed by a key of every other kind.
  const char confirm_keys[] = "deghjkpsuwz+-^!";
  const int cancellers[] = {'x', 'c', 'a', '1', KEY_ESCAPE, KEY_END, KEY_HOME, 'q'};
  KeySession s;
  const int adev_type_before = adev_mode.adev_type;
  for (const char* k = confirm_keys; *k; ++k) {
    for (int other : cancellers) {
      if (other == *k) continue;
      s.press(*k);
      ASSERT_EQ(pending_key, *k);
      EXPECT_EQ(s.press(other), 0) << *k << " then " << other;
      EXPECT_EQ(pending_key, 0) << *k << " then " << other;
    }
  }
  EXPECT_TRUE(s.take_sent().empty());
  EXPECT_EQ(s.console.bells, 0);
  EXPECT_TRUE(rcvr_status.disc_enabled);
  EXPECT_FALSE(keys_state.manual_holdover);
  EXPECT_TRUE(run_switches.pps_enable);
  EXPECT_TRUE(graph.float_zero_ref);
  EXPECT_TRUE(graph.show_sat_graph);  // c closed a prompt instead of acting
  EXPECT_EQ(adev_mode.adev_type, adev_type_before);
}

TEST(Keys, ConfirmedCommandsSendTheirPackets) {
  struct Case {
    char key;
    const char* prompt;
    Bytes line;
  };
  const Case cases[] = {
      {'e', nullptr, cmd({0x4C, 0xFF})},
      {'g', "This will reference the PPS signal to GPS time", concat({cmd({0xA2, 0x00}), cmd({0xA2})})},
      {'u', "This will reference the PPS signal to UTC time", concat({cmd({0xA2, 0x03}), cmd({0xA2})})},
      {'h', "This will enter user Holdover mode", cmd({0xA3, 2})},
      {'h', "This will exit user Holdover mode", cmd({0xA3, 3})},
      {'j', "This will Jam sync the PPS output to GPS time", cmd({0xA3, 0})},
      {'w', "This will Warm reset and self-test the unit", frame(0x25, Payload())},
      {'!', "This will hard reset the unit to the Factory state", frame(0x1E, Payload().u8(0x46))},
      {'p', "This will disable the PPS signal", pps_settings(0, 0)},
      {'p', "This will enable the PPS signal", pps_settings(1, 0)},
      {'-', "This will sync the PPS falling edge to the time signal", pps_settings(1, 1)},
      {'p', "This will disable the PPS signal", pps_settings(0, 1)},
      {'+', "This will sync the PPS rising edge to the time signal", pps_settings(1, 0)},
      {'s', "This will start a Survey and save the results",
       concat({frame(0x8E, Payload().raw({0xA9, 1, 1}).u32(2000).u32(0)), cmd({0xA6, 0x00})})},
      {'^', "This will sync the OSC falling edge to the time signal", cmd({0xA1, 1})},
      {'z', "This will lock the dac and temp plot Zero reference", Bytes{}},
      {'z', "This will float the dac and temp plot Zero reference", Bytes{}},
  };
  KeySession s;
  for (const Case& c : cases) {
    s.press(c.key);
    const int description_cells = c.prompt ? static_cast<int>(std::string(c.prompt).size()) : 0;
    if (c.prompt) {
      EXPECT_TRUE(shows(0, PROMPT_ROW, 0, c.prompt, 12)) << c.key;
    }
    // The row is cleared first, so a shorter description leaves no tail behind.
    EXPECT_TRUE(shows(0, PROMPT_ROW, description_cells, "  ", 7)) << c.key;
    EXPECT_TRUE(s.take_sent().empty()) << c.key;
    s.press(c.key);
    EXPECT_EQ(s.take_sent(), c.line) << c.key << " " << (c.prompt ? c.prompt : "");
  }
  EXPECT_EQ(s.console.bells, static_cast<int>(std::size(cases)));
  EXPECT_FALSE(keys_state.manual_holdover);
  EXPECT_EQ(rcvr_status.pps_edge, 0);
  EXPECT_TRUE(graph.float_zero_ref);
}

TEST(Keys, JamSyncNamesUtcWhenThePpsIsReferencedToUtc) {
  rcvr_status.timing_mode = 0x02;
  KeySession s;
  s.press('j');
  EXPECT_TRUE(shows(0, PROMPT_ROW, 0, "This will Jam sync the PPS output to UTC time", 12));
}

TEST(Keys, SurveyLengthComesFromTheOption) {
  options.survey_fixes = 4112;
  KeySession s;
  s.type("ss");
  EXPECT_EQ(s.take_sent(), concat({frame(0x8E, Payload().raw({0xA9, 1, 1}).u32(4112).u32(0)), cmd({0xA6, 0x00})}));
}

TEST(Keys, OscillatorEdgeKeySendsTheEdgeItsPromptNames) {
  // The receiver kept a falling edge from an earlier session; the option
  // copy still says rising.
  rcvr_status.osc_edge = 1;
  KeySession s;
  s.press('^');
  EXPECT_TRUE(shows(0, PROMPT_ROW, 0, "This will sync the OSC rising edge to the time signal", 12));
  s.press('^');
  EXPECT_EQ(s.take_sent(), cmd({0xA1, 0}));
  EXPECT_EQ(run_switches.osc_polarity, 0);
}

TEST(FilterMenu, EachFilterKeyTogglesOneFilterAndClosesTheMenu) {
  struct Case {
    char key;
    uint8_t* filter;
  };
  PositionState& f = position_state;
  const Case cases[] = {{'p', &f.pv_filter}, {'S', &f.static_filter}, {'a', &f.alt_filter}, {'k', &f.kalman_filter}};
  KeySession s;
  const int adev_type_before = adev_mode.adev_type;
  for (const Case& c : cases) {
    const uint8_t before = *c.filter;
    s.press('f');
    EXPECT_EQ(pending_key, 'f');
    EXPECT_TRUE(shows(0, PROMPT_ROW, 0, "Enter filter to toggle: (P)v (S)tatic (A)ltitude (K)alman", 12));
    EXPECT_TRUE(shows(0, PROMPT_ROW + 2, 0, "          ", 7));  // no "again" line
    EXPECT_TRUE(shows(0, PROMPT_ROW + 3, 0, ignore, 12));
    EXPECT_EQ(s.press(c.key), 0);
    EXPECT_EQ(pending_key, 0) << c.key;
    EXPECT_EQ(*c.filter, before ? 0 : 1) << c.key;
    EXPECT_EQ(s.take_sent(), frame(0x70, Payload().raw({f.pv_filter, f.static_filter, f.alt_filter, f.kalman_filter}))) << c.key;
  }
  EXPECT_EQ(s.console.bells, 0);
  // The menu's keys have their own meaning when the menu is closed.
  EXPECT_EQ(adev_mode.adev_type, adev_type_before);
}

TEST(FilterMenu, SecondFClosesWithTheBellAndSendsNothing) {
  KeySession s;
  s.type("ff");
  EXPECT_EQ(pending_key, 0);
  EXPECT_EQ(s.console.bells, 1);
  EXPECT_TRUE(s.take_sent().empty());
  // Any other key closes the menu without toggling.
  s.type("fc");
  EXPECT_EQ(pending_key, 0);
  EXPECT_TRUE(graph.show_sat_graph);
  EXPECT_EQ(position_state.pv_filter, 1);
  EXPECT_TRUE(s.take_sent().empty());
}

TEST(HelpKey, KeyWithoutCommandShowsHelpAndTheNextOneClosesIt) {
  KeySession s;
  s.press('x');
  EXPECT_EQ(pending_key, '?');
  EXPECT_TRUE(shows(0, PROMPT_ROW - 1, 0, "Vellacor's Disciplined Oscillator Controller Program.", 9));
  s.press('x');
  EXPECT_EQ(pending_key, 0);
  EXPECT_EQ(s.console.bells, 1);
  // c closes the help without its own action and without the bell.
  s.press('?');
  EXPECT_EQ(pending_key, '?');
  s.press('c');
  EXPECT_EQ(pending_key, 0);
  EXPECT_TRUE(graph.show_sat_graph);
  EXPECT_EQ(s.console.bells, 1);
  // A confirm key closes the help and opens no prompt of its own.
  s.type("xd");
  EXPECT_EQ(pending_key, 0);
  EXPECT_TRUE(s.take_sent().empty());
  // '1' has no command and does not call up the help either.
  s.press('1');
  EXPECT_EQ(pending_key, 0);
}

TEST(IdleKeys, DisplaySwitchesActAtOnce) {
  KeySession s;
  s.press('c');
  EXPECT_FALSE(graph.show_sat_graph);
  s.press('o');
  EXPECT_TRUE(graph.show_osc_graph);
  s.press('a');
  EXPECT_EQ(adev_mode.adev_type, 0);
  s.press('A');
  EXPECT_EQ(adev_mode.adev_type, 1);
  adev_mode.adev_type = 7;
  s.press('a');
  EXPECT_EQ(adev_mode.adev_type, 0);
  s.press('r');
  EXPECT_EQ(pending_key, 0);
  EXPECT_TRUE(s.take_sent().empty());
  EXPECT_EQ(s.console.bells, 0);
}

// The keys change the run's switches; the options keep what the command
// line gave, for whoever reads them later.
TEST(Keys, SwitchesChangeWhileTheOptionsStayAsGiven) {
  KeySession s;
  s.type("pp^^i");
  EXPECT_FALSE(run_switches.pps_enable);
  EXPECT_EQ(run_switches.osc_polarity, 1);
  EXPECT_EQ(run_switches.plot_interval, 10.0f);
  EXPECT_TRUE(options.pps_enable);
  EXPECT_EQ(options.osc_polarity, 0);
  EXPECT_EQ(options.plot_interval, 1.0f);
}

TEST(IdleKeys, PlotIntervalSwitchesBetweenOneAndTenSeconds) {
  const struct {
    float before, after;
  } cases[] = {{1.0f, 10.0f}, {10.0f, 1.0f}, {2.5f, 1.0f}};
  KeySession s;
  for (const auto& c : cases) {
    run_switches.plot_interval = c.before;
    s.press('i');
    EXPECT_EQ(run_switches.plot_interval, c.after) << c.before;
  }
  // With a prompt showing, i only closes it.
  s.type("di");
  EXPECT_EQ(run_switches.plot_interval, 1.0f);
  EXPECT_EQ(pending_key, 0);
}

TEST(IdleKeys, LOpensAndClosesTheLog) {
  const auto dir = std::filesystem::temp_directory_path() / ("vdoc-keys-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  {
    KeySession s;
    s.press('l');
    EXPECT_NE(log_state.log_file, nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir / log_file_name));
    s.press('L');
    EXPECT_EQ(log_state.log_file, nullptr);
  }
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
}

TEST(EscapeKey, LeavesOnlyWhenNothingShowsAndTheGraphIsLive) {
  KeySession s;
  s.press('d');
  EXPECT_EQ(s.press(KEY_ESCAPE), 0);  // closes the prompt
  EXPECT_EQ(pending_key, 0);
  EXPECT_TRUE(s.take_sent().empty());

  plot.plot_scrolled = true;
  s.press('x');
  EXPECT_EQ(s.press(KEY_ESCAPE), 0);  // back to live plotting, help closed
  EXPECT_EQ(pending_key, 0);
  plot.plot_scrolled = false;  // what returning to live plotting leaves behind
  EXPECT_EQ(s.press(KEY_ESCAPE), 1);
}

TEST(ScrollKeys, ScrollWithoutLeavingAndCloseWhatShows) {
  KeySession s;
  for (int k : {KEY_HOME, KEY_PG_UP, KEY_PG_DN, KEY_LEFT, KEY_RIGHT, KEY_END, 256 + 0x3B}) {
    s.press('x');
    EXPECT_EQ(s.press(k), 0) << k;
    EXPECT_EQ(pending_key, 0) << k;
  }
  // With no history PG UP, PG DN, LEFT and RIGHT are clamped with a bell;
  // closing the help screen with a scroll key rings none.
  EXPECT_EQ(s.console.bells, 4);
  EXPECT_TRUE(s.take_sent().empty());
}

TEST(GetKey, ExtendedKeyAsZeroAndScanCode) {
  KeySession s;
  s.console.push_key(0);
  s.console.push_key(0x4F);
  EXPECT_EQ(get_key(), KEY_END);
  s.console.push_key(KEY_PG_DN);
  EXPECT_EQ(get_key(), KEY_PG_DN);
  s.console.push_key('Q');
  EXPECT_EQ(get_key(), 'Q');
}

TEST(TextMode, PromptsAndHelpHaveTheirOwnPage) {
  run_switches.text_mode = 2;
  KeySession s;
  draw_text(5, 0, GREY, "panel text");
  s.press('d');
  EXPECT_EQ(screen.display_page, 1);
  EXPECT_EQ(screen.write_page, 0);
  EXPECT_TRUE(shows(1, 0, 0, "This will disable oscillator Disciplining", 12));
  EXPECT_TRUE(shows(1, 2, 0, again_d, 12));
  EXPECT_TRUE(shows(1, 3, 0, ignore, 12));
  EXPECT_TRUE(shows(0, 5, 0, "panel text", 7));  // the panels are not touched
  s.press('d');
  EXPECT_EQ(screen.display_page, 0);
  EXPECT_EQ(screen.write_page, 0);
  // A new prompt replaces the old one completely: the page is cleared.
  s.type("wx");
  s.press('f');
  EXPECT_TRUE(shows(1, 2, 0, std::string(34, ' '), 7));  // the "again" line of w is gone
  EXPECT_TRUE(shows(1, 3, 0, ignore, 12));
}

TEST(TextMode, EveryWayOfClosingShowsPageZeroAgain) {
  run_switches.text_mode = 2;
  // The last key of each closes what the keys before it opened.
  const std::string ways[] = {"dd", "dk", "dc", "d1", "d\x1b", "fp", "ff", "fx", "xx", "xc", "xd", "x\x1b"};
  KeySession s;
  for (const std::string& w : ways) {
    s.type(w.substr(0, w.size() - 1));
    EXPECT_EQ(screen.display_page, 1) << w;
    EXPECT_EQ(s.press(static_cast<unsigned char>(w.back())), 0) << w;
    EXPECT_EQ(screen.display_page, 0) << w;
    EXPECT_EQ(screen.write_page, 0) << w;
    EXPECT_EQ(pending_key, 0) << w;
  }
  s.press('x');
  s.press(KEY_END);
  EXPECT_EQ(screen.display_page, 0);
  plot.plot_scrolled = true;
  s.press('d');
  s.press(KEY_ESCAPE);
  EXPECT_EQ(screen.display_page, 0);
}
