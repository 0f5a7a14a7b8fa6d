// Writes the program's pictures for the resource compiler:
//   make_pictures <status background .bmp> <program icon .ico>
#include <cstdio>

#include "tools/status-background/image_files.h"
#include "tools/status-background/status_background.h"

// Returns 2 for a wrong argument count and 1 when a file cannot be written, so a build step can
// stop on either. The bitmap is written first, so a failure on the icon leaves the new bitmap in
// place.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <background.bmp> <icon.ico>\n", argv[0]);
        return 2;
    }
    using namespace picture;
    Canvas background = paintStatusBackground();
    IndexedImage indexed = quantise(background, kStatusExactColours, kStatusExactColourCount);
    if (!writeFile(argv[1], encodeBitmap(indexed))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    Canvas large = paintProgramIcon(32), small = paintProgramIcon(16);
    if (!writeFile(argv[2], encodeIcon({&large, &small}))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
