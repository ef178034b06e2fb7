// The transfer fault campaign: random images of both families written into and
// read from the device simulator, with random fault switches, unplugs and
// cancels. Each trial runs in a child process, so that a crash is counted, not
// fatal. It counts writes reported as programmed whose memory differs, reads
// reported as successful with wrong bytes, hangs and crashes; all four must be 0.
//
//   transfer_campaign [--seed N] [--trials N] [--jobs N] [--only N] [--verbose]
//
// --only N runs trial N of the seed alone (the trials before it are drawn, not
// run). Each wrong result is printed with its trial number and faults.
//
// The simulator's pauses are shortened (as in the tests), so 2,000 trials take
// minutes. Exit status 0 when all four counts are 0.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/AppPaths.h"
#include "support/TransferRig.h"

using namespace irt;
using namespace irt::sim;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

enum Outcome : int { Good = 0, FalseProgrammed = 1, WrongRead = 2, Hang = 3, Succeeded = 4 };

TransferTimings shortPauses() {
    TransferTimings t = ShortPauses();
    t.DevicePoll = t.NoDevice = t.BlockNoDevice = 20;
    t.NoProgress = 1000;
    return t;
}

uint16_t u16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// One trial's random choices.
struct Trial {
    bool usb = false;
    int product = 4; // USB trials: 3, 5, 6 or 8, each with its own memory layout
    TransferMode mode = TransferMode::Write;
    uint8_t kind = 1; // IR device kind: 1, 3 or 4
    bool ignoreKey = false;
    Bytes image;
    std::vector<FaultAt> faults;
    int unplugAfterMs = -1, unplugForMs = 0;
    int cancelAfterMs = -1;
    int wrongBlockFrame = -1; // IR: a data frame the remote always gets wrong
};

Bytes randomIrImage(std::mt19937& rng) {
    size_t keyEnd = std::uniform_int_distribution<size_t>(40, 700)(rng);
    Bytes img = MakeIrImage(keyEnd);
    for (size_t i = 32; i < img.size(); ++i) img[i] = static_cast<uint8_t>(rng());
    img[29] = static_cast<uint8_t>(rng() % 3); // protocols
    SetHeaderSum(img);
    return img;
}

// The draws of the image keep their order and number, so that a trial of a seed
// stays the same trial as the images grow their structure.
Bytes randomUsbImage(std::mt19937& rng) {
    size_t keys = std::uniform_int_distribution<size_t>(47, 900)(rng);
    size_t text = std::uniform_int_distribution<size_t>(1, 40)(rng);
    Bytes keyBytes(keys), textBytes(text);
    for (auto& b : keyBytes) b = static_cast<uint8_t>(rng());
    for (auto& b : textBytes) b = static_cast<uint8_t>(rng());
    const size_t textRoom = std::max<size_t>(text, 3);
    size_t at = 0;
    Bytes img = MakeUsbImage(keys, textRoom, [&]() -> uint8_t {
        const size_t i = at++;
        if (i < keys) return keyBytes[i];
        if (i >= keys + 47 && i < keys + 47 + textRoom) return textBytes[(i - keys - 47) % text];
        return 0;
    });
    const size_t body = 8, info = body + keys;
    std::span<uint8_t> block(img.data() + info, 47);
    block[44] = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : 1);
    uint8_t sum = 0;
    for (size_t i = body; i < info; ++i) sum = static_cast<uint8_t>(sum + img[i]);
    block[46] = block[44] ? sum : 0;
    SetInfoBlockSum(block);
    return img;
}

const char* faultName(Fault f) {
    switch (f) {
    case Fault::LoseReply: return "LoseReply";
    case Fault::StaleReply: return "StaleReply";
    case Fault::BadSum: return "BadSum";
    case Fault::WrongEcho: return "WrongEcho";
    case Fault::Refuse: return "Refuse";
    case Fault::Unplug: return "Unplug";
    case Fault::Silent: return "Silent";
    case Fault::LateReply: return "LateReply";
    }
    return "?";
}

// A trial as a test would set it up again.
std::string describe(const Trial& t) {
    std::string d = std::string(t.usb ? "usb" : "ir") + (t.mode == TransferMode::Write ? " write" : " read");
    if (t.usb) d += ", product " + std::to_string(t.product);
    if (!t.usb) d += ", kind " + std::to_string(t.kind);
    if (t.ignoreKey) d += ", IgnoreKey";
    d += ", image of " + std::to_string(t.image.size()) + " bytes";
    for (const FaultAt& f : t.faults)
        d += std::string(", ") + faultName(f.Kind) + " from frame " + std::to_string(f.Frame) + " for " +
             std::to_string(f.Times);
    if (t.unplugAfterMs >= 0)
        d += ", unplugged after " + std::to_string(t.unplugAfterMs) + " ms for " + std::to_string(t.unplugForMs) + " ms";
    if (t.cancelAfterMs >= 0) d += ", cancelled after " + std::to_string(t.cancelAfterMs) + " ms";
    if (t.wrongBlockFrame >= 0) d += ", block frame " + std::to_string(t.wrongBlockFrame) + " always wrong";
    return d;
}

Trial drawTrial(std::mt19937& rng) {
    Trial t;
    t.usb = rng() % 2;
    t.mode = rng() % 2 ? TransferMode::Write : TransferMode::Read;
    const uint8_t kinds[] = {1, 3, 4};
    t.kind = kinds[rng() % 3];
    t.ignoreKey = rng() % 5 == 0;
    t.image = t.usb ? randomUsbImage(rng) : randomIrImage(rng);
    const Fault kindsOfFault[] = {Fault::LoseReply, Fault::StaleReply, Fault::BadSum, Fault::WrongEcho,
                                  Fault::Refuse,    Fault::Unplug,     Fault::Silent, Fault::LateReply};
    const int n = int(rng() % 5);
    for (int i = 0; i < n; ++i) {
        FaultAt f{kindsOfFault[rng() % 8], int(rng() % 220), 1};
        // Rare stop-the-world faults, frequent short ones, now and then a long run.
        if ((f.Kind == Fault::Unplug || f.Kind == Fault::Silent) && rng() % 3) f.Kind = Fault::LoseReply;
        f.Times = rng() % 8 == 0 ? int(1 + rng() % 60) : int(1 + rng() % 3);
        t.faults.push_back(f);
    }
    if (rng() % 6 == 0) {
        t.unplugAfterMs = int(rng() % 400);
        t.unplugForMs = int(rng() % 300);
    }
    if (rng() % 8 == 0) t.cancelAfterMs = int(rng() % 600);
    if (!t.usb && rng() % 20 == 0) t.wrongBlockFrame = int(rng() % 40);
    return t;
}

// What a read of the IR remote must deliver, from its memory.
Bytes expectedIrRead(SimulatedRemote& dev, uint8_t kind, bool ignoreKey) {
    const auto& m = dev.Memory();
    const bool at8 = kind == 1 || kind == 2 || kind == 4;
    const size_t a = at8 ? 8 : 12;
    Bytes out(m.begin() + long(a), m.begin() + long(a) + 4);
    if (at8) out = {m[9], m[8], static_cast<uint8_t>(~m[8]), static_cast<uint8_t>(~m[9])};
    out.insert(out.end(), m.begin() + 16, m.begin() + 48);
    const uint8_t* ih = &m[16];
    if (ih[24] == 1) return out;
    size_t textOffset = size_t(ih[12] | ih[13] << 8), textLen = ih[14], protocols = ih[29];
    size_t keyEnd = size_t(ih[30] | ih[31] << 8);
    size_t w = (textLen + 2 * protocols + 3) / 4;
    for (size_t j = 0; j < 4 * w; ++j) out.push_back(m[textOffset + 16 + j]);
    if (protocols > 0 && !ignoreKey && keyEnd > 32)
        for (size_t j = 0; j < 4 * ((keyEnd - 32 + 3) / 4); ++j) out.push_back(m[48 + j]);
    return out;
}

Bytes expectedUsbRead(SimulatedRemote& dev, bool ignoreKey) {
    const auto& m = dev.UsbMemory();
    const size_t h = dev.UsbHeaderAddress(), area = dev.UsbAreaOffset();
    Bytes out(m.begin() + long(h), m.begin() + long(h) + 16);
    size_t start = u16(out, 2), end = u16(out, 4);
    out.insert(out.end(), m.begin() + long(area + start), m.begin() + long(area + end + 1));
    if (!ignoreKey && m[area + start + 44] > 0)
        out.insert(out.end(), m.begin() + long(area), m.begin() + long(area + start));
    return out;
}

// The IR remote holds the image as the write stamps it.
bool irProgrammed(SimulatedRemote& dev, const Bytes& img, uint8_t kind, uint16_t counterBefore) {
    const auto& m = dev.Memory();
    const uint8_t* h = &m[16];
    if (!VerifyHeaderSum(std::span<const uint8_t>(h, 32))) return false;
    for (size_t i = 0; i < 32; ++i) {
        bool stamped = (i >= 20 && i <= 23) || i == 25 || i == 26 || i == 28;
        if (!stamped && h[i] != img[i]) return false;
    }
    if (u16(Bytes(h + 25, h + 27), 0) != static_cast<uint16_t>(counterBefore + 1)) return false;
    if (!std::equal(img.begin() + 32, img.end(), h + 32)) return false;
    uint16_t sum = 0;
    for (size_t i = (kind == 1 || kind == 4) ? 32 : 0; i < img.size(); ++i) sum = static_cast<uint16_t>(sum + h[i]);
    const uint8_t* tail = h + img.size();
    return u16(Bytes(tail, tail + 4), 0) == sum && u16(Bytes(tail, tail + 4), 2) == static_cast<uint16_t>(~sum);
}

// The USB remote holds the image body and the trailer with its own words.
bool usbProgrammed(SimulatedRemote& dev, const Bytes& img, const Bytes& headerBefore) {
    const auto& m = dev.UsbMemory();
    const size_t n = img.size() - 8 - 16, area = dev.UsbAreaOffset(), h = dev.UsbHeaderAddress();
    if (!std::equal(img.begin() + 8, img.begin() + 8 + long(n), m.begin() + long(area))) return false;
    Bytes trailer(img.end() - 16, img.end());
    for (size_t i : {0, 1, 6, 7, 8, 9}) trailer[i] = headerBefore[i];
    SetTrailerSum(trailer);
    return std::equal(trailer.begin(), trailer.end(), m.begin() + long(h));
}

Outcome runTrial(const Trial& t, bool verbose) {
    AppPath = std::string(IRT_DATA_DIR) + "/../";
    IgnoreKey = t.ignoreKey;
    auto sim = std::make_shared<DeviceSimulator>();
    RemoteOptions o = Product(t.product);
    o.Faults = t.faults;
    o.LateBy = milliseconds(t.usb ? 60 : 90);
    o.WrongBlockFrame = t.wrongBlockFrame;
    if (!t.usb) o.Signature[0] = o.Signature[1] = t.kind == 1 ? 0x08 : t.kind == 3 ? 0x09 : 0x0B;
    auto dev = sim->Plug(o);
    TMyHIDUSBMange mgr(sim);
    mgr.SelectDeviceSet(t.usb ? 1 : 0);
    ExpectedModelId = t.usb ? kUsbModel : kIrModel;
    uint16_t counterBefore = 0;
    Bytes usbHeaderBefore;
    if (t.usb) {
        PrepareUsbRemote(*dev);
        if (t.mode == TransferMode::Read) {
            auto& m = dev->UsbMemory();
            std::copy(t.image.begin() + 8, t.image.end() - 16, m.begin() + long(dev->UsbAreaOffset()));
            std::copy(t.image.end() - 16, t.image.end(), m.begin() + long(dev->UsbHeaderAddress()));
        }
        usbHeaderBefore.assign(dev->UsbMemory().begin() + long(dev->UsbHeaderAddress()),
                               dev->UsbMemory().begin() + long(dev->UsbHeaderAddress()) + 16);
    } else {
        PrepareIrRemote(*dev);
        if (t.kind == 3) { // its model word lives at 12
            const uint8_t word[4] = {uint8_t(kIrModel), uint8_t(kIrModel >> 8), 0, 0};
            dev->SetModelWordAt12(word);
        }
        if (t.mode == TransferMode::Read) std::copy(t.image.begin(), t.image.end(), dev->Memory().begin() + 16);
        const uint8_t* h = &dev->Memory()[16];
        counterBefore = VerifyHeaderSum(std::span<const uint8_t>(h, 32)) ? uint16_t(h[25] | h[26] << 8) : 0;
    }
    const Bytes expectedRead =
        t.mode == TransferMode::Read ? (t.usb ? expectedUsbRead(*dev, t.ignoreKey) : expectedIrRead(*dev, t.kind, t.ignoreKey))
                                     : Bytes{};

    TransferOwner owner;
    TDownUSBThread th(t.mode == TransferMode::Write ? t.image : Bytes{}, t.usb, t.mode, t.kind, mgr, owner.events(),
                      shortPauses());
    const auto start = Clock::now();
    th.Start();
    std::thread unplugger;
    if (t.unplugAfterMs >= 0) {
        unplugger = std::thread([&] {
            std::this_thread::sleep_for(milliseconds(t.unplugAfterMs));
            sim->Unplug(dev);
            mgr.DeviceChanged();
            std::this_thread::sleep_for(milliseconds(t.unplugForMs));
            sim->Replug(dev);
            mgr.DeviceChanged();
        });
    }
    bool ended;
    if (t.cancelAfterMs >= 0) {
        ended = owner.wait(milliseconds(t.cancelAfterMs));
        if (!ended) {
            auto stopAt = Clock::now();
            th.Terminate();
            th.Wait();
            if (unplugger.joinable()) unplugger.join();
            // A stop returns within a second on an idle machine; the bound leaves a
            // loaded one room and still tells a stop that does not work.
            if (Clock::now() - stopAt > std::chrono::seconds(10)) return Hang;
            return Good; // a cancelled job reports nothing
        }
    } else {
        ended = owner.wait(std::chrono::seconds(60));
    }
    if (unplugger.joinable()) unplugger.join();
    if (!ended) {
        th.Terminate();
        th.Wait();
        return Hang;
    }
    th.Wait();
    if (verbose)
        std::fprintf(stderr, "  %s %s result %u in %lld ms\n", t.usb ? "usb" : "ir",
                     t.mode == TransferMode::Write ? "write" : "read", owner.result,
                     static_cast<long long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count()));
    if (owner.result == 0) return Good;
    if (t.mode == TransferMode::Write) {
        bool ok = t.usb ? usbProgrammed(*dev, t.image, usbHeaderBefore) : irProgrammed(*dev, t.image, t.kind, counterBefore);
        return ok ? Succeeded : FalseProgrammed;
    }
    return owner.data == expectedRead ? Succeeded : WrongRead;
}

} // namespace

int main(int argc, char** argv) {
    uint32_t seed = 1;
    int trials = 2000, jobs = 4, only = -1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::strtol(argv[++i], nullptr, 10) : 0L; };
        if (a == "--seed") seed = uint32_t(next());
        else if (a == "--trials") trials = int(next());
        else if (a == "--jobs") jobs = std::max(1, int(next()));
        else if (a == "--only") only = int(next());
        else if (a == "--verbose") verbose = true;
        else {
            std::fprintf(stderr, "usage: %s [--seed N] [--trials N] [--jobs N] [--only N] [--verbose]\n", argv[0]);
            return 2;
        }
    }
    std::mt19937 rng(seed);
    std::vector<Trial> all;
    if (only >= 0) trials = std::max(trials, only + 1);
    // The product comes from a generator of its own, so that every trial of a
    // seed keeps the faults and images it was drawn with before products were drawn.
    std::mt19937 products(seed ^ 0x5EEDu);
    const int usbProducts[] = {3, 5, 6, 8};
    for (int i = 0; i < trials; ++i) {
        all.push_back(drawTrial(rng));
        const int p = usbProducts[products() % 4];
        if (all.back().usb) all.back().product = p;
    }
    int crashes = 0, falseProgrammed = 0, wrongReads = 0, hangs = 0, cancelled = 0, succeeded = 0;
    std::map<pid_t, int> running;
    auto reap = [&] {
        int status = 0;
        pid_t pid = wait(&status);
        if (pid <= 0) return;
        int index = running[pid];
        running.erase(pid);
        const Trial& t = all[size_t(index)];
        const char* fault = nullptr;
        if (WIFSIGNALED(status) || !WIFEXITED(status)) {
            ++crashes;
            fault = "crash";
        } else if (WEXITSTATUS(status) == FalseProgrammed) {
            ++falseProgrammed;
            fault = "reported programmed, memory differs";
        } else if (WEXITSTATUS(status) == WrongRead) {
            ++wrongReads;
            fault = "read reported successful with wrong bytes";
        } else if (WEXITSTATUS(status) == Succeeded) {
            ++succeeded;
        } else if (WEXITSTATUS(status) == Hang) {
            ++hangs;
            fault = "hang";
        }
        if (fault) std::printf("trial %d: %s (%s)\n", index, fault, describe(t).c_str());
    };
    const auto start = Clock::now();
    int ran = 0;
    for (int i = 0; i < trials; ++i) {
        if (only >= 0 && i != only) continue;
        ++ran;
        if (all[size_t(i)].cancelAfterMs >= 0) ++cancelled;
        while (int(running.size()) >= jobs) reap();
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) _exit(runTrial(all[size_t(i)], verbose));
        if (pid < 0) {
            std::perror("fork");
            return 2;
        }
        running[pid] = i;
    }
    while (!running.empty()) reap();
    const double minutes = std::chrono::duration<double>(Clock::now() - start).count() / 60;
    if (only >= 0) std::printf("trial %d: %s\n", only, describe(all[size_t(only)]).c_str());
    std::printf("seed %u, %d trials (%d with a cancel, %d reported success, all checked) in %.1f min\n", seed, ran,
                cancelled, succeeded, minutes);
    std::printf("programmed with wrong memory: %d\nwrong reads reported successful: %d\nhangs: %d\ncrashes: %d\n",
                falseProgrammed, wrongReads, hangs, crashes);
    return falseProgrammed + wrongReads + hangs + crashes == 0 ? 0 : 1;
}
