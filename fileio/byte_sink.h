// ByteSink: where an encoder's bytes go (a buffer in memory, an OutFile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Takes `size` bytes at `data`, or returns false with `error` set to why not
// (the sink's own words, passed on unchanged).
using ByteSink
    = std::function<bool(const std::uint8_t* data, std::size_t size, std::string& error)>;

// A sink that appends to `out`, which must outlive it; it never fails.
inline ByteSink sink_into(std::vector<std::uint8_t>& out)
{
    return [&out](const std::uint8_t* data, std::size_t size, std::string&) {
        out.insert(out.end(), data, data + size);
        return true;
    };
}
