// The simulator's bed: eleven receivers on pseudo-terminals behind the links ports/com1 to
// ports/com11, the control folder it serves, and the loop that runs them all on one thread.
#pragma once

#include <csignal>
#include <string>

#include "tools/gpssim/pty_port.h"
#include "tools/gpssim/settings.h"

namespace gpssim {

class Simulator {
public:
    Simulator(std::string bed, Settings defaults) : bed_(std::move(bed)), defaults_(defaults) {}
    bool setUp();
    // Serves the ports and the control folder until stop is set (from a signal handler).
    void run(const volatile std::sig_atomic_t& stop);
    void tearDown();
    bool configure(int number, const Settings& s, std::string* error);

private:
    std::string portLink(int n) const { return bed_ + "/ports/com" + std::to_string(n); }
    std::string absentTarget() const { return bed_ + "/ports/absent.d"; }
    void handleInotify();
    void pollControl(double now);
    std::string execute(const std::string& line, const std::string& donePath, bool* deferred);

    std::string bed_;
    Settings defaults_;
    Port ports_[kPorts + 1];  // 1-based
    int inotify_ = -1;
};

}  // namespace gpssim
