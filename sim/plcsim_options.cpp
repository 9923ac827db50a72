#include "sim/plcsim_options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <functional>

#include "sim/sim_model.h"

namespace norvane::sim {

namespace {

// A number in decimal, or in hexadecimal with 0x in front or an h at the end.
bool ParseNumber(std::string_view text, unsigned long max, unsigned long& value) {
  int base = 10;
  // The size tests make sure that a digit is left after the marker is removed. A bare "0x" stays
  // decimal and fails below, because parsing stops at the x.
  if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X")) {
    text.remove_prefix(2);
    // The prefix wins over the suffix: "0x10h" has its 0x removed, and the h then fails as a
    // hexadecimal digit.
    base = 16;
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    text.remove_suffix(1);
    base = 16;
  }
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text has to be used up, so "12abc" is refused although from_chars reads 12 from it.
  // from_chars skips no spaces and accepts no plus sign, and for an unsigned type no minus sign
  // either; a value too large for unsigned long comes back as an error code.
  return ec == std::errc() && end == text.data() + text.size() && value <= max;
}

// Parses into a narrower type. `max` must fit in T, because the cast would cut off higher bits
// without notice. `out` keeps its old value on failure, which is how optional fields hold on to
// their defaults.
template <typename T>
bool Number(std::string_view text, T& out, unsigned long max) {
  unsigned long v = 0;
  if (!ParseNumber(text, max, v)) return false;
  out = static_cast<T>(v);
  return true;
}

// Counts through the enumeration by number, so the values of Request have to run from 0 to
// kRequestKinds - 1 without a gap. The ", " between the names is also where Wrapped may break a
// line.
std::string RequestList() {
  std::string list;
  for (int i = 0; i < kRequestKinds; ++i) {
    if (!list.empty()) list += ", ";
    list += RequestName(static_cast<Request>(i));
  }
  return list;
}

// `words`, a list separated by ", ", broken into lines of at most 80 columns, each after
// `indent` spaces, the first line after `first` (which takes the indent's place).
std::string Wrapped(const std::string& first, const std::string& words, std::size_t indent) {
  constexpr std::size_t kWidth = 80;
  std::string out = first;
  std::size_t column = first.size();
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(", ", start);
    end = end == std::string::npos ? words.size() : end + 1;  // the comma stays with its word
    const std::string word = words.substr(start, end - start);
    const bool firstWord = column == first.size();
    // The 1 stands for the space that would precede the word. A word ending exactly in column 80
    // still fits; a longer one starts a new line, and the line break replaces that space.
    if (!firstWord && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!firstWord) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    // Steps over the space after the comma. At the end of the list there is none, and start
    // reaches words.size(), which ends the loop.
    start = end == words.size() ? end : end + 1;
  }
  return out + "\n";
}

}  // namespace

std::string DefaultLinkPath() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the path would begin with "/norvane-plc-", in the
  // root directory.
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  return dir + "/norvane-plc-" + std::to_string(getuid());
}

bool ParseFaultRule(const std::string& text, FaultRule& rule, std::string& error) {
  rule = FaultRule{};
  const auto colon = text.find(':');
  if (colon == std::string::npos) {
    error = "--fault " + text + ": write REQUEST:KIND, for example handshake:drop";
    return false;
  }
  const auto request = RequestFromName(text.substr(0, colon));
  if (!request) {
    error = "--fault " + text + ": '" + text.substr(0, colon) + "' is no request; use one of " +
            RequestList();
    return false;
  }
  rule.request = *request;
  std::string rest = text.substr(colon + 1);
  const auto at = rest.find('@');
  if (at != std::string::npos) {
    const std::string when = rest.substr(at + 1);
    rest.resize(at);
    const auto plus = when.find('+');
    if (!Number(when.substr(0, plus), rule.first, 1'000'000) || rule.first < 1 ||
        (plus != std::string::npos && !Number(when.substr(plus + 1), rule.count, 1'000'000))) {
      error = "--fault " + text + ": after @ write the first occurrence (from 1) and " +
              "optionally +COUNT (0: every one from then on), for example @3+2";
      return false;
    }
  }
  const auto eq = rest.find('=');
  const std::string kind = rest.substr(0, eq);
  const std::string value = eq == std::string::npos ? "" : rest.substr(eq + 1);
  auto needValue = [&](const char* what) {
    error = "--fault " + text + ": " + kind + " needs " + what;
    return false;
  };
  unsigned long ms = 0;
  if (kind == "drop") {
    rule.kind = FaultKind::Drop;
  } else if (kind == "exception") {
    rule.kind = FaultKind::Exception;
    const auto slash = value.find('/');
    if (slash == std::string::npos || !Number(value.substr(0, slash), rule.exceptionClass, 255) ||
        !Number(value.substr(slash + 1), rule.exceptionCode, 255)) {
      return needValue("=CLASS/CODE, for example exception=2/1");
    }
  } else if (kind == "wrong-ack") {
    rule.kind = FaultKind::WrongAck;
    if (!value.empty() && !Number("0x" + value, rule.ackByte, 255)) {
      return needValue("=HEX, the byte sent instead of 06, for example wrong-ack=15");
    }
  } else if (kind == "lower-case") {
    rule.kind = FaultKind::LowerCaseHex;
  } else if (kind == "wrong-lrc") {
    rule.kind = FaultKind::WrongLrc;
  } else if (kind == "short") {
    rule.kind = FaultKind::Short;
    if (!value.empty() && !Number(value, rule.shortLength, 1000)) {
      return needValue("=N, the number of reply bytes kept");
    }
  } else if (kind == "garbage") {
    rule.kind = FaultKind::Garbage;
    if (value.size() % 2 != 0) return needValue("=HEX bytes, two digits each, for example ff00");
    for (std::size_t i = 0; i < value.size(); i += 2) {
      std::uint8_t b = 0;
      if (!Number("0x" + value.substr(i, 2), b, 255)) {
        return needValue("=HEX bytes, two digits each, for example ff00");
      }
      rule.garbage.push_back(b);
    }
  } else if (kind == "stray") {
    rule.kind = FaultKind::Stray;
    const auto slash = value.find('/');
    const std::string bytes = value.substr(0, slash);
    bool ok = slash != std::string::npos && !bytes.empty() && bytes.size() % 2 == 0 &&
              ParseNumber(value.substr(slash + 1), 3'600'000, ms);
    for (std::size_t i = 0; ok && i < bytes.size(); i += 2) {
      std::uint8_t b = 0;
      ok = Number("0x" + bytes.substr(i, 2), b, 255);
      rule.garbage.push_back(b);
    }
    if (!ok) {
      return needValue("=HEX/MS, the stray bytes and the gap before the reply, for example "
                       "stray=06/400");
    }
    rule.delay = std::chrono::milliseconds(ms);
  } else if (kind == "split" || kind == "late") {
    rule.kind = kind == "split" ? FaultKind::Split : FaultKind::Late;
    if (!ParseNumber(value, 3'600'000, ms)) {
      return needValue("=MS, milliseconds, for example late=5000");
    }
    rule.delay = std::chrono::milliseconds(ms);
  } else if (kind == "close-after") {
    rule.kind = FaultKind::HangUp;
    rule.afterReply = true;
    if (!ParseNumber(value, 3'600'000, ms)) {
      return needValue("=MS, milliseconds after the reply, for example close-after=140");
    }
    rule.delay = std::chrono::milliseconds(ms);
  } else if (kind == "hang-up" || kind == "hang-up-back") {
    rule.kind = FaultKind::HangUp;
    rule.comesBack = kind == "hang-up-back";
  } else {
    error = "--fault " + text + ": '" + kind + "' is no fault; use drop, exception=C/C, " +
            "wrong-ack[=HEX], lower-case, wrong-lrc, short[=N], garbage[=HEX], " +
            "stray=HEX/MS, split=MS, late=MS, hang-up, hang-up-back or close-after=MS";
    return false;
  }
  return true;
}

namespace {

// A value that is wrong for its option: `error` holds the sentence already.
struct WrongValue {};

// The options of the program on one CLI11 parser. Each option acts as it is read, so that the
// repeatable faults keep the order of the command line; a wrong value leaves its sentence in
// `error`. The help is PlcsimHelp's, which lays the options out in groups.
class PlcsimParser {
 public:
  PlcsimParser(PlcsimOptions& o, std::string& error) : o_(o), error_(error) {
    app_.set_help_flag();
    app_.allow_extras();
    Flag("-h,--help", [this] { o_.help = true; });
    Flag("--once", [this] { o_.once = true; });
    Flag("--quiet", [this] { o_.quiet = true; });
    Flag("--pace", [this] { o_.config.pace = true; });
    Flag("--silent", [this] { o_.config.silent = true; });
    Flag("--run-mode", [this] { o_.config.faults.push_back(RunModeFault()); });
    Flag("--version", [this] { o_.version = true; });
    Flag("--list-models", [this] { o_.listModels = true; });
    Value("--model", [this](const std::string& v) {
      if (!FindSimModel(v)) Bad("--model", v, "is no model; use one of " + SimModelNames());
      o_.config.model = v;
    });
    Value("--mode", [this](const std::string& v) {
      if (v == "app") {
        o_.config.startMode = PlcMode::Application;
      } else if (v == "loader") {
        o_.config.startMode = PlcMode::Loader;
      } else {
        Bad("--mode", v, "write app or loader");
      }
    });
    // PATH is optional: without one (the last argument, or another option next) the link goes
    // to the user's own default.
    app_.add_option_function<std::string>("--link",
                                          [this](const std::string& v) {
                                            o_.linkPath = v.empty() ? DefaultLinkPath() : v;
                                          })
        ->expected(0, 1)
        ->trigger_on_parse();
    Value("--replay", [this](const std::string& v) { o_.replayPath = v; });
    Value("--time-scale", [this](const std::string& v) {
      double scale = -1;
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), scale);
      if (ec != std::errc() || end != v.data() + v.size() || !(scale >= 0) || scale > 1000) {
        Bad("--time-scale", v, "write a factor from 0 to 1000, for example 0.1");
      }
      o_.timeScale = scale;
    });
    Value("--save-image", [this](const std::string& v) { o_.saveImage = v; });
    Value("--expect-image", [this](const std::string& v) {
      o_.expectImageFile = v;
      o_.lengthGiven = true;
    });
    Value("--image-length", [this](const std::string& v) {
      std::uint32_t n = 0;
      if (!Number(v, n, 0xFFFFFFFFul)) Bad("--image-length", v, "write the length in bytes");
      o_.config.imageLength = n;
      o_.lengthGiven = true;
    });
    Word("--app-id", o_.config.appId);
    Word("--loader-id", o_.config.loaderId);
    Word("--d1386", o_.config.d1386);
    Word("--d1001", o_.config.d1001);
    Word("--d1148", o_.config.d1148);
    Value("--loader-version", [this](const std::string& v) {
      const auto comma = v.find(',');
      if (comma == std::string::npos || !Number(v.substr(0, comma), o_.config.versionByte1, 255) ||
          !Number(v.substr(comma + 1), o_.config.versionByte2, 255)) {
        Bad("--loader-version", v, "write the two VERSION bytes, for example 0x01,0x20");
      }
    });
    Value("--app-version", [this](const std::string& v) {
      std::uint8_t n = 0;
      if (!Number(v, n, 255)) Bad("--app-version", v, "write one byte, for example 0x12");
      o_.config.appVersion = n;
    });
    Value("--fault", [this](const std::string& v) {
      FaultRule rule;
      if (!ParseFaultRule(v, rule, error_)) throw WrongValue{};
      o_.config.faults.push_back(rule);
    });
    Value("--nak", [this](const std::string& v) {
      BlockFault fault;
      const auto colon = v.find(':');
      if (colon == std::string::npos || !Number(v.substr(0, colon), fault.index, 10'000'000) ||
          !Number(v.substr(colon + 1), fault.naks, 1000)) {
        Bad("--nak", v, "write BLOCK:K, the 0-based block and the number of NAKs");
      }
      o_.config.blockFaults.push_back(fault);
    });
    Value("--flash-error", [this](const std::string& v) {
      BlockFault fault;
      if (!Number(v, fault.index, 10'000'000)) Bad("--flash-error", v, "write the 0-based block");
      fault.flashError = true;
      o_.config.blockFaults.push_back(fault);
    });
  }

  bool Parse(const std::vector<std::string>& args) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
      app_.parse(reversed);
    } catch (const WrongValue&) {
      return false;
    } catch (const CLI::ArgumentMismatch& e) {
      // "--model: 1 required TEXT missing": the option named first.
      const std::string what = e.what();
      error_ = what.substr(0, what.find(':')) + " needs a value; see --help";
      return false;
    } catch (const CLI::ParseError& e) {
      error_ = std::string(e.what()) + "; see --help";
      return false;
    }
    if (const std::vector<std::string> extra = app_.remaining(); !extra.empty()) {
      error_ = "unknown option " + extra.front() + "; see --help";
      return false;
    }
    return true;
  }

 private:
  void Flag(const std::string& name, std::function<void()> act) {
    app_.add_flag_callback(name, std::move(act))->trigger_on_parse();
  }
  void Value(const std::string& name, std::function<void(const std::string&)> act) {
    app_.add_option_function<std::string>(name, std::move(act))->trigger_on_parse();
  }
  // A 16-bit register or ID code.
  void Word(const std::string& name, std::optional<std::uint16_t>& into) {
    Value(name, [this, name, &into](const std::string& v) {
      std::uint16_t n = 0;
      if (!Number(v, n, 0xFFFF)) Bad(name, v, "write a 16-bit number, for example 0x3010");
      into = n;
    });
  }
  [[noreturn]] void Bad(const std::string& option, const std::string& value,
                        const std::string& what) {
    error_ = option + " " + value + ": " + what;
    throw WrongValue{};
  }

  CLI::App app_{"A simulated PLC on a pseudo-terminal", "norvane-plcsim"};
  PlcsimOptions& o_;
  std::string& error_;
};

}  // namespace

bool ParsePlcsimOptions(const std::vector<std::string>& args, PlcsimOptions& o,
                        std::string& error) {
  return PlcsimParser(o, error).Parse(args);
}

std::string PlcsimHelp(const std::string& defaultModel) {
  return "Usage: norvane-plcsim [options]\n"
         "\n"
         "A simulated PLC on a pseudo-terminal, for trying the firmware update program\n"
         "without hardware. It prints the path of the terminal to open as the serial port,\n"
         "answers like the chosen model in both of its modes, checks everything it\n"
         "receives and reports what the host did wrong on standard error.\n"
         "\n"
         "The PLC:\n"
         "  --model NAME        the model to play (default " +
         defaultModel +
         ", this build's)\n"
         "  --mode app|loader   the mode it is in at the start (default app)\n"
         "  --app-id N          ID code it reports in application mode\n"
         "  --loader-id N       ID code its loader reports\n"
         "  --d1386 N, --d1001 N, --d1148 N\n"
         "                      register values (default: values the model's checks pass)\n"
         "  --loader-version B1,B2\n"
         "                      the two bytes of the loader's VERSION reply\n"
         "                      (default 0x01,0x20)\n"
         "  --app-version N     the version the firmware reports (default: the same)\n"
         "  Numbers are decimal, or hexadecimal as 0x3010 or 3010h.\n"
         "\n"
         "The image it expects:\n"
         "  --image-length N    length of the image the host sends (default: this build's\n"
         "                      embedded image, which it then also compares byte for byte)\n"
         "  --expect-image FILE\n"
         "                      compare the received image with FILE\n"
         "  --save-image FILE   write each received image to FILE\n"
         "\n"
         "Faults:\n"
         "  --silent            answer nothing at all\n"
         "  --run-mode          answer the handshake with exception class 1 (run mode)\n"
         "  --fault REQUEST:KIND[=VALUE][@FIRST[+COUNT]]\n"
         "                      a fault on requests of one kind, from the FIRST one\n"
         "                      (default 1) on, COUNT times (default 1; 0: all).\n"
         "                      Repeatable.\n" +
         Wrapped("                      REQUEST: ", RequestList() + ".", 22) +
         "                      KIND: drop, exception=CLASS/CODE, wrong-ack[=HEX],\n"
         "                      lower-case, wrong-lrc, short[=N], garbage[=HEX], split=MS,\n"
         "                      late=MS, stray=HEX/MS (those bytes at once, the reply MS\n"
         "                      later), hang-up (the PLC's end closes), hang-up-back\n"
         "                      (and comes back), close-after=MS (the reply, then the\n"
         "                      PLC's end closes MS later).\n"
         "                      e.g. --fault app-id:exception=2/2  --fault block:drop@100\n"
         "  --nak BLOCK:K       answer the block of 0-based index BLOCK K times with NAK\n"
         "  --flash-error BLOCK\n"
         "                      answer that block with 0x16 (flash write error)\n"
         "\n"
         "Replaying a trace:\n"
         "  --replay TRACE      answer as the PLC in TRACE (written by --trace) did: its\n"
         "                      replies, silences and delays; the first frame of the host\n"
         "                      that departs from the trace is said and ends it (status 1)\n"
         "  --time-scale X      the trace's delays times X (default 1; 0: at once); the\n"
         "                      host's own time-outs keep their length\n"
         "\n"
         "Serving:\n"
         "  --link [PATH]       also make PATH a symbolic link to the terminal; without\n"
         "                      PATH: /tmp/norvane-plc-UID, UID the user's number\n"
         "                      ($TMPDIR in place of /tmp when it is set)\n"
         "  --pace              pace the line at its real rate (10 bits per byte)\n"
         "  --once              exit after one completed update, once the host has closed\n"
         "                      the port (at most 10 s later): status 0 when it arrived\n"
         "                      without any violation, 1 otherwise\n"
         "  --quiet             print only the terminal's path and the violations\n"
         "  --list-models       the models it can play, one a line\n"
         "  --version           the program's version\n"
         "  -h, --help          this text\n"
         "\n"
         "Stop it with Ctrl-C. Its last line on standard output says whether the host\n"
         "asked it to enter its loader, to erase or to write (\"untouched: ...\" when it\n"
         "did not). A USB model re-plugged or a PLC power-cycled is the host closing and\n"
         "opening the terminal again.\n";
}

}  // namespace norvane::sim
