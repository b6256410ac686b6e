// Reading a whole file, with the system's reason when that fails.
#pragma once

#include <string>

// The whole of a file descriptor; false, with errno set, when reading fails.
bool ReadAll(int fd, std::string& text);

// The whole file at `path`; false, with the system's reason in `error`, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);
