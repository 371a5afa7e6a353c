// fuzz: an input taken a byte at a time, zeros past its end, for the
// targets that build structured values from it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    template <std::size_t N>
    const char* pick(const char* const (&list)[N]) {
        return list[byte() % N];
    }
};
