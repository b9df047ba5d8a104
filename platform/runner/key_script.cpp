#include "platform/runner/key_script.h"

#include <charconv>
#include <cstring>
#include <sstream>
#include <string_view>

#include "fileio/infile.h"

namespace runner {
namespace {

constexpr std::string_view kBlanks = " \t\r";
// How much of a bad word or line a message quotes.
constexpr std::size_t kQuotedBytes = 40;

// `s` as a message quotes it: in single quotes, at most kQuotedBytes of it
// (then "..."), every byte that is not printable ASCII written \xNN, so a
// huge line, a NUL or a control byte reaches the terminal as plain text.
std::string quoted(std::string_view s)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "'";
    for (std::size_t i = 0; i < s.size() && i < kQuotedBytes; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out + (s.size() > kQuotedBytes ? "...'" : "'");
}

// `s` without its leading and trailing blanks.
std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// The blank-separated words of `s`.
std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> out;
    while (!(s = trim(s)).empty()) {
        const auto end = s.find_first_of(kBlanks);
        out.push_back(s.substr(0, end));
        s = end == std::string_view::npos ? std::string_view {} : s.substr(end);
    }
    return out;
}

// Reads one command from `line` (its comment already cut, except for type).
// Returns the problem, or an empty string when the line is good.
std::string parse_line(std::string_view verb, std::string_view rest, Command& cmd)
{
    const std::string_view args = trim(rest.substr(0, rest.find('#')));
    const std::vector<std::string_view> argv = words(args);
    const auto one_argument = [&](const char* what) -> std::string {
        if (argv.size() != 1) {
            return quoted(verb) + " takes one " + what;
        }
        return {};
    };
    if (verb == "tap" || verb == "press" || verb == "release") {
        cmd.op = verb == "tap" ? Op::tap : verb == "press" ? Op::press : Op::release;
        if (std::string e = one_argument("key name"); !e.empty()) {
            return e;
        }
        const auto key = pc::scan_key_for(argv[0]);
        if (!key) {
            return "unknown key name " + quoted(argv[0]);
        }
        cmd.key = *key;
        return {};
    }
    if (verb == "hold") {
        cmd.op = Op::hold;
        if (argv.size() < 2 || argv.size() > 4) {
            return "'hold' takes a key name, milliseconds, and optionally the repeat delay "
                   "(ms) and rate (per second)";
        }
        const auto key = pc::scan_key_for(argv[0]);
        if (!key) {
            return "unknown key name " + quoted(argv[0]);
        }
        cmd.key = *key;
        long* const values[] = {&cmd.wait_ms, &cmd.repeat_delay_ms, &cmd.repeat_rate_hz};
        const long lowest[] = {0, 0, 1};
        for (std::size_t i = 1; i < argv.size(); ++i) {
            const std::string_view word = argv[i];
            const auto [end, ec]
                = std::from_chars(word.data(), word.data() + word.size(), *values[i - 1]);
            if (ec != std::errc {} || end != word.data() + word.size()
                || *values[i - 1] < lowest[i - 1] || (i == 3 && *values[i - 1] > 1000)) {
                return quoted(word) + " is not a number the hold can take";
            }
        }
        return {};
    }
    if (verb == "type") {
        cmd.op = Op::type;
        std::string_view text = rest;
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1); // the one blank that separates verb and text
        }
        while (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        for (char c : text) {
            if (!pc::key_for_char(c)) {
                return "no key types the character " + quoted(std::string_view(&c, 1));
            }
        }
        cmd.text = std::string(text);
        return {};
    }
    if (verb == "send") {
        cmd.op = Op::send;
        if (argv.empty()) {
            return "'send' needs at least one byte (0xNN)";
        }
        for (std::string_view word : argv) {
            const bool hex = word.size() > 2 && word.size() <= 4
                && (word.substr(0, 2) == "0x" || word.substr(0, 2) == "0X");
            unsigned value = 0;
            const char* const last = word.data() + word.size();
            if (!hex || std::from_chars(word.data() + 2, last, value, 16).ptr != last) {
                return quoted(word) + " is not a byte written 0xNN";
            }
            cmd.bytes.push_back(static_cast<std::uint8_t>(value));
        }
        return {};
    }
    if (verb == "wait") {
        cmd.op = Op::wait;
        if (std::string e = one_argument("number of milliseconds"); !e.empty()) {
            return e;
        }
        const auto [end, ec]
            = std::from_chars(argv[0].data(), argv[0].data() + argv[0].size(), cmd.wait_ms);
        if (ec != std::errc {} || end != argv[0].data() + argv[0].size() || cmd.wait_ms < 0) {
            return quoted(argv[0]) + " is not a number of milliseconds";
        }
        return {};
    }
    if (verb == "shot" || verb == "dump") {
        cmd.op = verb == "shot" ? Op::shot : Op::dump;
        if (args.empty()) {
            return quoted(verb) + " needs a file name";
        }
        cmd.text = std::string(args);
        return {};
    }
    return "unknown command " + quoted(verb);
}

} // namespace

long repeat_count(const Command& cmd)
{
    if (cmd.wait_ms <= cmd.repeat_delay_ms) {
        return 0;
    }
    const long interval_ms = 1000 / cmd.repeat_rate_hz;
    return (cmd.wait_ms - cmd.repeat_delay_ms - 1) / interval_ms + 1;
}

bool parse_script(const std::string& name, const std::string& text, std::vector<Command>& commands,
    std::string& error)
{
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto verb_end = line.find_first_of(kBlanks);
        const std::string_view verb = line.substr(0, verb_end);
        // The rest keeps its blanks: type's text is taken as written.
        std::string_view rest = std::string_view(raw).substr(raw.find(verb) + verb.size());
        Command cmd;
        cmd.line = number;
        if (std::string problem = parse_line(verb, rest, cmd); !problem.empty()) {
            error = name + ":" + std::to_string(number) + ": " + problem + " (line: " + quoted(line)
                + ")";
            return false;
        }
        commands.push_back(std::move(cmd));
    }
    return true;
}

bool load_script(const std::string& path, std::vector<Command>& commands, std::string& error)
{
    // Opened without waiting (a FIFO with no writer is refused) and read
    // with a bound, so neither a FIFO nor an endless file can hang the run.
    const InFile in(path.c_str());
    std::vector<std::uint8_t> bytes;
    if (!in.is_open() || !in.read_all(bytes, kMaxScriptBytes)) {
        error = path + ": cannot read the key script (" + in.error() + ")";
        return false;
    }
    return parse_script(path, std::string(bytes.begin(), bytes.end()), commands, error);
}

} // namespace runner
