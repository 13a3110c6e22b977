// The order inside each folder of src/, bottom to top, as its README gives it: a file
// includes only files of its own rank and of those below. An entry is a file without
// its extension, relative to the folder ("machine" for pc/machine.h and machine.cpp),
// or a subfolder ("lines/"), which may have ranks of its own.
//
// A new file goes in the rank of its row in the folder's README. Until it is ranked it
// stands beside the order: neither what it includes nor what includes it is checked.
#pragma once

#include <string>
#include <vector>

namespace include_rules {

struct FolderRanks {
  std::string folder;                           // "pc", "host/terminal"
  std::vector<std::vector<std::string>> ranks;  // bottom to top
  std::string rule = "";                        // said beside each breach; the README's order if empty
};

inline const std::vector<FolderRanks> kFolderRanks = {
    {"base", {{"types", "str255", "globals", "protocol_names"}, {"hex", "wrap_text"}, {"quote"}, {"settings"}}},
    // Constants and small parts, the chips (each sees a board of its own, never the
    // machine), the machine that owns them, the program's API over the current machine.
    {"pc",
     {{"time", "registers", "bios_data", "uart_registers", "pic_registers", "video_ports", "game_port_bits",
       "scan_codes", "memory", "cp437", "port_bus", "scheduler", "host", "serial_device", "serial_tap", "keyboard"},
      {"uart_8250", "pic_8259", "game_port", "video", "console", "screen_dump"},
      {"machine"},
      {"api"}}},
    {"elm", {{"link"}, {"frames"}, {"plain_reply"}, {"code_reply"}}},
    {"dtc", {{"dtc"}, {"descriptions", "format"}}},
    {"input", {{"events", "timer_tick"}, {"joystick"}, {"gamepad"}, {"controller"}}},
    {"screen", {{"save_stack", "adapter"}, {"window"}, {"code_list", "main_menu"}}},
    {"lcd", {{"lcd"}, {"code_list", "main_menu", "message_box"}}},
    {"ops", {{"ui"}, {"obd"}, {"describe"}}},
    {"app", {{"displays"}, {"app"}}},
    {"report",
     {{"unit_messages"},
      {"answers"},
      {"section"},
      {"beyond_codes"},
      {"read", "ask", "read_beyond_codes"},
      {"describe", "print", "print_text", "print_json"},
      {"verdict"},
      {"print_beyond_codes_text", "print_beyond_codes_json", "history"},
      {"report"}}},
    {"obd",
     {{"pids", "pid_table", "test_ids", "vin", "code_runs"},
      {"descriptions", "engine_codes", "emission_codes", "transmission_codes", "p2_engine_codes", "hybrid_codes",
       "network_codes"}}},
    {"live", {{"options"}, {"poll"}, {"log"}, {"table", "plot"}, {"live"}}},
    {"devices",
     {{"protocol", "toml_guard", "toml_reader", "command_log", "bit_line", "lcd_display", "analog_joystick",
       "gamepad_pro", "engine"},
      {"scenario", "serial_trace", "lcd_text"},
      {"obd_car", "obd_beyond_codes", "input_script"},
      {"elm_chip", "elm_format"},
      {"chip_board"},
      {"elm_device", "replay_chip", "controller_verbs"},
      {"controller_verbs_register"}}},
    // What the host's parts share (its clock, files, the parsed wiring), then the lines,
    // the terminal and the controllers, each for itself, then the runs that put them
    // together.
    {"host",
     {{"crash_guard", "device_access", "elmsim_options", "environment", "linux_options", "posix_host", "scenario_file",
       "screen_env", "served_line", "termios_speeds", "text_file", "trace_file", "wiring"},
      {"lines/", "terminal/", "controllers/"},
      {"run", "elm_server"}}},
    {"host/lines",
     {{"stream_line", "builtin_devices", "trace_recorder", "search_progress"},
      {"tty_line", "tcp_line"},
      {"adapter_search"},
      {"serial_lines"}}},
    {"host/terminal",
     {{"terminfo_probe", "key_decode", "cell_renderer", "lcd_panel", "terminal_updater"},
      {"curses_screen", "lcd_terminal_panel"},
      {"terminal"}}},
};

}  // namespace include_rules
