/*
 * Implements the HID backend on hidapi. HidapiBackend lists devices with a product text and an
 * instance number. It opens a device only after that device's sysfs report descriptor has been
 * read and parsed into input and output report lengths. HidapiDevice then owns the hid_device
 * handle. It writes through a TBoundedWriter that bounds each write at 300 ms, and it reads one
 * input report at a time with a caller-given time-out. CreateHidapiBackend calls hid_init and the
 * backend's destructor calls hid_exit.
 */
#include "device/HidapiBackend.h"

#include <hidapi/hidapi.h>
#include <sys/stat.h>

#include <functional>

#include "device/BoundedWriter.h"
#include "device/HidReportDescriptor.h"
#include "platform/AtomicFile.h"

namespace irt {

namespace {

class HidapiDevice : public IHidDevice {
public:
    HidapiDevice(hid_device* dev, HidReportLengths len)
        : dev_(dev), len_(len), writer_(std::make_unique<TBoundedWriter>([dev](const Bytes& r) {
              return hid_write(dev, r.data(), r.size()) == static_cast<int>(r.size());
          })) {}
    ~HidapiDevice() override {
        writer_.reset(); // a write in progress ends before the handle goes
        hid_close(dev_);
    }
    size_t InputReportLength() const override { return len_.Input; }
    size_t OutputReportLength() const override { return len_.Output; }

    // hid_write blocks until the device takes the report: it gets 300 ms.
    bool Write(const Bytes& Report) override { return !Report.empty() && writer_->Write(Report, kWriteTimeout); }

    HidReadResult Read(Bytes& Report, int TimeoutMs) override {
        // Zeroed to the input length before every read, so short reports end in zeros and a failed
        // read leaves no earlier data.
        Report.assign(len_.Input, 0);
        // Below 2 there is no room after the id byte.
        if (len_.Input < 2) return HidReadResult::Failed;
        // Unnumbered reports arrive without their id byte: it stays 0 at the front.
        int n = hid_read_timeout(dev_, Report.data() + 1, Report.size() - 1, TimeoutMs);
        if (n < 0) return HidReadResult::Failed;
        // 0 from hid_read_timeout means nothing came within TimeoutMs. The byte count is not
        // passed on: the caller always gets the full input length.
        return n == 0 ? HidReadResult::TimedOut : HidReadResult::Report;
    }

private:
    static constexpr std::chrono::milliseconds kWriteTimeout{300};
    hid_device* dev_;
    HidReportLengths len_;
    std::unique_ptr<TBoundedWriter> writer_;
};

class HidapiBackend : public IHidBackend {
public:
    ~HidapiBackend() override { hid_exit(); }

    std::vector<HidDeviceInfo> Enumerate() override {
        std::vector<HidDeviceInfo> out;
        // Vendor and product 0 list every HID device; name matching is left to the caller.
        hid_device_info* list = hid_enumerate(0, 0);
        for (hid_device_info* d = list; d; d = d->next) {
            HidDeviceInfo info;
            info.Path = d->path ? d->path : "";
            info.Product = d->product_string ? ProductStringToText(d->product_string) : "";
            info.Instance = instanceOf(info.Path);
            out.push_back(std::move(info));
        }
        // Freed only after its strings were copied into out, so nothing returned points into the
        // list.
        hid_free_enumeration(list);
        return out;
    }

    std::unique_ptr<IHidDevice> Open(const HidDeviceInfo& Info) override {
        std::string desc;
        HidReportLengths len;
        // The descriptor is read first, with 4096 as the limit. A device whose descriptor cannot
        // be read or parsed is never opened, so each HidapiDevice has known report lengths.
        if (!ReadWholeFile(ReportDescriptorPath(Info.Path), desc, 4096) ||
            !ParseReportDescriptor(reinterpret_cast<const uint8_t*>(desc.data()), desc.size(), len))
            return nullptr;
        hid_device* dev = hid_open_path(Info.Path.c_str());
        if (!dev) return nullptr;
        return std::make_unique<HidapiDevice>(dev, len);
    }

private:
    // A node made anew for a device plugged in again gets a new inode and time.
    static uint32_t instanceOf(const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return 0;
        // Mixes the path with the node's inode and its change time in nanoseconds, so the same
        // path gives another number once its node is made anew.
        size_t h = std::hash<std::string>{}(path);
        h ^= std::hash<uint64_t>{}(st.st_ino) + 0x9e3779b9 + (h << 6) + (h >> 2);
        h ^= std::hash<int64_t>{}(st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec) + (h << 6) + (h >> 2);
        // The low bit is forced on, so a present node never yields 0, the value for a failed stat.
        return static_cast<uint32_t>(h) | 1u;
    }
};

} // namespace

std::string ReportDescriptorPath(const std::string& DevicePath) {
    size_t slash = DevicePath.rfind('/');
    // A path without a slash is used whole as the node name.
    std::string node = slash == std::string::npos ? DevicePath : DevicePath.substr(slash + 1);
    return "/sys/class/hidraw/" + node + "/device/report_descriptor";
}

std::string ProductStringToText(const wchar_t* Product) {
    std::string out;
    for (const wchar_t* p = Product; *p; ++p) {
        // Each wide character becomes one to three UTF-8 bytes; from U+10000 up it becomes '?'.
        // Example: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
        uint32_t c = static_cast<uint32_t>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += '?';
        }
    }
    return out;
}

std::unique_ptr<IHidBackend> CreateHidapiBackend() {
    // A failed hid_init gives a null backend instead of one that fails on every call.
    if (hid_init() != 0) return nullptr;
    return std::make_unique<HidapiBackend>();
}

} // namespace irt
