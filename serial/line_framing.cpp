/*
 * Edits the driver's settings in place, so whatever a request does not select survives: parity 'E'
 * leaves both parity fields alone, stopBits 2 the stop bits.
 */
#include "serial/line_framing.h"

#include "serial/baud_rate.h"

void applyRequestedFraming(LineFraming& driver, std::int32_t baudRate, char parity,
                           std::uint8_t dataBits, std::uint8_t stopBits) {
    driver.binary = true;
    driver.byteSize = dataBits;
    if (parity == 'N') {
        driver.parityChecking = false;
        driver.parity = kNoParityCode;
    }
    if (stopBits == 1) driver.stopBits = kOneStopBitCode;
    driver.baudRate = static_cast<std::uint32_t>(appliedBaudRate(baudRate));
}
