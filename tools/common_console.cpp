#include "tools/common_console.h"

#include <cstdio>

#include "svga/extsvga_image.h"

namespace {

constexpr const char* kCopyright = "Copyright (C) the celkit authors";
constexpr const char* kCredit = "Written by the celkit authors for the celkit picture toolchain";

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

void print_banner(BannerLayout layout, const char* title)
{
    switch (layout) {
    case BannerLayout::title_apart:
        std::printf("%s", title);
        std::printf("\n\n%s", kCopyright);
        std::printf("\n%s", kCredit);
        break;
    case BannerLayout::title_spaced:
        std::printf("%s\n\n", title);
        std::printf("%s\n", kCopyright);
        std::printf("%s\n\n", kCredit);
        break;
    case BannerLayout::lines:
        std::printf("%s\n%s\n%s", title, kCopyright, kCredit);
        break;
    case BannerLayout::stacked:
        std::printf("%s\n%s\n%s\n\n", title, kCopyright, kCredit);
        break;
    }
}

int report_failure(const char* program, const std::string& file, const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s: %s\n", program, file.c_str(), what.c_str());
    return 1;
}

int report_failure(const char* program, const ConvertResult& result)
{
    return report_failure(program, result.file, result.what);
}

std::uint16_t low16_count(const char* text)
{
    const char* p = text;
    while (is_space(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // Only the low 16 bits are kept, so the arithmetic may wrap at 16 bits
    // all along: the low bits of a sum or product depend on no higher ones.
    std::uint16_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
    }
    return negative ? static_cast<std::uint16_t>(0u - value) : value;
}

std::string frame_name(const char* prefix, int index, const char* extension)
{
    return std::string(prefix) + std::to_string(index) + extension;
}

bool parse_number(const char* text, long low, long high, long& value)
{
    long read = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (read > high) {
            return false; // stop before the value can overflow
        }
        read = read * 10 + (*p - '0');
    }
    if (p == text || *p != '\0' || read < low || read > high) {
        return false;
    }
    value = read;
    return true;
}
