// celkit::Result: the outcome of a step that can fail.  Every layer may
// include this header; it uses the C++ library only.
#pragma once

#include <string>
#include <utility>

namespace celkit {

// A success, or a failure with the message that says why (quoting the
// value found, in the words the user reads).  The message is never the sign
// of failure: a failure built from an empty text is still a failure, told
// as "failed, no reason given", so nothing turns a failure into a success.
// Copyable and cheap to move; a success holds no text.
class [[nodiscard]] Result {
public:
    // A success.
    Result() = default;

    // A failure that says `why`.
    static Result failure(std::string why)
    {
        Result result;
        result.failed_ = true;
        result.why_ = why.empty() ? std::string("failed, no reason given") : std::move(why);
        return result;
    }

    // True for a success.
    bool ok() const { return !failed_; }

    // Why the step failed; empty for a success.
    const std::string& why() const { return why_; }

    // This failure with `prefix` written before its message; a success
    // stays a success.
    Result prefixed(const std::string& prefix) const
    {
        return ok() ? Result {} : failure(prefix + why_);
    }

private:
    std::string why_;
    bool failed_ = false;
};

} // namespace celkit
