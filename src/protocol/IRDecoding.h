#pragma once
// The protocol engine: one current protocol, its parameter values, and the pulse
// list with labelled segments that the last encoding (or decoding) produced.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/IrTypes.h"
#include "protocol/ProtocolTree.h"

namespace irt {

class TMyParser;

// Result codes of TIRDecoding::Decode (LastDecodeCode). 0 or more is a match.
// Every code is distinct: the comparison codes of PulseCompare.h (-1 .. -6 and
// the MismatchAt range below -1,000,000) are passed on as they come, element
// failures and engine errors lie between them and never collide.
namespace decoding {
inline constexpr int32_t CaptureGoesOn = 1;       // everything matched, more repeats may follow
inline constexpr int32_t Match = 0;
inline constexpr int32_t GeneratedLonger = -8;    // the capture ended before the protocol did
inline constexpr int32_t LastValueDiffers = -254; // same length, last values out of tolerance
inline constexpr int32_t CaptureLonger = -255;    // more captured values, no repeat frames
inline constexpr int32_t NoProtocol = -999000;    // no protocol, or one without elements
inline constexpr int32_t BadDigitCount = -999001; // a data element's digit count is not a number
inline constexpr int32_t BadCheckExpression = -999002;
inline constexpr int32_t BadDigitRange = -999003;
inline constexpr int32_t BrokenReference = -999004;
inline constexpr int32_t NoLeadFrames = -999005; // LeadFramesOnly: nothing is sent before the repeat frames
inline constexpr int32_t MaxElementIndex = 998000;
// Element E (0-based within its frame) found no match: -(10 + E), stepping
// over -254 and -255.
constexpr int32_t ElementFailed(int32_t E) {
    if (E < 0) E = 0;
    if (E > MaxElementIndex) E = MaxElementIndex;
    return E < 244 ? -(10 + E) : -(12 + E);
}
// The element index of an ElementFailed code; -1 for any other code.
constexpr int32_t FailedElement(int32_t Code) {
    if (Code <= -10 && Code >= -253) return -Code - 10;
    if (Code <= -256 && Code >= -(12 + MaxElementIndex)) return -Code - 12;
    return -1;
}
constexpr bool IsEngineError(int32_t Code) { return Code <= BadDigitCount && Code >= BrokenReference; }
} // namespace decoding

class TIRDecoding {
public:
    enum class DigitEmitter { BaseTwo, BaseFour, Radix };
    enum class EncodeResult { Ok, NoProtocol, BadDigitCount, BadDigitRange, BadCheckExpression, BrokenReference };

    TIRDecoding();
    ~TIRDecoding();
    TIRDecoding(const TIRDecoding&) = delete;
    TIRDecoding& operator=(const TIRDecoding&) = delete;

    // Not owned. Its records may be edited, or the tree replaced, after SetProtocol:
    // Encode and Decode read the protocol as it is when they are called.
    TMyTeeView* View = nullptr;
    uint8_t AltIndex = 0;
    int32_t MismatchIndex = -1;
    int32_t BitsPerSymbol = 1;
    int32_t SymbolCount = 0;
    int32_t MaxRepeat = 4;
    bool GapMode = false;
    // Decoding setting beside MaxRepeat and GapMode: match only the frames sent
    // before the repeat frames (what a short key press of a protocol with a
    // ditto-like repeat sends), with RepeatCount 0. A protocol without such
    // frames, or with a frame after its repeats, does not decode then.
    bool LeadFramesOnly = false;
    // Decoding setting: the digits of symbols that start with a space (bi-phase
    // codes) are judged within 0.6 of the space tolerance at most (0.3 of 0.5)
    // instead of 0.15 or 0.2; for a capture whose receiver's skew has been
    // taken out, where jitter is what is left.
    bool WideDigitTolerance = false;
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
    // (tenths of a microsecond) within the tolerances; Params receives them
    // (appended to what it holds). Periods is the capture's period list, read only
    // for protocols without carrier. MaxRepeat and GapMode are the caller's
    // settings and stay as they are. A malformed protocol (digit count not a
    // number, a failing check expression) gives false with its own code.
    bool Decode(const UserStrArray& Capture, const UserStrArray& Periods, float SpaceTol, float MarkTol,
                float LengthTol, TTrueParaArray& Params, bool HasCarrier, bool SpaceFirst, int32_t LeadGap,
                bool MarkFirst);
    // The final result code of the last Decode (0 or more: match); see namespace decoding.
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
    // The digits one data element sends: Width digits of the value in the
    // emitter's radix, of which positions Lo..Hi (0 = least significant) go out.
    struct DigitPlan {
        std::string digits; // most significant first, Width characters
        int32_t width = 0;
        int32_t lo = 0, hi = -1;
        bool lsbFirst = false;
        DigitEmitter kind = DigitEmitter::BaseTwo;
        int32_t radix = 2;
        // Position in the digit string of the k-th emitted digit.
        int32_t charIndex(int32_t k) const { return width - 1 - (lsbFirst ? lo + k : hi - k); }
        int32_t count() const { return hi - lo + 1; }
    };
    // How one frame of the sending order is generated.
    struct FrameSetup {
        TMyTeeMode* Frame = nullptr;  // the frame of the order: its Duration is written
        TMyTeeMode* Source = nullptr; // the frame whose elements are sent
        bool Invert = false;
        bool Referenced = false;      // a same or inverse frame
        std::string Label;
    };
    struct DecodeRun;

    EncodeResult encodeFrame(TMyTeeMode* frame, uint8_t number);
    EncodeResult setupFrame(TMyTeeMode* frame, FrameSetup& fs);
    // The context of element Index of fs.Source; Content is the element whose content is sent.
    EncodeResult elementContext(const FrameSetup& fs, size_t Index, int32_t digitsBefore, ElementContext& ctx,
                                TProtocolElementRec*& Content);
    void finishFrame(const FrameSetup& fs, int32_t start, int64_t frameSum, uint8_t number);
    // The digit count a content element adds to its frame's data-digit count.
    static int32_t frameDigits(const TProtocolElementRec& content);
    EncodeResult encodeData(const ElementContext& ctx, TProtocolElementRec& c, std::string_view label,
                            int64_t& emitted);
    // The digit plan of a data element (digit count, range, emitter); the digits are left empty.
    EncodeResult planDigits(const ElementContext& ctx, const TProtocolElementRec& c, DigitPlan& plan) const;
    // Emits the k-th digit of the plan with digit value Digit (before inversion) and
    // labels it. TextChar gets the character the digit adds to the digit text, or 0.
    int64_t emitDigit(const ElementContext& ctx, const DigitPlan& plan, int32_t k, int32_t Digit, char& TextChar);
    void addDigitSegment(int32_t first, int32_t emittedIndex, int32_t count, bool lsbFirst);
    const UserStrArray* symbol(size_t i) const;
    void refresh();
    void deriveSymbolFacts();
    void indexTree();

    // A check expression with its references (element id, colon, digit) cut out once:
    // each becomes the bracketed name "[k]" that the parser asks back for its value.
    struct CheckTemplate {
        struct Ref {
            int32_t Id = 0;
            int32_t Digit = -1; // -1: the whole value
        };
        std::string Text;
        std::vector<Ref> Refs;
        bool Ok = false;
    };
    static CheckTemplate makeCheckTemplate(std::string_view Expression);
    bool referenceValue(int32_t Id, int32_t Digit, int64_t& Value) const;

    std::unique_ptr<TMyParser> Parser;
    std::unordered_map<std::string, CheckTemplate> checkTemplates_; // by expression text
    std::array<std::pair<bool, UserStrArray>, 16> symbols_{}; // parsed, in TimeUnit units
    std::array<std::string, 16> symbolText_{};                // the texts they were parsed from
    std::array<bool, 16> symbolParsed_{};
    std::vector<std::pair<int32_t, TMyTeeMode*>> elementIndex_; // by id, sorted
    std::vector<std::pair<int32_t, TMyTeeMode*>> frameIndex_;   // by id, sorted
    // Work arrays of the decoder, kept between calls so that decoding allocates little.
    UserStrArray mergedWork_;   // the merged generated list
    UserStrArray periodWork_;   // its periods, for repeat comparisons without carrier
    UserStrArray captureWork_;  // the capture with the lead gap in front
    std::vector<const TProtocolElementRec*> decodedWork_; // elements whose value a pass has found
};

} // namespace irt
