/*
 * Picks the applied rate with a single switch, so a zero, negative or otherwise unlisted request
 * falls to 4800 instead of being refused.
 */
#include "serial/baud_rate.h"

int appliedBaudRate(int requested) {
    switch (requested) {
        case 110:
        case 300:
        case 600:
        case 1200:
        case 2400:
        case 9600:
        case 14400:
        case 19200:
        case 38400:
        case 56000:
        case 57600:
        case 115200:
            return requested;
        case 12800:
            return 128000;
        case 25600:
            return 256000;
        default:
            return 4800;
    }
}
