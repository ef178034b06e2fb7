/*
 * A thread calls OnChange for each hidraw device event from a udev netlink monitor, or once a
 * second when the monitor cannot be started. Both paths wake at least every 200 ms to check stop_.
 * The destructor sets stop_ and joins, so the callback does not run after destruction finishes.
 */
#include "device/DeviceChangeMonitor.h"

#include <libudev.h>
#include <poll.h>

#include <chrono>

namespace irt {

namespace {

// Owns the udev context and monitor and releases whichever of them exist, including after a start
// that failed halfway.
struct UdevMonitor {
    udev* u = nullptr;
    udev_monitor* mon = nullptr;
    ~UdevMonitor() {
        if (mon) udev_monitor_unref(mon);
        if (u) udev_unref(u);
    }
    bool start() {
        u = udev_new();
        if (!u) return false;
        mon = udev_monitor_new_from_netlink(u, "udev");
        // Only events from the hidraw subsystem are received, and any action on such a device
        // counts as a change.
        return mon && udev_monitor_filter_add_match_subsystem_devtype(mon, "hidraw", nullptr) >= 0 &&
               udev_monitor_enable_receiving(mon) >= 0;
    }
};

} // namespace

DeviceChangeMonitor::DeviceChangeMonitor(std::function<void()> OnChange) : onChange_(std::move(OnChange)) {
    thread_ = std::thread([this] { run(); });
}

DeviceChangeMonitor::~DeviceChangeMonitor() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void DeviceChangeMonitor::run() {
    UdevMonitor m;
    // udev_ is set on the worker thread, so UsesUdev can still read false for a moment after
    // construction.
    udev_ = m.start();
    auto lastPoll = std::chrono::steady_clock::now();
    while (!stop_) {
        if (udev_) {
            pollfd p{udev_monitor_get_fd(m.mon), POLLIN, 0};
            // The 200 ms poll timeout limits how long the destructor's join can wait.
            if (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
                if (udev_device* d = udev_monitor_receive_device(m.mon)) {
                    // The device is released at once without being examined: the callback is told
                    // only that something changed.
                    udev_device_unref(d);
                    if (onChange_) onChange_();
                }
            }
            continue;
        }
        // The fallback sleeps in 100 ms steps so that a stop is noticed, and calls onChange_ each
        // time at least a second has passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto now = std::chrono::steady_clock::now();
        if (now - lastPoll >= std::chrono::seconds(1)) {
            lastPoll = now;
            if (onChange_) onChange_();
        }
    }
}

} // namespace irt
