// What a USB-family read carries about itself, checked before any of it is used:
// each damaged part is named, in the order a reader meets them.

#include <gtest/gtest.h>

#include <functional>

#include "device/DeviceRecords.h"
#include "device/ReadBack.h"
#include "support/TransferRig.h"

namespace irt {
namespace {

// The bytes a read of a remote holding MakeUsbImage(64, 20) gives: the device
// header, the area the info block opens, the key data.
struct UsbRead {
    static constexpr size_t keys = 64, main = 47 + 20;
    Bytes data;
    uint32_t keyDataAt = 16 + main;
    UsbRead() {
        const Bytes img = sim::MakeUsbImage(keys, 20);
        data.assign(img.end() - 16, img.end());
        data.insert(data.end(), img.begin() + 8 + keys, img.begin() + 8 + keys + main);
        data.insert(data.end(), img.begin() + 8, img.begin() + 8 + keys);
    }
    uint8_t& info(size_t i) { return data[16 + i]; }
    uint8_t& key(size_t i) { return data[keyDataAt + i]; }
    void seal() { SetInfoBlockSum(std::span<uint8_t>(data.data() + 16, InfoBlockSize)); }
};

TEST(ReadCheck, EachDamagedPartOfAUsbReadIsNamed) {
    struct Case {
        const char* what;
        std::function<void(UsbRead&)> change;
        TReadDamage found;
    } cases[] = {
        {"as read", [](UsbRead&) {}, TReadDamage::None},
        {"the header's sum", [](UsbRead& r) { r.data[12] ^= 1; }, TReadDamage::Header},
        {"a slot code under the seal", [](UsbRead& r) { r.info(1) ^= 1; }, TReadDamage::InfoBlock},
        {"the text placed elsewhere", [](UsbRead& r) { ++r.info(24), r.seal(); }, TReadDamage::InfoBlock},
        {"a text past the area", [](UsbRead& r) { r.info(26) = 40, r.seal(); }, TReadDamage::InfoBlock},
        {"more pages than an image holds", [](UsbRead& r) { r.info(43) = 17, r.seal(); }, TReadDamage::InfoBlock},
        {"a key-data byte", [](UsbRead& r) { r.key(40) ^= 1; }, TReadDamage::KeyData},
        {"the key data's sum", [](UsbRead& r) { r.info(46) ^= 1; }, TReadDamage::KeyData},
        {"a record lost, the sum kept",
         [](UsbRead& r) {
             r.info(46) = uint8_t(r.info(46) - r.key(5) - r.key(6));
             r.key(5) = r.key(6) = 0;
         },
         TReadDamage::KeyCounts},
        {"a key count more", [](UsbRead& r) { ++r.info(27), r.seal(); }, TReadDamage::KeyCounts},
        {"a count on a page the key data lack", [](UsbRead& r) { r.info(28) = 1, r.seal(); }, TReadDamage::KeyCounts},
        {"another page count in the key data",
         [](UsbRead& r) {
             ++r.key(0);
             ++r.info(46);
         },
         TReadDamage::KeyCounts},
    };
    // A read that does not even split (a text past its bytes) is a damaged info block.
    auto judge = [](const Bytes& Data, uint32_t KeyDataAt) {
        TReadData split;
        return SplitReadData(Data, true, false, KeyDataAt, split) ? CheckReadData(split) : TReadDamage::InfoBlock;
    };
    for (const Case& c : cases) {
        UsbRead r;
        c.change(r);
        EXPECT_EQ(judge(r.data, r.keyDataAt), c.found) << c.what;
        // Without its key data the read is judged by the header and the block alone.
        const bool keyDamage = c.found == TReadDamage::KeyData || c.found == TReadDamage::KeyCounts;
        EXPECT_EQ(judge(Bytes(r.data.begin(), r.data.begin() + r.keyDataAt), 0),
                  keyDamage ? TReadDamage::None : c.found)
            << c.what << " without key data";
    }
}

} // namespace
} // namespace irt
