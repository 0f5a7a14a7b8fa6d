// Access to the real receiver captures kept beside the repository (../shared/data).
// Tests that need them skip, saying why, when the folder is absent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace captures {

// Folder of the captures, or an empty string when it is absent.
std::string folder();

// The lines of one capture cut as the serial reader cuts them: each ends at (and includes) its
// first CR or LF, so a CR LF pair gives the line and a lone LF. Capture notes (lines starting
// with "#") are left out. Empty when the file cannot be read.
std::vector<std::string> readLines(const std::string& name);

// Every capture file name (*.log) in the folder.
std::vector<std::string> names();

}  // namespace captures

#define SKIP_WITHOUT_CAPTURES()                                                        \
    do {                                                                               \
        if (captures::folder().empty())                                                \
            GTEST_SKIP() << "receiver captures not found (expected ../shared/data)";   \
    } while (0)
