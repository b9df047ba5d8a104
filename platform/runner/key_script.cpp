#include "platform/runner/key_script.h"

#include <charconv>
#include <cstring>
#include <sstream>
#include <string_view>

#include "base/result.h"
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

// One script line as the verbs' readers see it.
struct Line {
    std::string_view verb;
    std::string_view rest; // after the verb, blanks and any comment kept
    std::string_view args; // the rest without its comment and outer blanks
    std::vector<std::string_view> argv; // the words of args
};

using celkit::Result;

// The key named by the line's first word (tap, press, release, hold).
Result read_key(const Line& line, Command& cmd)
{
    const auto key = pc::scan_key_for(line.argv[0]);
    if (!key) {
        return Result::failure("unknown key name " + quoted(line.argv[0]));
    }
    cmd.key = *key;
    return {};
}

// `word` as a whole decimal number into `value`; false for anything else.
bool read_long(std::string_view word, long& value)
{
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc {} && end == word.data() + word.size();
}

// hold KEY MS [DELAY [RATE]]: no time negative, a rate of 1 to 1000.
Result read_hold(const Line& line, Command& cmd)
{
    if (Result key = read_key(line, cmd); !key.ok()) {
        return key;
    }
    long* const values[] = {&cmd.wait_ms, &cmd.repeat_delay_ms, &cmd.repeat_rate_hz};
    const long lowest[] = {0, 0, 1};
    for (std::size_t i = 1; i < line.argv.size(); ++i) {
        const std::string_view word = line.argv[i];
        if (!read_long(word, *values[i - 1]) || *values[i - 1] < lowest[i - 1]
            || (i == 3 && *values[i - 1] > 1000)) {
            return Result::failure(quoted(word) + " is not a number the hold can take");
        }
    }
    return {};
}

// type TEXT: the whole rest of the line after one blank, comment included,
// without the carriage returns at its end.
Result read_type(const Line& line, Command& cmd)
{
    std::string_view text = line.rest;
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1); // the one blank that separates verb and text
    }
    while (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    for (char c : text) {
        if (!pc::key_for_char(c)) {
            return Result::failure("no key types the character " + quoted(std::string_view(&c, 1)));
        }
    }
    cmd.text = std::string(text);
    return {};
}

// send 0xNN ...: every word two hex digits or one after "0x" or "0X".
Result read_send(const Line& line, Command& cmd)
{
    for (std::string_view word : line.argv) {
        const bool hex = word.size() > 2 && word.size() <= 4
            && (word.substr(0, 2) == "0x" || word.substr(0, 2) == "0X");
        unsigned value = 0;
        const char* const last = word.data() + word.size();
        if (!hex || std::from_chars(word.data() + 2, last, value, 16).ptr != last) {
            return Result::failure(quoted(word) + " is not a byte written 0xNN");
        }
        cmd.bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return {};
}

// wait MS: not negative.
Result read_wait(const Line& line, Command& cmd)
{
    if (!read_long(line.argv[0], cmd.wait_ms) || cmd.wait_ms < 0) {
        return Result::failure(quoted(line.argv[0]) + " is not a number of milliseconds");
    }
    return {};
}

// shot FILE, dump FILE: the file is all the arguments, inner blanks kept.
Result read_file(const Line& line, Command& cmd)
{
    cmd.text = std::string(line.args);
    return {};
}

constexpr std::size_t kAnyWords = static_cast<std::size_t>(-1);

// One verb of the script: its name, the command it makes, how many words
// may follow it (the refusal of any other count is the quoted verb, then
// `arity`), and the reader of the rest.
struct Verb {
    std::string_view name;
    Op op = Op::wait;
    std::size_t min_words = 0;
    std::size_t max_words = 0;
    const char* arity = "";
    Result (*read)(const Line& line, Command& cmd) = nullptr;
};

constexpr Verb kVerbs[] = {
    {"tap", Op::tap, 1, 1, " takes one key name", read_key},
    {"press", Op::press, 1, 1, " takes one key name", read_key},
    {"release", Op::release, 1, 1, " takes one key name", read_key},
    {"hold", Op::hold, 2, 4,
        " takes a key name, milliseconds, and optionally the repeat delay (ms) and rate (per "
        "second)",
        read_hold},
    {"type", Op::type, 0, kAnyWords, "", read_type},
    {"send", Op::send, 1, kAnyWords, " needs at least one byte (0xNN)", read_send},
    {"wait", Op::wait, 1, 1, " takes one number of milliseconds", read_wait},
    {"shot", Op::shot, 1, kAnyWords, " needs a file name", read_file},
    {"dump", Op::dump, 1, kAnyWords, " needs a file name", read_file},
};

// Reads one command: `verb`, then `rest`, the line after it (its comment
// not cut, as type takes it).  Fails saying what is wrong with the line.
Result parse_line(std::string_view verb, std::string_view rest, Command& cmd)
{
    for (const Verb& v : kVerbs) {
        if (v.name != verb) {
            continue;
        }
        Line line {verb, rest, trim(rest.substr(0, rest.find('#'))), {}};
        line.argv = words(line.args);
        cmd.op = v.op;
        if (line.argv.size() < v.min_words || line.argv.size() > v.max_words) {
            return Result::failure(quoted(verb) + v.arity);
        }
        return v.read(line, cmd);
    }
    return Result::failure("unknown command " + quoted(verb));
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
        if (const celkit::Result read = parse_line(verb, rest, cmd); !read.ok()) {
            error = name + ":" + std::to_string(number) + ": " + read.why()
                + " (line: " + quoted(line) + ")";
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
