#include "serial/log_rules.h"

int logTextLength(const char* line, int length) {
    if (!line || length <= 0) return 0;
    for (int i = 0; i < length; ++i)
        if (line[i] == '*') return i;
    return length;
}
