#pragma once
// A protocol as a three-level tree: root, frames in sending order, elements of each frame.

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/ProtocolRecords.h"

namespace irt {

class TMyTeeMode {
public:
    using Record = std::variant<std::monostate, TProtocolRootRec, TProtocolFrameRec, TProtocolElementRec>;

    uint8_t Level = 0; // 0 root, 1 frame, 2 element
    std::string Caption;
    TMyTeeMode* Parent = nullptr;
    Record Data;

    size_t Count() const { return Items.size(); }
    TMyTeeMode* GetChild(size_t Index) const { return Index < Items.size() ? Items[Index].get() : nullptr; }
    void SetData(Record r) { Data = std::move(r); }
    bool HasData() const { return !std::holds_alternative<std::monostate>(Data); }

    // Typed access to the node's record; nullptr when the node holds another kind.
    TProtocolRootRec* RootRec() { return std::get_if<TProtocolRootRec>(&Data); }
    const TProtocolRootRec* RootRec() const { return std::get_if<TProtocolRootRec>(&Data); }
    TProtocolFrameRec* FrameRec() { return std::get_if<TProtocolFrameRec>(&Data); }
    const TProtocolFrameRec* FrameRec() const { return std::get_if<TProtocolFrameRec>(&Data); }
    TProtocolElementRec* ElementRec() { return std::get_if<TProtocolElementRec>(&Data); }
    const TProtocolElementRec* ElementRec() const { return std::get_if<TProtocolElementRec>(&Data); }

    void AddChildForClone(std::unique_ptr<TMyTeeMode> child) { Items.push_back(std::move(child)); }

private:
    friend class TMyTeeView;
    std::vector<std::unique_ptr<TMyTeeMode>> Items;
};

class TMyTeeView {
public:
    TMyTeeView();
    TMyTeeView(const TMyTeeView& other);
    TMyTeeView& operator=(const TMyTeeView& other);
    TMyTeeView(TMyTeeView&&) noexcept = default;
    TMyTeeView& operator=(TMyTeeView&&) noexcept = default;

    std::unique_ptr<TMyTeeMode> Root;

    // Removes every frame with its elements; the root and its record stay.
    void Clear();
    // A new node without record, appended as Parent's last child (or parentless when null).
    TMyTeeMode* AddNode(TMyTeeMode* Parent, std::string_view Caption);
    void LoadFromText(std::string_view Text);
    std::string SaveToText() const;

    // Convenience for trees built in code: a node with its record.
    TMyTeeMode* AddFrame(const TProtocolFrameRec& rec, std::string_view caption = {});
    TMyTeeMode* AddElement(TMyTeeMode* frame, const TProtocolElementRec& rec, std::string_view caption = {});

    size_t FrameCount() const { return Root->Count(); }
    TMyTeeMode* Frame(size_t i) const { return Root->GetChild(i); }
    TProtocolRootRec* RootRec() const { return Root->RootRec(); }
};

int32_t CountTreeNodes(const TMyTeeView& View);

// The element with that record Id; the last frame holding one wins. Null for a negative Id.
TMyTeeMode* FindElementNode(int32_t Id, const TMyTeeView& View);
TMyTeeMode* FindFrameNode(int32_t Id, const TMyTeeView& View);

struct TMyTreeViewItem {
    TMyTeeMode* Frame = nullptr;
    uint8_t RepeatIndex = 0;
};
using TMyTreeViewList = std::vector<TMyTreeViewItem>;

constexpr size_t MaxRepeatFrames = 10;
void BuildFrameOrder(const TMyTeeView& View, uint8_t RepeatCount, bool& HasRepeatFrames, bool& RepeatNotLast,
                     TMyTreeViewList& Order);

struct TTrueParaItem {
    uint8_t ElementId = 0;
    std::string Name; // at most 12 characters
    int64_t Value = 0;
    uint8_t DigitCount = 0;
    bool OnRequest = false;
};
using TTrueParaArray = std::vector<TTrueParaItem>;

bool IsUserParamElement(const TProtocolElementRec& e, bool IncludeOnRequest);
// False (Params emptied) when a parameter's digit count is not one (ParseDigitCount).
bool GetUserParams(const TMyTeeView& View, bool IncludeOnRequest, TTrueParaArray& Params);
int32_t UserParamCount(const TMyTeeView& View);

// Inspections of the root's symbol strings.
int32_t SymbolCount(const TMyTeeView& View);
int32_t BitsPerSymbol(const TMyTeeView& View);
bool IsSimpleProtocol(const TMyTeeView& View);
bool GetLeadGap(const TMyTeeView& View, int32_t& Gap);
bool HasSingleValueSymbol(const TMyTeeView& View);
bool SymbolsStartWithMark(const TMyTeeView& View);
// The shortest mark and the shortest space of the symbols, in tenths of a
// microsecond; false when a symbol does not parse or has no mark or no space.
bool ShortestSymbolDurations(const TMyTeeView& View, int32_t& Mark, int32_t& Space);
// Every distinct duration of the symbols in tenths of a microsecond, marks
// positive and spaces negative; false when a symbol does not parse.
bool SymbolDurations(const TMyTeeView& View, std::vector<int32_t>& Durations);

} // namespace irt
