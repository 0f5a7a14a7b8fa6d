#include "serial/line_assembler.h"

#include <cstring>

void LineAssembler::begin() {
    std::memset(text, 0, sizeof text);
    length = 0;
}

bool LineAssembler::add(char byte) {
    // The loop ends a line at kMaxLine; the guard only keeps a misuse inside the buffer.
    if (length >= kCapacity - 1) return false;
    text[length++] = byte;
    return byte == '\r' || byte == '\n';
}
