// listing/programs: the two front ends' names, which each says of itself and
// of the other.
#pragma once

inline constexpr const char* dialog_program = "korvo-clockr";
inline constexpr const char* command_line_program = "korvo-clockr-cli";
