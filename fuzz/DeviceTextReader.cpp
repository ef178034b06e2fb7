// Device texts and project texts from outside: the key reader, the page loader and
// the project loader must neither crash nor over-read; what is written reads back.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzProtocols.h"
#include "codedata/DeviceText.h"

using namespace irt;

namespace {

// NEC ("PID0001") and Sony in the library: key lines name a protocol, and raw keys
// can be recognised.
void loadLibrary() {
    static const bool loaded = [] {
        ProtocolLibrary.Append(fuzz::SampleEntry([](TMyTeeView& v) { test::buildNec(v); }));
        ProtocolLibrary.Append(fuzz::SampleEntry([](TMyTeeView& v) { test::buildSirc(v); }));
        return true;
    }();
    (void)loaded;
}

TCurrCodeInfo& freshCodeSet() {
    static TCurrCodeInfo info;
    info = TCurrCodeInfo{};
    info.PageCount = 3;
    for (int32_t p = 0; p < 3; ++p) info.KeySlots[p].resize(8);
    // Two key sets of four keys sharing their key ids, so that a project names
    // second-set slots by their place. Key 3 is a macro key: the project's macro
    // line has somewhere to go.
    info.NetKeys.resize(8);
    info.DoublePages = true;
    info.PageKeyCount = 4;
    for (size_t i = 0; i < info.NetKeys.size(); ++i) {
        info.NetKeys[i].DefaultKeyId = uint16_t(i % 4);
        info.NetKeys[i].KeyType = i == 3 ? MacroKeyType : OwnKeyType;
    }
    info.HasMacroKeys = true;
    return info;
}

// Every slot holds what it held: protocol and values, or raw wave, name and whose it is.
bool sameKeys(const TCurrCodeInfo& A, const TCurrCodeInfo& B, int32_t Page) {
    for (int32_t s = 0; s < int32_t(A.KeySlots[size_t(Page)].size()); ++s) {
        _TPX_Key a, b;
        if (A.GetSlotKey(Page, s, a) != B.GetSlotKey(Page, s, b)) return false;
        // A file records a kept key as the user's: both are the user's, never a fill's.
        if (a.IsUsers() != b.IsUsers() || a.IsOwner() != b.IsOwner()) return false;
        if (a.IsUsers()) a.Origin = b.Origin;
        if (!(a == b)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    loadLibrary();
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    _TPX_Keys keys;
    ReadDeviceTextKeys(text, keys);
    TCurrCodeInfo& info = freshCodeSet();
    LoadDeviceText(info, SplitTextLines(text), 0);
    LoadCodeSetText(info, text);
    // Whatever was loaded writes out and loads back as it was loaded: every key in
    // its slot with its name, values or wave.
    const std::string written = WriteCodeSetText(info);
    TCurrCodeInfo again = info;
    LoadCodeSetText(again, written);
    for (int32_t p = 0; p < info.PageCount; ++p) {
        if (!sameKeys(info, again, p)) __builtin_trap();
        // The macro's switch and delays come back as loaded.
        if (info.KeySlots[p][3].MacroDelay != again.KeySlots[p][3].MacroDelay) __builtin_trap();
    }
    if (info.KeySlots[0][3].IsMacro != again.KeySlots[0][3].IsMacro) __builtin_trap();
    // As the history reads it, the owner's marks too: its own text keeps them, and
    // every key comes back with whose it is.
    TCurrCodeInfo history = freshCodeSet();
    std::vector<int32_t> marked, markedAgain;
    LoadCodeSetText(history, text, nullptr, &marked);
    const std::string kept = WriteCodeSetText(history, nullptr, MaxCodePages);
    TCurrCodeInfo historyAgain = history;
    LoadCodeSetText(historyAgain, kept, nullptr, &markedAgain);
    for (int32_t p = 0; p < history.PageCount; ++p)
        if (!sameKeys(history, historyAgain, p)) __builtin_trap();
    return 0;
}
