// Cuts a serial byte stream into lines for the reader thread.
//
// A line ends at a carriage return or a line feed, which it keeps, or after 513 bytes without
// one. Only lines that start with "$" are handed on; everything else (the lone line feed after
// a carriage return, a receiver's binary start-up output) is dropped.
#pragma once

class LineAssembler {
public:
    static constexpr int kCapacity = 1024;
    static constexpr int kMaxLine = 513;

    // Starts a new line with a zeroed buffer, so a delivered line is always followed by NULs.
    void begin();
    // Stores one byte; true when it ends the line (carriage return or line feed).
    bool add(char byte);
    bool full() const { return length >= kMaxLine; }
    bool deliverable() const { return length > 0 && text[0] == '$'; }

    char text[kCapacity];
    int length = 0;
};

// The reader thread's loop. `readByte(char&)` gives true when exactly one byte arrived;
// `stopRequested()` is asked after every read and before every line, and a line cut short by a
// stop is dropped; `deliver(text, length)` receives every deliverable line. Returns when a stop
// is seen.
template <class ReadByte, class StopRequested, class Deliver>
void runLineLoop(LineAssembler& line, ReadByte&& readByte, StopRequested&& stopRequested,
                 Deliver&& deliver) {
    for (;;) {
        if (stopRequested()) return;
        line.begin();
        for (;;) {
            char byte = 0;
            if (readByte(byte) && line.add(byte)) break;
            if (stopRequested()) return;
            if (line.full()) break;
        }
        if (line.deliverable()) deliver(line.text, line.length);
    }
}
