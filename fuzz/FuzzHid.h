#pragma once
// A USB adapter whose answers come from the fuzz input: the device link and the
// threads above it meet them as they would a remote's. Every read takes one
// record: a byte, then for bit 0 set a report's payload (ReportLength - 1 bytes
// after the report id), for bits 0 and 1 set the last frame written echoed back,
// for bit 0 clear a read that times out. Once the input is used up every read
// times out and Exhausted() holds. Writes always go out.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "device/HidBackend.h"

namespace irt::fuzz {

// The record tags, for the seeds' writers.
constexpr uint8_t HidTimedOut = 0, HidReport = 1, HidEcho = 3;

class ScriptedHid : public IHidBackend {
public:
    ScriptedHid(std::string Product, const uint8_t* Data, size_t Size, size_t ReportLength = 9)
        : state_(std::make_shared<State>(Data, Size)), product_(std::move(Product)), length_(ReportLength) {}

    std::vector<HidDeviceInfo> Enumerate() override { return {{"fuzz:0", product_, 1}}; }
    std::unique_ptr<IHidDevice> Open(const HidDeviceInfo&) override {
        return std::make_unique<Device>(state_, length_);
    }
    bool Exhausted() const {
        std::lock_guard<std::mutex> l(state_->m);
        return state_->exhausted;
    }
    // Waits until the input is used up or Done holds (Done is checked under the
    // script's lock; call Notify after changing what it reads).
    template <class Pred>
    void WaitFor(Pred Done) {
        std::unique_lock<std::mutex> l(state_->m);
        state_->cv.wait(l, [&] { return state_->exhausted || Done(); });
    }
    void Notify() {
        std::lock_guard<std::mutex> l(state_->m);
        state_->cv.notify_all();
    }

private:
    struct State {
        State(const uint8_t* Data, size_t Size) : in(Data, Size) {}
        mutable std::mutex m;
        std::condition_variable cv;
        FuzzInput in;
        Bytes lastWritten;
        bool exhausted = false;
    };
    class Device : public IHidDevice {
    public:
        Device(std::shared_ptr<State> S, size_t Length) : s_(std::move(S)), length_(Length) {}
        size_t InputReportLength() const override { return length_; }
        size_t OutputReportLength() const override { return length_; }
        bool Write(const Bytes& Report) override {
            std::lock_guard<std::mutex> l(s_->m);
            s_->lastWritten = Report;
            return true;
        }
        HidReadResult Read(Bytes& Report, int) override {
            std::lock_guard<std::mutex> l(s_->m);
            if (s_->in.Left() == 0) {
                s_->exhausted = true;
                s_->cv.notify_all();
                return HidReadResult::TimedOut;
            }
            const uint8_t tag = s_->in.U8();
            if ((tag & 1) == 0) return HidReadResult::TimedOut;
            Report.assign(length_, 0);
            if ((tag & 2) != 0) {
                for (size_t i = 1; i < length_ && i < s_->lastWritten.size(); ++i) Report[i] = s_->lastWritten[i];
                return HidReadResult::Report;
            }
            const std::string payload = s_->in.Take(length_ - 1);
            for (size_t i = 0; i < payload.size(); ++i) Report[1 + i] = uint8_t(payload[i]);
            return HidReadResult::Report;
        }

    private:
        std::shared_ptr<State> s_;
        size_t length_;
    };

    std::shared_ptr<State> state_;
    std::string product_;
    size_t length_;
};

} // namespace irt::fuzz
