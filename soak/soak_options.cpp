/*
 * Turns the program's argument words into a SoakOptions and holds the usage text. ParseSoakOptions
 * goes through the words once from left to right: a switch sets its flag and takes no value, while
 * the other options take the next word, which ToNumber converts. The first word that does not fit
 * ends the parse with the error text set, and what was read up to then stays in the result.
 */
#include "soak/soak_options.h"

#include <charconv>

namespace norvane::soak {

namespace {

// The whole text has to be a number: "12x" stops from_chars at the x, so the end check refuses it.
// Empty text, a leading space or plus sign, a value too large for T, and a minus sign for an
// unsigned T fail too.
template <class T>
bool ToNumber(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

ParsedSoakOptions ParseSoakOptions(std::span<const std::string_view> args) {
  ParsedSoakOptions parsed;
  SoakOptions& o = parsed.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view word = args[i];
    if (word == "--help") {
      parsed.help = true;
      continue;
    }
    if (word == "--late-replies") {
      o.lateReplies = true;
      continue;
    }
    if (word == "--stray-bytes") {
      o.strayBytes = true;
      continue;
    }
    if (word == "--paced") {
      o.paced = true;
      continue;
    }
    // Checked before args[++i] below, which would otherwise read past the end. An unknown word in
    // last place ends up here as well, so the message names both causes.
    if (i + 1 >= args.size()) {
      parsed.error = "\"" + std::string(word) + "\" needs a number after it, or is unknown.";
      return parsed;
    }
    // The next word is the value whatever it looks like: in "--runs --help" the second word is
    // tried as a number and refused, not read as an option.
    const std::string_view value = args[++i];
    bool ok = false;
    if (word == "--runs") {
      ok = ToNumber(value, o.runs) && o.runs > 0;
    } else if (word == "--seed") {
      ok = ToNumber(value, o.seed);
    } else if (word == "--max-image") {
      ok = ToNumber(value, o.maxImage) && o.maxImage >= 4097;
    } else if (word == "--full-every") {
      ok = ToNumber(value, o.fullEvery) && o.fullEvery >= 0;
    } else if (word == "--pty-runs") {
      ok = ToNumber(value, o.ptyRuns) && o.ptyRuns >= 0;
    } else if (word == "--late-until") {
      ok = ToNumber(value, o.lateUntilMs) && o.lateUntilMs > 3001;
    } else if (word == "--report-every") {
      ok = ToNumber(value, o.reportEvery) && o.reportEvery >= 0;
    } else {
      parsed.error = "Unknown option \"" + std::string(word) + "\"; see --help.";
      return parsed;
    }
    // A number out of range is already stored in the options at this point, so they are not to be
    // used after an error.
    if (!ok) {
      parsed.error = "\"" + std::string(value) + "\" is no valid value for " +
                     std::string(word) + "; see --help.";
      return parsed;
    }
  }
  return parsed;
}

// The defaults and limits in the text are typed by hand, so a change to SoakOptions or to the
// checks in ParseSoakOptions needs the same change here.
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
