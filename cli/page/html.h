// cli/page/html: names and numbers as the page's HTML text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A name as read, as HTML text: UTF-8 (each byte that is not as its Latin-1
// character), with &, <, >, " and ' escaped and each control character
// shown as its Unicode picture, so that every name shows as the text it is.
std::string html_name(const char* name);

// Each appends to out: the escape of the UTF-8 bytes text[0, size), of a
// UTF-8 text, of a name as read, as html_name has them.
void put_escaped(std::string& out, const char* text, std::size_t size);
void put_text(std::string& out, const std::string& text);
void put_name(std::string& out, const char* name);

void put_number(std::string& out, std::int64_t n);
// A coordinate in tenths of a pixel, as SVG reads it: "12.3".
void put_coordinate(std::string& out, std::int64_t tenths);
