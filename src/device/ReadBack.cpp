/*
 * Splits the bytes read back from a remote into named pieces, checks what a USB-family read says
 * about itself, and applies the result to a code set. SplitReadData picks the IR or USB layout and
 * resets Out whenever a piece lies past the bytes. CheckReadData then tests the header, the info
 * block, the key data and the key counts, in that order, and stops at the first that fails.
 * ApplyReadBack runs that check, clears the pages, fills factory pages through the caller's
 * callback, and parses the key data into a scratch copy that replaces Info only when parsing
 * succeeds.
 */
#include "device/ReadBack.h"

#include <algorithm>

#include "device/DeviceRecords.h"
#include "device/IrImageBuilder.h"
#include "device/IrImageReader.h"
#include "device/ProgramImage.h"
#include "device/UsbImageLayout.h"
#include "device/UsbImageReader.h"
#include "platform/ByteIO.h"

namespace irt {

namespace {

// A page slot with this code id holds no factory code, so it is never filled from the factory set.
constexpr uint16_t NoCodeId = 0xFFFF;
constexpr size_t UsbPageSlots = 8;
// The USB text starts right after the 16-byte read header and the info block.
constexpr size_t UsbTextAt = UsbReadHeaderSize + InfoBlockSize;
constexpr uint8_t FileSourceKind = 3;
constexpr int32_t TxtReadHeaderDamaged = 395;
constexpr int32_t TxtReadInfoDamaged = 396;
constexpr int32_t TxtReadKeyDataDamaged = 397;
constexpr int32_t TxtReadKeyCountsDamaged = 398;

// The text and the protocol numbers from At on; false when they pass the end.
bool TakeTextAndPids(std::span<const uint8_t> Data, size_t At, size_t TextLength, size_t Pids, TReadData& Out) {
    // The bounds are checked before anything is written, so a short read leaves Text and Pids
    // untouched. Example: At 36, TextLength 10 and 3 pids need 36 + 10 + 6 = 52 bytes.
    if (At + TextLength + 2 * Pids > Data.size()) return false;
    Out.Text.assign(reinterpret_cast<const char*>(Data.data() + At), TextLength);
    for (size_t i = 0; i < Pids; ++i) Out.Pids.push_back(Le16At(Data, At + TextLength + 2 * i));
    return true;
}

// The IR read block gives the model id at 0 and, per page slot, code ids from byte 4, kinds from
// 12 and key counts from 19; the image header itself starts at byte 4.
bool SplitIr(std::span<const uint8_t> Data, uint32_t KeyDataOffset, TReadData& Out) {
    if (Data.size() < IrReadBlockSize) return false;
    Out.ModelId = Le16At(Data, 0);
    for (size_t p = 0; p < size_t(IrImagePageSlots); ++p) {
        Out.CodeIds.push_back(Le16At(Data, 4 + 2 * p));
        Out.Kinds.push_back(Data[12 + p]);
        Out.KeyCounts.push_back(Data[19 + p]);
    }
    Out.Block = Data.subspan(4, IrHeaderSize);
    Out.KeyLength = Le16At(Out.Block, 30);
    // Bytes 23 and 28 are bytes 19 and 24 of the image header; together with the header's sum they
    // decide whether the keys may be read back.
    Out.KeysUsable = Data[23] < 5 && VerifyHeaderSum(Out.Block) && Data[28] == 0;
    // A remote holding the test image gives its block alone, and nothing after it is applied.
    if (!Out.KeysUsable) return true;
    // The text length and the protocol count are header bytes 14 and 29; the text follows the
    // 36-byte read block.
    if (!TakeTextAndPids(Data, IrReadBlockSize, Data[18], Data[33], Out)) return false;
    if (KeyDataOffset == 0) return true;
    // An offset past the data is a short read. An offset equal to the size gives empty key data
    // that still count as read.
    if (KeyDataOffset > Data.size()) return false;
    Out.KeyData = Data.subspan(KeyDataOffset);
    Out.HasKeyData = true;
    return true;
}

// The USB read starts with the 16-byte device header: model id at 0, key data length at 2, and the
// model id's complement at 6.
bool SplitUsb(std::span<const uint8_t> Data, bool DoublePages, uint32_t KeyDataOffset, TReadData& Out) {
    if (Data.size() < UsbTextAt) return false;
    Out.ModelId = Le16At(Data, 0);
    Out.ModelChecked = Le16At(Data, 6) == uint16_t(~Out.ModelId);
    Out.KeysUsable = Data[10] == 0;
    Out.KeyLength = Le16At(Data, 2);
    Out.HeaderSumHolds = VerifyTrailerSum(Data.first(UsbReadHeaderSize));
    Out.Block = Data.subspan(UsbReadHeaderSize, InfoBlockSize);
    Out.BlockSumHolds = VerifyInfoBlockSum(Out.Block);
    // Key data cannot start inside the header, the info block or before the text. MainLength runs
    // from the info block to the key data, or to the end: 200 bytes without key data give 184.
    if (KeyDataOffset > 0 && (KeyDataOffset < UsbTextAt || KeyDataOffset > Data.size())) return false;
    Out.MainLength = (KeyDataOffset > 0 ? KeyDataOffset : Data.size()) - UsbReadHeaderSize;
    for (size_t p = 0; p < UsbPageSlots; ++p) {
        Out.CodeIds.push_back(Le16At(Out.Block, 2 * p));
        Out.Kinds.push_back(Out.Block[usbinfo::PageKinds + p]);
        uint8_t count = Out.Block[usbinfo::KeyCounts + p];
        // With double pages, each of the first four slots adds the count of the slot four places
        // on (slot 0 adds slot 4); slots 4 to 7 keep their own counts.
        if (DoublePages && p + 4 < UsbPageSlots) count = uint8_t(count + Out.Block[usbinfo::KeyCounts + p + 4]);
        Out.KeyCounts.push_back(count);
    }
    if (!TakeTextAndPids(Data, UsbTextAt, Out.Block[usbinfo::TextLength], Out.Block[usbinfo::ProtocolCount], Out))
        return false;
    if (KeyDataOffset == 0) return true;
    Out.KeyData = Data.subspan(KeyDataOffset);
    Out.HasKeyData = true;
    return true;
}

// The key data hold what the block says they hold, with the right sum.
bool KeyDataHold(const TReadData& Read) {
    // For USB, the sum covers all of KeyData, which must be at least KeyLength bytes. For IR, only
    // the first KeyLength - 32 bytes are summed and compared with header byte 27.
    if (Read.Usb)
        return Read.KeyData.size() >= Read.KeyLength && ByteSum(Read.KeyData) == Read.Block[usbinfo::BodySum];
    // The first test keeps the subtraction from wrapping when KeyLength is below the header size.
    if (Read.KeyLength < IrHeaderSize || Read.KeyLength - IrHeaderSize > Read.KeyData.size()) return false;
    return ByteSum(Read.KeyData.first(Read.KeyLength - IrHeaderSize)) == Read.Block[27];
}

// The USB family's info block and text lie where the header and the block say,
// within the area the block opens.
bool UsbBlockHolds(const TReadData& Read) {
    if (!Read.BlockSumHolds || Read.Block[usbinfo::PageCount] > UsbMaxImagePages) return false;
    const size_t textPos = Le16At(Read.Block, usbinfo::TextPos);
    // The text must sit right after the key data and the block, and the text with its pids must
    // end inside the area the block opens.
    const size_t textEnd = InfoBlockSize + Read.Block[usbinfo::TextLength] + 2 * Read.Block[usbinfo::ProtocolCount];
    return textPos == size_t(Read.KeyLength) + InfoBlockSize && textEnd <= Read.MainLength;
}

bool UsbKeyCountsHold(const TReadData& Read) {
    // Only the first KeyLength bytes count, and the first of them must repeat the block's page
    // count.
    const auto body = Read.KeyData.first(std::min<size_t>(Read.KeyLength, Read.KeyData.size()));
    return !body.empty() && body[0] == Read.Block[usbinfo::PageCount] && UsbKeyCountsMatch(body, Read.Block);
}

} // namespace

TReadDamage CheckReadData(const TReadData& Read) {
    if (!Read.Usb) return TReadDamage::None;
    if (!Read.HeaderSumHolds) return TReadDamage::Header;
    if (!UsbBlockHolds(Read)) return TReadDamage::InfoBlock;
    // The key checks are skipped when no key data were read or the block marks them unusable.
    if (!Read.HasKeyData || !Read.KeysUsable) return TReadDamage::None;
    if (!KeyDataHold(Read)) return TReadDamage::KeyData;
    if (!UsbKeyCountsHold(Read)) return TReadDamage::KeyCounts;
    return TReadDamage::None;
}

int32_t ReadDamageText(TReadDamage Damage) {
    switch (Damage) {
    case TReadDamage::Header: return TxtReadHeaderDamaged;
    case TReadDamage::InfoBlock: return TxtReadInfoDamaged;
    case TReadDamage::KeyData: return TxtReadKeyDataDamaged;
    case TReadDamage::KeyCounts: return TxtReadKeyCountsDamaged;
    case TReadDamage::None: break;
    }
    return 0;
}

int32_t ReadFailureText(TReadFailure Failure) {
    switch (Failure) {
    case TReadFailure::Silent: return 470;
    case TReadFailure::Gone: return 471;
    case TReadFailure::Stopped: return 442;
    case TReadFailure::Unsteady: return 399;
    case TReadFailure::OutOfPlace: return 472;
    case TReadFailure::ShortKeyArea: return 473;
    case TReadFailure::TooLong: return 390;
    case TReadFailure::None: break;
    }
    return 0;
}

// Causes without a write text give 0.
int32_t WriteFailureText(TReadFailure Failure) {
    switch (Failure) {
    case TReadFailure::Silent:
    case TReadFailure::Stopped:
    case TReadFailure::Gone: return 474;
    case TReadFailure::Unsteady:
    case TReadFailure::OutOfPlace: return 475;
    case TReadFailure::ShortKeyArea:
    case TReadFailure::TooLong:
    case TReadFailure::None: break;
    }
    return 0;
}

bool SplitReadData(std::span<const uint8_t> Data, bool Usb, bool DoublePages, uint32_t KeyDataOffset,
                   TReadData& Out) {
    // Out is reset before the split and again on failure, so a failed split never leaves
    // half-filled pieces.
    Out = TReadData{};
    Out.Usb = Usb;
    const bool ok = Usb ? SplitUsb(Data, DoublePages, KeyDataOffset, Out) : SplitIr(Data, KeyDataOffset, Out);
    if (!ok) Out = TReadData{};
    return ok;
}

TModelStep DecideModelStep(bool AutoIdentify, const TReadData& Read, int32_t ModelsWithId) {
    if (!AutoIdentify) return TModelStep::KeepModel;
    // IR reads never set ModelChecked, so they keep its default of true.
    if (!Read.ModelChecked || ModelsWithId <= 0) return TModelStep::AskByHand;
    // A USB read loads by id even when several models share it.
    if (ModelsWithId == 1 || Read.Usb) return TModelStep::LoadById;
    return TModelStep::ChooseAmong;
}

bool KeysLeftUnread(const TReadData& Read) {
    if (Read.HasKeyData || !Read.KeysUsable) return false;
    for (size_t p = 0; p < Read.KeyCounts.size(); ++p) {
        // A factory page (kind 0 with a code id) gets its keys back from the factory set, so only
        // other pages holding keys count as left unread.
        const bool factory = Read.Kinds[p] == 0 && Read.CodeIds[p] != NoCodeId;
        if (!factory && Read.KeyCounts[p] > 0) return true;
    }
    return false;
}

TReadBackResult ApplyReadBack(TCurrCodeInfo& Info, const TReadData& Read, const TFactoryPageFill& Factory,
                              TMyClientGsList& Library) {
    // The check comes before ClearAllPages, so damage leaves Info as it was.
    if (CheckReadData(Read) != TReadDamage::None) return TReadBackResult::Damaged;
    Info.ClearAllPages();
    // An IR-family block that does not allow the read-back leaves the pages cleared.
    if (!Read.Usb && !Read.KeysUsable) return TReadBackResult::KeysNotRead;
    const size_t pages = std::min<size_t>(std::min<size_t>(Info.PageCount, MaxCodePages), Read.CodeIds.size());
    for (size_t p = 0; p < pages; ++p) {
        // Factory is called only when it is set. A page it does not fill but that holds keys is
        // marked as taken from the read.
        const bool filled = Read.Kinds[p] == 0 && Read.CodeIds[p] != NoCodeId && Factory &&
                            Factory(Info, int32_t(p), Read.CodeIds[p]);
        if (!filled && Read.KeyCounts[p] > 0) Info.Source[p] = FileSourceKind;
    }
    Info.ParseBrandModelText(Read.Text);
    if (!Read.KeysUsable || !Read.HasKeyData) return TReadBackResult::KeysNotRead;
    if (!KeyDataHold(Read)) return TReadBackResult::KeysRejected;
    // The keys go into a scratch copy: key data the parser rejects leave no key behind.
    TCurrCodeInfo keys = Info;
    if (keys.KeySetOffset > 0) keys.CodeId[0] = -1;
    TIRWORDArry pids = Read.Pids;
    bool parsed = false;
    if (Read.Usb) {
        parsed = ParseUsbRemoteImage(pids, Read.KeyData, Read.Block, keys, Library);
    } else {
        // Only the part of the key data whose sum KeyDataHold checked is parsed. KeyDataHold has
        // already ensured that KeyLength is at least 32.
        const auto data = Read.KeyData.first(Read.KeyLength - IrHeaderSize);
        const TSSByteArray body(data.begin(), data.end());
        parsed = ParseIrRemoteImage(pids, body, Read.Block, keys, Library);
    }
    if (!parsed) return TReadBackResult::KeysRejected;
    // The copy is parsed with the second key set in place; that set's page 0 slots then lose their
    // protocol and waves.
    if (keys.KeySetOffset > 0) ClearSecondKeySet(keys);
    for (int32_t p = 0; p < keys.PageCount && p < MaxCodePages; ++p) keys.TakeMacroStepsAsUsers(p);
    // Info changes only here, after every key has parsed.
    Info = std::move(keys);
    return TReadBackResult::Applied;
}

} // namespace irt
