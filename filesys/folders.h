// filesys: folders by name: the current one, and whether a path names one.
#pragma once

#include "filesys/positional_file.h"

// Makes path the current folder; why it could not, or 0.
SystemError enter_folder(const char* path);

// Whether path names a folder, through links.
bool is_folder(const char* path);
