// The many-files form the single-file converters share:
//
//     <program> -o DIR FILE...
//
// converts every FILE, in one process, into DIR/<FILE's name with its
// extension replaced>.  It takes three arguments or more, and the first is
// "-o": the original command lines take exactly two, so none of them reads
// as this form (a two-argument "-o DIR" still converts the file "-o").
#pragma once

#include <string>
#include <string_view>

struct ConvertResult;

namespace celkit {

// True when argv is the many-files form: "-o", a folder, at least one file.
bool is_batch_form(int argc, char** argv);

// The name the output of `input` gets in the folder `dir`: `dir`, a slash
// unless it ends with one, then the last part of `input` with its extension
// (from the last dot, unless that dot starts the name) replaced by
// `extension`: ("out", "art/walk.0.pcc", ".spr") gives "out/walk.0.spr".
// Empty when `input` names no file (it is empty or ends with a slash).
std::string batch_output_name(std::string_view dir, std::string_view input, const char* extension);

// What one program does with each file of its many-files form.
struct BatchJob {
    const char* program; // its name in failure lines
    const char* extension; // of the outputs, with its dot: ".spr"
    // Converts `input` into `output`, leaving `output` as it was on failure.
    ConvertResult (*convert)(const char* input, const char* output);
    // Prints the result line of a conversion that went well.
    void (*report)(const char* input, const char* output);
};

// Runs the many-files form of argv (is_batch_form true) after the banner:
// converts each file in turn, its result line or its failure line
// ("<program>: <file>: <what>") as the single-file form gives them, and
// goes on after a failure.  A file whose output another file of the same
// run already wrote is refused, not written over.  When DIR is not a
// folder, says so once and converts nothing.  True when every file was
// converted.
bool run_batch(const BatchJob& job, int argc, char** argv);

} // namespace celkit
