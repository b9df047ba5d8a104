/*
 * Turns one command line into many conversions, each input's output name being built from the
 * folder, the input's last path part and the job's extension. The folder is checked once, before
 * the first conversion; after that a failed file only makes the final result false and the loop
 * goes on. run_batch reads argv[2] unchecked, so is_batch_form must have accepted argv first.
 */
#include "tools/batch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include "svga/extsvga_image.h"
#include "tools/common_console.h"

namespace celkit {
namespace {

constexpr int kFirstFile = 3; // argv: program, "-o", DIR, files

// Why `dir` cannot take the outputs, or empty when it is a folder.
std::string folder_fault(const char* dir)
{
    struct stat st { };
    if (::stat(dir, &st) != 0) {
        return std::string("cannot write into it: ") + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return "cannot write into it: not a folder";
    }
    return {};
}

} // namespace

bool is_batch_form(int argc, char** argv)
{
    return argc > kFirstFile && std::strcmp(argv[1], "-o") == 0;
}

std::string batch_output_name(std::string_view dir, std::string_view input, const char* extension)
{
    const std::size_t slash = input.rfind('/');
    std::string_view name = slash == std::string_view::npos ? input : input.substr(slash + 1);
    if (name.empty()) {
        return {};
    }
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 is part of the name, so ".pcc" with ".spr" becomes ".pcc.spr" and not a
    // bare ".spr".
    if (dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    std::string output(dir);
    // An empty `dir` gets no slash, which would turn a relative name into one at the root.
    if (!output.empty() && output.back() != '/') {
        output += '/';
    }
    output += name;
    output += extension;
    return output;
}

bool run_batch(const BatchJob& job, int argc, char** argv)
{
    const char* const dir = argv[2];
    if (const std::string fault = folder_fault(dir); !fault.empty()) {
        report_failure(job.program, dir, fault);
        return false;
    }
    // Which file of this run each output comes from, so that no file's
    // output is written over by another's.
    std::unordered_map<std::string, const char*> sources;
    sources.reserve(static_cast<std::size_t>(argc - kFirstFile));
    bool all_converted = true;
    for (int i = kFirstFile; i < argc; ++i) {
        const char* const input = argv[i];
        std::string output = batch_output_name(dir, input, job.extension);
        if (output.empty()) {
            all_converted = false;
            report_failure(job.program, input, "names no file, so no output name comes from it");
            continue;
        }
        // The name is claimed before converting: after a/x.pcc, b/x.pcc is refused even if the
        // first one failed. try_emplace leaves the earlier entry in place, so the message can name
        // it.
        const auto [earlier, is_new] = sources.try_emplace(output, input);
        if (!is_new) {
            all_converted = false;
            report_failure(job.program, input,
                "its output " + output + " is that of " + earlier->second
                    + " too, given before it: not converted");
            continue;
        }
        const ConvertResult result = job.convert(input, output.c_str());
        if (!result.ok()) {
            all_converted = false;
            report_failure(job.program, result);
            continue;
        }
        job.report(input, output.c_str());
    }
    return all_converted;
}

} // namespace celkit
