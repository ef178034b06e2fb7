#pragma once
// The protocol engine: one current protocol, its parameter values, and the pulse
// list with labelled segments that the last encoding (or decoding) produced.

#include <memory>
#include <string>
#include <unordered_map>

#include "protocol/IrTypes.h"
#include "protocol/ProtocolTree.h"

namespace irt {

class TMyParser;

class TIRDecoding {
public:
    enum class DigitEmitter { BaseTwo, BaseFour, Radix };
    enum class EncodeResult { Ok, NoProtocol, BadDigitCount, BadDigitRange, BadCheckExpression, BrokenReference };

    TIRDecoding();
    ~TIRDecoding();
    TIRDecoding(const TIRDecoding&) = delete;
    TIRDecoding& operator=(const TIRDecoding&) = delete;

    TMyTeeView* View = nullptr; // not owned
    uint8_t AltIndex = 0;
    int32_t MismatchIndex = -1;
    int32_t BitsPerSymbol = 1;
    int32_t SymbolCount = 0;
    int32_t MaxRepeat = 4;
    bool GapMode = false;
    uint8_t ModulationClass = 0;
    TWaveSpitList Segments;
    int32_t SegmentCount = 0;
    int32_t GapLimit = 0;
    uint8_t RepeatCount = 0;
    UserStrArray Pulses;
    int32_t PulseCount = 0;

    void SetProtocol(TMyTeeView* NewView);
    // Assigns the values in order to the user parameters; a parameter without a
    // value gets 0, so nothing of an earlier key's values reaches this one.
    bool SetParams(const TInt64Arr& Values, bool IncludeOnRequest = false);
    void ClearOutput();
    // Generates Pulses and Segments. Anything but Ok leaves an output that must not be used.
    EncodeResult Encode();
    bool EncodeOk() { return Encode() == EncodeResult::Ok; }
    int32_t FramePulseCount() const;

    // Finds the parameter values of the current protocol that reproduce a capture
    // (tenths of a microsecond) within the tolerances; Params receives them.
    // Periods is the capture's period list, read only for protocols without carrier.
    // MaxRepeat and GapMode are the caller's settings and stay as they are.
    bool Decode(const UserStrArray& Capture, const UserStrArray& Periods, float SpaceTol, float MarkTol,
                float LengthTol, TTrueParaArray& Params, bool HasCarrier, bool SpaceFirst, int32_t LeadGap,
                bool MarkFirst);
    // The final result code of the last Decode (0 or more: match).
    int32_t LastDecodeCode = 0;
    // The generated pulses as a list of their own.
    UserStrArray Output() const { return UserStrArray(Pulses.begin(), Pulses.begin() + PulseCount); }

    DigitEmitter EmitterKind() const;
    // The element with that id (last frame wins), from an index built by SetProtocol.
    TMyTeeMode* ElementById(int32_t Id) const;
    TMyTeeMode* FrameById(int32_t Id) const;

    // Building blocks shared with the decoder.
    void AddPulse(int64_t d);
    void AddSegment(int32_t First, int32_t Last, int64_t Value, std::string_view Name, uint8_t BitCount,
                    uint8_t Number, uint8_t Kind);
    int64_t EmitScaled(const UserStrArray& List, int64_t Unit);
    int64_t EmitLiteral(const UserStrArray& List, int64_t FrameSumBefore, bool Invert, int64_t Period);
    // A check element's value from its expression; false when it cannot be computed.
    bool CheckValue(const TProtocolElementRec& Element, int32_t& Value);

    struct ElementContext {
        TMyTeeMode* Frame = nullptr;         // frame context (period, last-digit alternatives)
        TMyTeeMode* Element = nullptr;       // the element in the frame being generated
        TProtocolElementRec* Source = nullptr; // content element when it is a copy or inverse
        bool Invert = false;
        bool LastInFrame = false;
        int32_t FrameDigitsBefore = 0;
    };
    // Emits one element; returns the emitted duration (microseconds) or an error.
    EncodeResult EncodeElement(const ElementContext& Ctx, int64_t FrameSumBefore, int64_t& Emitted);

private:
    struct DigitPlan;
    EncodeResult encodeFrame(TMyTeeMode* frame, uint8_t number);
    EncodeResult encodeData(const ElementContext& ctx, TProtocolElementRec& c, std::string_view label,
                            int64_t& emitted);
    int64_t emitBaseTwo(const ElementContext& ctx, const DigitPlan& plan, std::string& text);
    int64_t emitSymbolDigits(const ElementContext& ctx, const DigitPlan& plan, bool radix, std::string& text);
    void addDigitSegment(int32_t first, int32_t emittedIndex, int32_t count, bool lsbFirst);
    const UserStrArray* symbol(size_t i) const;
    void indexTree();

    std::unique_ptr<TMyParser> Parser;
    std::array<std::pair<bool, UserStrArray>, 16> symbols_{}; // parsed, in TimeUnit units
    std::unordered_map<int32_t, TMyTeeMode*> elementIndex_;
    std::unordered_map<int32_t, TMyTeeMode*> frameIndex_;
};

} // namespace irt
