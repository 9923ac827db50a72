/*
 * Reads the command line into the soak's settings and holds the help text that goes with it. CLI11
 * splits the arguments, but numbers arrive as text and are converted and checked here, so that a
 * refusal carries this program's own wording. Nothing is printed and no exception for a bad
 * argument leaves the parser: it ends up as a sentence in the result's error. A caller therefore
 * looks at the help flag and the error before it uses the options.
 */
#include "soak/soak_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <vector>

namespace norvane::soak {

namespace {

// True only when the whole text is one number that fits T: "12" passes, while "12k", "+5", " 5"
// and an empty text fail. `value` may be written even on failure, as "12k" stores 12.
template <class T>
bool ToNumber(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// A value that is wrong for its option: the parsed options' error holds the sentence already.
struct WrongValue {};

// A number option: its value read into `into` and held to `valid`.
template <class T, class Valid>
void Number(CLI::App& app, ParsedSoakOptions& parsed, const std::string& name, T& into,
            Valid valid) {
  // The callback runs during the parse, after Number has returned: `name` and `valid` are copied,
  // while `parsed` and `into` must outlive the parse. Triggering on parse handles each occurrence
  // at once, so a repeated option keeps its last value. Flags are stored only after all arguments
  // are read, so "--help --runs 0" gives the error and not the help.
  app.add_option_function<std::string>(name,
                                       [&parsed, name, &into, valid](const std::string& value) {
                                         if (!ToNumber(value, into) || !valid(into)) {
                                           parsed.error = "\"" + value +
                                                          "\" is no valid value for " + name +
                                                          "; see --help.";
                                           // Not a CLI11 error type, so it passes the handlers for
                                           // those and the sentence above survives.
                                           throw WrongValue{};
                                         }
                                       })
      ->trigger_on_parse();
}

}  // namespace

ParsedSoakOptions ParseSoakOptions(std::span<const std::string_view> args) {
  ParsedSoakOptions parsed;
  SoakOptions& o = parsed.options;
  CLI::App app{"Many complete updates against the simulated PLC", "norvane-soak"};
  // Must come before "--help" is added below, as the built-in flag holds that name.
  app.set_help_flag();  // SoakUsage is the help
  app.allow_extras();
  app.add_flag("--help", parsed.help);
  app.add_flag("--late-replies", o.lateReplies);
  app.add_flag("--stray-bytes", o.strayBytes);
  app.add_flag("--paced", o.paced);
  Number(app, parsed, "--runs", o.runs, [](int n) { return n > 0; });
  Number(app, parsed, "--seed", o.seed, [](std::uint64_t) { return true; });
  // DrawRun draws lengths from 4097 up to this limit, so a smaller one would turn its range upside
  // down.
  Number(app, parsed, "--max-image", o.maxImage, [](std::uint32_t n) { return n >= 4097; });
  Number(app, parsed, "--full-every", o.fullEvery, [](int n) { return n >= 0; });
  Number(app, parsed, "--pty-runs", o.ptyRuns, [](int n) { return n >= 0; });
  // DrawRun draws the delay from 3001 ms up to this value; 3002 is the least accepted.
  Number(app, parsed, "--late-until", o.lateUntilMs, [](int n) { return n > 3001; });
  Number(app, parsed, "--report-every", o.reportEvery, [](int n) { return n >= 0; });
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // ArgumentMismatch derives from ParseError, so its handler has to stand first.
  try {
    app.parse(reversed);
  } catch (const WrongValue&) {
    return parsed;
  } catch (const CLI::ArgumentMismatch& e) {
    // "--runs: 1 required TEXT missing": the option named first.
    const std::string what = e.what();
    parsed.error = "\"" + what.substr(0, what.find(':')) +
                   "\" needs a number after it; see --help.";
    return parsed;
  } catch (const CLI::ParseError& e) {
    parsed.error = std::string(e.what()) + "; see --help.";
    return parsed;
  }
  // Extras do not stop the parse, so the options and the help flag are already set here; only the
  // first extra is named.
  if (const std::vector<std::string> extra = app.remaining(); !extra.empty()) {
    parsed.error = "Unknown option \"" + extra.front() + "\"; see --help.";
  }
  return parsed;
}

// The numbers are plain text, to be kept in step by hand with the checks above and the odds in
// DrawRun. There the stray-byte draw comes after the late-reply one and replaces it: with both
// options on, late replies fall from 1 in 5 to 3 in 20.
std::string SoakUsage() {
  return R"(Usage: norvane-soak [options]

Runs many complete updates against the simulated PLC in process (virtual time), each with
seeded random faults (dropped replies, NAKs, corrupt LRCs, flash write errors, disconnects),
and prints what they ended with. Exit status 0 when no run reported a success it did not earn,
no run went past its retry budget, and no descriptor or memory was lost; 1 otherwise.

  --runs N          updates to run (default 10000)
  --seed S          seed of the random faults (default 1); the same seed gives the same runs
  --max-image N     longest random image in bytes (default 65536, at least 4097)
  --full-every N    every Nth run sends a BT600 image of the full 2,076,672 bytes (default
                    500; 0: never)
  --pty-runs N      then N more updates over a real pseudo-terminal with the termios link and
                    the simulated PLC on its master side, time-outs and waits divided by 10
                    (default 0); the same figures are printed for them
  --late-replies    one fault in five is a reply that arrives 3 to 9 s after its request, when
                    the read has given up; the late-reply wait or a later attempt reads it (the
                    figures show what that leads to; a false success is still a failure)
  --late-until MS   with --late-replies: the latest a late reply comes, in ms after its
                    request (default 9000, more than 3001)
  --stray-bytes     one fault in four is one to three stray bytes (0x06 above all, also 0x15,
                    0x16 and others) ahead of the real reply to a loader frame (ID, VERSION,
                    an ERASE step, the erase's closing byte, UPDATE, a block, the last block,
                    the end of transfer), which follows 0 to 3000 ms behind them and in half
                    of the runs refuses the frame
  --paced           in process, the simulated PLC's line at its real rate (virtual time still):
                    its replies then leave one after the other in the order of the frames, as
                    a PLC sends them, and each frame and reply takes its wire time; without it
                    a reply may overtake an earlier frame's late one, which no PLC does
  --report-every N  a progress line on stderr every N runs (default: none)
  --help
)";
}

}  // namespace norvane::soak
