/*
 * Turns the command line's words into a CliOptions, or into one error sentence for the user.
 * ParseCliOptions takes the words in order, looks each option up in a constant table, finds its
 * value and hands both to Store, which fills the matching field. Parsing ends at the first error,
 * and the options stored up to then stay in the result beside it. Each option is judged by itself
 * here; RunInvocation, for one, refuses --wide without --history. The help text is written by hand
 * apart from the table, so a new option needs an entry in both.
 */
#include "cli/cli_options.h"

#include <array>
#include <cstdio>

#include "cli/help_words.h"
#include "text/control_characters.h"

namespace norvane::cli {

namespace {

// One value per setting, not per spelling: --help and -h share Help. A new value needs a case in
// Store, or its option would be accepted and then dropped.
enum class Kind {
  Port,
  Model,
  Image,
  Yes,
  Json,
  ListModels,
  ListPorts,
  Version,
  Help,
  History,
  HistoryFile,
  Trace,
  Identify,
  ExpectSha256,
  Station,
  ReplugTimeout,
  MaxUpdates,
  Wide
};

// valueName also decides how the parser reads the option: an empty one means that no value may be
// given, any other makes a value compulsory and is the word shown in the error sentences.
struct OptionRule {
  std::string_view name;
  Kind kind;
  std::string_view valueName;  // empty for a flag
};

// The count must equal the number of rows. With more rows the code does not compile; with fewer,
// the spare entries would have an empty name and Kind::Port, so an empty argument would match one
// of them.
constexpr std::array<OptionRule, 19> kOptions = {{
    {"--port", Kind::Port, "DEVICE"},
    {"--model", Kind::Model, "NAME"},
    {"--image", Kind::Image, "FILE"},
    {"--yes", Kind::Yes, ""},
    {"--json", Kind::Json, ""},
    {"--list-models", Kind::ListModels, ""},
    {"--list-ports", Kind::ListPorts, ""},
    {"--version", Kind::Version, ""},
    {"--help", Kind::Help, ""},
    {"-h", Kind::Help, ""},
    {"--history", Kind::History, ""},
    {"--history-file", Kind::HistoryFile, "FILE"},
    {"--wide", Kind::Wide, ""},
    {"--trace", Kind::Trace, "FILE"},
    {"--identify", Kind::Identify, ""},
    {"--expect-sha256", Kind::ExpectSha256, "HEX"},
    {"--station", Kind::Station, ""},
    {"--replug-timeout", Kind::ReplugTimeout, "S"},
    {"--max-updates", Kind::MaxUpdates, "N"},
}};

// Names must match in full: --mod does not find --model. The pointer goes into the constant table,
// so it stays valid; it is null for an unknown name.
const OptionRule* FindOption(std::string_view name) {
  for (const OptionRule& rule : kOptions) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// Starts with a space because it is appended straight after a sentence's full stop.
std::string HelpHint() { return " Run " + std::string(kProgramName) + " --help for the options."; }

// `text` quoted, with its control characters written as escapes (\n, \t, \x1b), so that the
// sentence that shows it stays on one line.
std::string Escaped(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte such as 0xC3 would be negative and pass the test for below
    // 0x20; as unsigned it is 195, so UTF-8 text goes through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(byte));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Stores one option; returns an error sentence, or the empty text.
std::string Store(CliOptions& o, const OptionRule& rule, std::string_view value) {
  // The duplicate test comes before the empty one, so --model=X --model= is reported as given
  // twice. A slot is filled only by a non-empty value, so one that is set never holds an empty
  // text.
  auto setText = [&](std::optional<std::string>& slot) -> std::string {
    if (slot) return "The option " + std::string(rule.name) + " is given twice; give it once.";
    if (value.empty()) {
      return "The option " + std::string(rule.name) + " needs a non-empty " +
             std::string(rule.valueName) + ".";
    }
    slot.emplace(value);
    return {};
  };
  // A repeated flag is refused too. Both spellings of help share one field, so --help -h fails,
  // and the sentence names -h, the one met second.
  auto setFlag = [&](bool& flag) -> std::string {
    if (flag) return "The option " + std::string(rule.name) + " is given twice; give it once.";
    flag = true;
    return {};
  };
  switch (rule.kind) {
    case Kind::Port:
      // No device name holds one, and the name is repeated in the final message's line.
      if (HoldsControlCharacters(value)) {
        return "The port name " + Escaped(value) +
               " holds a control character, which no device name has; give the port as "
               "--list-ports shows it.";
      }
      if (value.empty()) return "The option --port needs a non-empty DEVICE.";
      // This option may be repeated: ports keeps the devices in the order given, duplicates
      // included, while port keeps the first. --port A --port B gives ports A and B, and port A.
      o.ports.emplace_back(value);
      if (!o.port) o.port.emplace(value);
      return {};
    case Kind::Model: return setText(o.model);
    case Kind::Image: return setText(o.imagePath);
    case Kind::Yes: return setFlag(o.yes);
    case Kind::Json: return setFlag(o.json);
    case Kind::ListModels: return setFlag(o.listModels);
    case Kind::ListPorts: return setFlag(o.listPorts);
    case Kind::Version: return setFlag(o.version);
    case Kind::Help: return setFlag(o.help);
    case Kind::History: return setFlag(o.history);
    case Kind::HistoryFile: return setText(o.historyFile);
    case Kind::Wide: return setFlag(o.wide);
    case Kind::Trace: return setText(o.trace);
    case Kind::Identify: return setFlag(o.identify);
    case Kind::ExpectSha256: return setText(o.expectSha256);
    case Kind::Station: return setFlag(o.station);
    // This and the next value are kept as text; whether they are proper numbers is not checked
    // here.
    case Kind::ReplugTimeout: return setText(o.replugTimeout);
    case Kind::MaxUpdates: return setText(o.maxUpdates);
  }
  return {};
}

}  // namespace

// Because the first error ends the parse, --json shapes the report of that error only when it
// stands before the faulty word.
ParsedOptions ParseCliOptions(std::span<const std::string_view> args) {
  ParsedOptions parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view word = args[i];
    const std::size_t equals = word.find('=');
    // Only words with two dashes are split, at the first equals sign: --image=a=b gives the name
    // --image and the value a=b, while -h=1 is looked up whole and is unknown.
    const bool attached = word.starts_with("--") && equals != std::string_view::npos;
    const std::string_view name = attached ? word.substr(0, equals) : word;
    const OptionRule* rule = FindOption(name);
    if (rule == nullptr) {
      parsed.error = (word.starts_with("-") ? "Unknown option \"" + std::string(word) + "\"."
                                            : "Unexpected argument \"" + std::string(word) +
                                                  "\"; every setting is given by an option.") +
                     HelpHint();
      return parsed;
    }
    std::string_view value;
    if (rule->valueName.empty()) {
      // Even --yes= is refused: the equals sign counts, not whether text follows it.
      if (attached) {
        parsed.error = "The option " + std::string(rule->name) + " takes no value." + HelpHint();
        return parsed;
      }
    } else if (attached) {
      value = word.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken whatever it looks like, so --model --json stores --json as the
      // model. Moving i on keeps the loop from reading the value as an option.
      value = args[++i];
    } else {
      parsed.error = "The option " + std::string(rule->name) + " needs a " +
                     std::string(rule->valueName) + " after it." + HelpHint();
      return parsed;
    }
    if (std::string error = Store(parsed.options, *rule, value); !error.empty()) {
      parsed.error = error + HelpHint();
      return parsed;
    }
  }
  return parsed;
}

// The platform's words are joined to the literal blocks with no separator, so words.port and
// words.historyDefault must each end with their own line break for the text after them to start on
// a new line.
std::string UsageText() {
  const HelpWords& words = PlatformHelpWords();
  return std::string("Usage: ") + std::string(kProgramName) + " [options]\n" + R"(
Writes the firmware image into the PLC: the same update as the desktop
program's "Start Burn".

)" + std::string(words.port) +
         R"(  --model NAME     the catalogue model to update (exact name); default: the
                   model of the embedded image's build name, as the desktop
                   program chooses it
  --image FILE     use the bytes of FILE as the image instead of the embedded
                   one
  --yes            answer the operator prompts (re-plug, power cycle) at once
                   instead of waiting for Enter; the waits that follow a prompt
                   still apply
  --json           one JSON object per line on stdout: every change of phase,
                   progress and counters, each prompt, and a final object with
                   the result, message and caption
  --list-models    the catalogue, one model a line, with its ID code and link
                   type
  --list-ports     the present serial ports, as the desktop program lists them
  --version        the program's version, the build name of the embedded image
                   and its SHA-256
  --history        the updates this computer made, one line each, newest last;
                   with --json the records as stored (one JSON object a line).
                   On a terminal each message goes on a line of its own under
                   its row and the image's SHA-256 is left out
  --wide           with --history on a terminal: the whole table, a line a
                   record, as it is written to a file or a pipe
  --history-file FILE
                   the history to append each update's record to (and to show
                   with --history); default:
)" + std::string(words.historyDefault) +
         R"(                   A record that cannot be kept is a warning only
  --trace FILE     write everything that crosses the link to FILE, with times
                   in microseconds: for support when an update fails
  --identify       ask each PLC what it is and write nothing: the wake-up, the
                   handshake, the ID and the register and version reads of the
                   model's checks, no erase request. A line per PLC (with --json
                   an object): its state, the model it reports, what the checks
                   read, whether the image may be written to it, and if not the
                   message the update would end with. Exit status 0 when every
                   PLC may take it
  --expect-sha256 HEX
                   write only the image whose SHA-256 is HEX (64 hexadecimal
                   digits, as --version prints it); any other image is refused
                   before a port is opened. NORVANE_EXPECT_SHA256 in the
                   environment does the same; the option wins
  --station        keep updating every PLC of the (USB) model that is plugged
                   into this computer, those on their cables at the start and
                   then each as it is plugged in, several at once, with no key
                   to press: a re-plug prompt is answered by unplugging and
                   plugging the PLC back in. On a terminal a board shows each
                   USB port's state. Runs until SIGINT or SIGTERM, then prints
                   "n succeeded, n failed, n interrupted". Linux only
  --replug-timeout S
                   with --station: how long a PLC may stay unplugged at its
                   re-plug prompt before its update fails; default: 120
  --max-updates N  with --station: end once N updates have ended
  -h, --help       this text

Progress goes to stderr; the final message, exactly as the desktop program
shows it, is the last line on stdout.
Exit status: 0 after the success message (every PLC's), 1 after a failure
message (any PLC's), 2 for a usage error, 3 when the success message (or the
JSON result) could not be written to stdout, and )" +
         std::string(words.stopStatus) + "\nExamples:\n" + std::string(words.examples);
}

}  // namespace norvane::cli
