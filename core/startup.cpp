#include "core/startup.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "adev/adev_blocks.h"
#include "adev/adev_file.h"
#include "adev/adev_q.h"
#include "adev/osc_watch.h"
#include "adev/adev_export.h"
#include "adev/adev_table.h"
#include "adev/stab_live_run.h"
#include "core/hook_events.h"
#include "core/main_loop.h"
#include "core/options.h"
#include "core/pictures.h"
#include "core/status_builder.h"
#include "core/service_status.h"
#include "display/video.h"
#include "log/log.h"
#include "net/relay.h"
#include "net/tcp_device.h"
#include "net/status_server.h"
#include "net/time_feed.h"
#include "platform/console.h"
#include "platform/console_choice.h"
#include "platform/events.h"
#include "platform/hook_runner.h"
#include "platform/serial_device.h"
#include "platform/service_notify.h"
#include "screen/graph.h"
#include "screen/layout.h"
#include "screen/plot_q.h"
#include "screen/video_mode.h"
#include "serial/capture.h"
#include "serial/com.h"
#include "state/counters.h"
#include "state/rcvr_status.h"
#include "state/run_switches.h"
#include "state/signal_requests.h"
#include "tsip/reader.h"

namespace vdoc {

bool init_queues() {
  std::printf("Initializing memory...");
  std::fflush(stdout);  // a progress line, seen (in the journal too) when written
  if (!adev_q) {
    adev_q = new (std::nothrow) AdevEntry[ADEV_Q_ALLOC];
    if (!adev_q) {
      error_line("*** ERROR:  could not allocate %ld x %d byte adev queue", static_cast<long>(ADEV_Q_ALLOC),
                  static_cast<int>(sizeof(AdevEntry)));
      return false;
    }
  }
  adev_state.adev_q_in = adev_state.adev_q_out = adev_state.adev_q_count = 0;
  for (int i = 0; i < ADEV_Q_SLOTS; ++i) adev_q[i] = AdevEntry{0.0f, 0.0f};
  adev_blocks_forget();

  if (!plot.plot_q) {
    plot.plot_q.reset(new (std::nothrow) PlotEntry[PLOT_Q_ALLOC]);
    if (!plot.plot_q) {
      error_line("*** ERROR:  could not allocate %ld x %d byte plot queue", static_cast<long>(PLOT_Q_ALLOC),
                  static_cast<int>(sizeof(PlotEntry)));
      return false;
    }
  }
  plot.plot_q_in = plot.plot_q_out = 0;
  plot.plot_q_count = 0;
  plot.plot_q_wrapped = false;
  for (int i = 0; i < PLOT_Q_SIZE; ++i) plot.plot_q[i] = PlotEntry{0, 0, 0, 0, 0, 0};
  std::printf("\nDone...\n");
  return true;
}

void shutdown() {
  service_stopping();
  // The final stability tables, in their fixed order.
  adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_ADEV, adev_state.pps_adev_table);
  adev_log_table(adev_state.pps_adev_table);
  adev_fill_table(ADEV_KIND_OSC, ADEV_TYPE_OADEV, adev_state.osc_adev_table);
  adev_log_table(adev_state.osc_adev_table);
  adev_fill_table(ADEV_KIND_OSC, ADEV_TYPE_ADEV, adev_state.osc_adev_table);
  adev_log_table(adev_state.osc_adev_table);
  adev_fill_table(ADEV_KIND_PPS, ADEV_TYPE_OADEV, adev_state.pps_adev_table);
  adev_log_table(adev_state.pps_adev_table);
  live_stability_log_tables();

  log_close();
  com_close();
  capture_close();
  relay_stop();  // after the reader has stopped feeding it
  time_feed_stop();
  leave_video();
  hook_stop(std::chrono::milliseconds(HOOK_GRACE_MS));

  if (counters.com_errors != 0) std::printf("*** %lu COM PORT ERRORS!!!\n", static_cast<unsigned long>(counters.com_errors.load()));
  if (counters.math_errors != 0) std::printf("*** %lu MATH ERRORS!!!\n", static_cast<unsigned long>(counters.math_errors.load()));
  if (rcvr_status.bad_offsets != 0)
    std::printf("*** %lu NaN OR INFINITE OFFSETS FROM THE RECEIVER (the last good value kept)\n",
                static_cast<unsigned long>(rcvr_status.bad_offsets));
  if (counters.log_write_errors != 0)
    std::printf("*** %lu LOG WRITE ERRORS!!!\n", static_cast<unsigned long>(counters.log_write_errors));
  if (counters.capture_write_errors != 0)
    std::printf("*** %lu CAPTURE WRITE ERRORS!!!\n", static_cast<unsigned long>(counters.capture_write_errors.load()));
  if (hook_failures() != 0)
    std::printf("*** %lu HOOK FAILURES (see standard error)\n", static_cast<unsigned long>(hook_failures()));
  if (counters.com_reconnects != 0)
    std::printf("*** %lu serial reconnects\n", static_cast<unsigned long>(counters.com_reconnects.load()));
  if (counters.relay_clients_dropped != 0)
    std::printf("*** %lu relay clients disconnected for not keeping up\n",
                static_cast<unsigned long>(counters.relay_clients_dropped.load()));
  if (counters.relay_clients_refused != 0)
    std::printf("*** %lu relay clients refused (%d already connected)\n",
                static_cast<unsigned long>(counters.relay_clients_refused.load()), RELAY_MAX_CLIENTS);
  if (counters.relay_input_bytes != 0)
    std::printf("*** %llu bytes from relay clients discarded\n",
                static_cast<unsigned long long>(counters.relay_input_bytes.load()));
  std::printf("%lu packets.  %lu bad packets\n", static_cast<unsigned long>(counters.packet_count),
              static_cast<unsigned long>(counters.bad_packet_count));
  if (counters.packet_count == 0 && com_over_network())
    std::printf("*** No packets from the receiver through %s: does the server there reach the receiver (its serial "
                "port, at 9600 baud 8N1)?\n",
                com_device_name().c_str());
  else if (counters.packet_count == 0 && com_live_receiver())
    std::printf("*** No packets from the receiver: a wrong port, a loose or wrong cable, or a line not at 9600 baud 8N1?\n");
  print_osc_summary();
  std::fflush(stdout);
}

namespace {

// The raw byte stream as the reader reads it: the capture file, then the
// relay's clients.
void tap_received(const uint8_t* data, size_t n) {
  capture_write(data, n);
  relay_feed(data, n);
}

// The snapshots, then the server that reads them.
bool start_status_service(std::string& error) {
  NetAddress where;
  if (!parse_status_address(options.status_listen, where, error)) {
    error = "/n=" + options.status_listen + ": " + error;
    return false;
  }
  start_status_snapshots();
  if (!start_status_server(where, error)) return false;
  if (net_address_is_wildcard(where))
    event_report(EVENT_NOTE, EVENT_WARNING, "the status server listens on %s: the receiver's status is visible from the network",
                 net_address_text(where).c_str());
  return true;
}

}  // namespace

int start_up(int argc, char** argv) {
  ignore_write_signals();
  // Each line of standard output is seen when written, also where it is a
  // pipe or the journal and not a terminal.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Exactly these two words, before any option takes effect: nothing is
  // opened, created or sent.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      print_usage(nullptr);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      print_version();
      return 0;
    }
  }
  // The whole command line is read before anything is opened: a refused
  // argument leaves no log behind and sends nothing.
  for (int i = 1; i < argc; ++i) {
    std::string why;
    if (parse_option(argv[i], &why) != 0) {
      print_usage(argv[i], why);
      return 1;
    }
  }
  run_switches = run_switches_from(options);
  if (options.log_at_start) log_open();
  if (log_held_elsewhere()) {
    error_line("*** ERROR: %s: another vdoc is writing this log in this folder", log_file_name);
    return 1;
  }

  log_state.log_in_blocks = options.batch;  // set here: /l may come before /b
  // A batch run is off-screen: no pixel surface until a picture is asked for.
  set_lazy_pixels(options.batch);
  // Nor is it ever painted unless the run writes pictures or serves them.
  set_pixels_unseen(options.batch && options.picture_times.empty() && !options.status_server);
  compute_layout();
  serial_state.com_q_in = 0;
  serial_state.com_q_out = 0;
  counters.com_errors = 0;
  fill_blank_line();
  if (!init_queues()) return 1;
  if (adev_mode.adev_from_file) adev_read_file(adev_mode.adev_file_name);
  std::string why;
  if (options.device_path.rfind("tcp:", 0) == 0) {
    std::unique_ptr<SerialDevice> device = make_tcp_device(options.device_path.substr(4), why);
    if (!device) {
      error_line("*** ERROR: Cannot reach the receiver: %s: %s", options.device_path.c_str(), why.c_str());
      log_close();
      return 1;
    }
    com_attach(std::move(device));
  }
  if (com_find(why) == 0) {
    if (options.device_path.rfind("tcp:", 0) == 0) {
      error_line("*** ERROR: Cannot reach the receiver: %s", why.c_str());
    } else {
      error_line("*** ERROR: No serial port found.");
      error_line("%s", why.c_str());
    }
    log_close();
    return 1;
  }
  if (!capture_open(why)) {
    error_line("*** ERROR: %s", why.c_str());
    com_close();
    log_close();
    return 1;
  }
  if (options.relay) {
    std::string where;
    if (!relay_start(options.relay_target, where, why)) {
      error_line("*** ERROR: Cannot start the relay: %s", why.c_str());
      com_close();
      log_close();
      return 1;
    }
    std::printf("Relaying the receiver's bytes on %s\n", where.c_str());
    std::fflush(stdout);  // clients may wait for this line
  }

  if (!options.time_feeds.empty()) {
    // A recording's or a batch run's times are not the time now.
    if (options.batch || !com_live_receiver()) {
      event_report(EVENT_NOTE, EVENT_WARNING,
                   "/k ignored: the receiver's time is not the time now in a replay or a batch run");
    } else if (!time_feed_start(options.time_feeds, why)) {
      error_line("*** ERROR: Cannot feed the time: %s", why.c_str());
      relay_stop();
      com_close();
      log_close();
      return 1;
    }
  }
  if (options.status_server && !start_status_service(why)) {
    error_line("*** ERROR: %s", why.c_str());
    relay_stop();
    com_close();
    log_close();
    return 1;
  }
  // Last: the runners' threads are stopped only by shutdown.
  if (!hook_events_start(why)) {
    error_line("*** ERROR: cannot run the hook %s", why.c_str());
    stop_status_server();
    relay_stop();
    com_close();
    log_close();
    return 1;
  }

  install_break_handlers(&serial_state.break_flag, &log_reopen_request);
  const ConsoleKind console_kind = open_console(options.batch, options.text_mode != 0);
  if (console_kind == CONSOLE_TERMINAL) run_switches.text_mode = 2;
  // Nobody sees the pixels of an off-screen run until a picture is asked for.
  if (console_kind == CONSOLE_OFFSCREEN) set_lazy_pixels(true);
  enter_video();
  com_set_tap(tap_received);
  com_open();
  service_ready();
  service_status_update(false);
  draw_axes();
  if (!log_state.log_file) log_show_label();  // OFF, or ERROR while a wanted log cannot be opened
  return -1;
}

int vdoc_main(int argc, char** argv) {
  const int status = start_up(argc, argv);
  if (status >= 0) return status;
  main_loop();
  stop_status_server();
  // The run's records asked for at exit: records not written fail the run.
  const bool exported = !options.export_at_exit || export_run_records();
  shutdown();
  // A picture asked for and not made fails the run.
  if (!pictures_finish() || !exported) return 1;
  // A batch run makes a log to be kept: one with lines missing is a failure.
  if (options.batch && log_incomplete()) return EXIT_LOG_INCOMPLETE;
  // Ended in order by the loss of its terminal rather than by request, it
  // has the status a shell gives a program that SIGHUP ended.
  return break_signal() == SIGHUP ? 128 + SIGHUP : 0;
}

}  // namespace vdoc
