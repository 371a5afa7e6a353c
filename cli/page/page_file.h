// cli/page/page_file: the page's file: how one of ours begins, whether a
// file may be replaced by the page, and the write, whole or not at all.
#pragma once

#include <optional>
#include <string>

// How every page begins: a file that begins otherwise is not one of ours.
constexpr char page_opening[] =
    "<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8>"
    "<meta name=viewport content=\"width=device-width,initial-scale=1\"><title>Progress: ";

// Whether the page may replace what path names: nothing, an empty file, a
// stream or a page of ours. A rec file or anything else a user keeps is
// never written over, whatever its name.
bool page_may_replace(const char* path);

// Writes page to path whole or not at all, as stat.txt is written: nothing
// on success, else what failed, where and why, in the system's words.
std::optional<std::string> write_page(const char* path, const std::string& page);
