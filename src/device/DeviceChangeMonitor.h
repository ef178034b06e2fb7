#pragma once
// Tells its owner when HID devices come or go: from a libudev monitor, or, where
// none can be made, once a second. The callback runs on the monitor's thread;
// the owner hands it on to wherever it rescans.

#include <atomic>
#include <functional>
#include <thread>

namespace irt {

class DeviceChangeMonitor {
public:
    explicit DeviceChangeMonitor(std::function<void()> OnChange);
    ~DeviceChangeMonitor();
    DeviceChangeMonitor(const DeviceChangeMonitor&) = delete;
    DeviceChangeMonitor& operator=(const DeviceChangeMonitor&) = delete;

    // True when udev reports changes; false when the monitor polls.
    bool UsesUdev() const { return udev_; }

private:
    void run();
    std::function<void()> onChange_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> udev_{false};
    std::thread thread_;
};

} // namespace irt
