/*
 * Works on paths and names as plain bytes, without asking the file system. The folder part ends
 * after the last separator, and copying a pattern's folder builds on that length. Conversion to
 * UTF-8 first runs a strict validity check, which decides whether a name passes unchanged or is
 * widened byte by byte.
 */
#include "filesys/file_names.h"

#include <cstring>

namespace {

bool is_separator(char c, Separators separators) {
#ifdef _WIN32
    (void)separators;
    return c == '/' || c == '\\';
#else
    return c == '/' || (c == '\\' && separators == Separators::SlashOrBackslash);
#endif
}

unsigned char upper(char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

bool is_valid_utf8(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        const unsigned c = *p;
        int more;
        unsigned min;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            min = 0x10000;
        } else {
            return false;
        }
        // The lead byte counts in end - p: E2 82 at the end leaves 2 bytes where more is 2, so it
        // is cut short.
        if (end - p <= more) return false;
        // The mask keeps the lead's payload bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        unsigned code = c & (0x3Fu >> more);
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i] & 0x3Fu);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

}  // namespace

std::size_t folder_length(const char* path, Separators separators) {
    std::size_t n = 0;
    for (std::size_t i = 0; path[i]; ++i)
        if (is_separator(path[i], separators)) n = i + 1;
    return n;
}

std::size_t pattern_folder(const char* pattern, char* path) {
    const std::size_t n = folder_length(pattern, Separators::SlashOrBackslash);
    for (std::size_t i = 0; i < n; ++i) {
#ifdef _WIN32
        path[i] = pattern[i];
#else
        path[i] = pattern[i] == '\\' ? '/' : pattern[i];
#endif
    }
    return n;
}

int compare_names(const char* a, const char* b) {
    for (std::size_t i = 0;; ++i) {
        // The closing NUL takes part, so "ab" sorts before "abc".
        if (upper(a[i]) != upper(b[i])) return upper(a[i]) < upper(b[i]) ? -1 : 1;
        if (a[i] == '\0') break;
    }
    // Reached only when the names differ at most in case: "A" then sorts before "a".
    return std::strcmp(a, b);
}

std::string name_to_utf8(const char* bytes, std::size_t length) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (is_valid_utf8(p, p + length)) return std::string(bytes, length);
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        if (p[i] < 0x80) {
            out += static_cast<char>(p[i]);
        } else {
            // Byte E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | p[i] >> 6);
            out += static_cast<char>(0x80 | (p[i] & 0x3F));
        }
    }
    return out;
}

std::string name_to_utf8(const char* name) { return name_to_utf8(name, std::strlen(name)); }
