/*
 * Finds the folder of recorded receiver logs and hands them out as separate lines. Every read asks
 * folder() again, and names() reads each known file through readLines() to see which yield lines.
 * An absent folder or file gives an empty result, not an error.
 */
#include "tests/support/captures.h"

#include <cstdio>
#include <cstdlib>

namespace captures {

namespace {
bool readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
}  // namespace

std::string folder() {
    const char* override = std::getenv("ORBISK_CAPTURES");
    std::string dir = override && *override ? override : ORBISK_CAPTURE_DIR;
    // SOURCES.md serves as the marker: a folder without it counts as absent, even when it holds
    // logs.
    return readable(dir + "/SOURCES.md") ? dir : std::string();
}

std::vector<std::string> readLines(const std::string& name) {
    std::vector<std::string> lines;
    std::string dir = folder();
    if (dir.empty()) return lines;
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "rb");
    if (!f) return lines;
    std::string line;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        line.push_back(static_cast<char>(c));
        if (c == '\n' || c == '\r') {
            // The character was pushed before this test, so line[0] exists. "$A\r\n" gives "$A\r"
            // and then "\n".
            if (line[0] != '#') lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    std::fclose(f);
    return lines;
}

std::vector<std::string> names() {
    // The folder has no index of its own that both platforms can list portably; the names
    // are those its SOURCES.md describes.
    static const char* const known[] = {"haicom-305N.log", "bu353s4.log",  "tn200.log",
                                        "holux-gm-210.log", "gps-360.log", "nd-1005.log"};
    std::vector<std::string> found;
    for (const char* n : known)
        if (!readLines(n).empty()) found.push_back(n);
    return found;
}

}  // namespace captures
