#include "protocol/IRDecoding.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "protocol/DurationText.h"
#include "protocol/MyParser.h"
#include "protocol/PulseShape.h"
#include "protocol/RadixDigits.h"

namespace irt {

namespace {

const char* const SameFrameSuffix = "-\xCF\xE0\xCD\xAC\xD6\xA1";    // "-same frame"
const char* const InverseFrameSuffix = "-\xB7\xB4\xC2\xEB\xD6\xA1"; // "-inverse frame"
const char* const InverseElementSuffix = "@\xB7\xB4\xC2\xEB";       // "@inverse"
const char* const SameElementSuffix = "@\xCD\xAC\xC2\xEB";          // "@same"

bool parseInt(std::string_view s, int32_t& v) {
    std::string t = TrimBlanks(s);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}

int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

TIRDecoding::TIRDecoding() : Parser(std::make_unique<TMyParser>()) {}
TIRDecoding::~TIRDecoding() = default;

void TIRDecoding::indexTree() {
    elementIndex_.clear();
    frameIndex_.clear();
    if (!View) return;
    for (size_t f = 0; f < View->FrameCount(); ++f) {
        TMyTeeMode* frame = View->Frame(f);
        if (const auto* fr = frame->FrameRec()) frameIndex_.try_emplace(fr->Id, frame);
        // Within a frame the first element counts; a later frame replaces an earlier one.
        std::unordered_map<int32_t, TMyTeeMode*> local;
        for (size_t e = 0; e < frame->Count(); ++e)
            if (const auto* er = frame->GetChild(e)->ElementRec()) local.try_emplace(er->Id, frame->GetChild(e));
        for (auto& [id, node] : local) elementIndex_[id] = node;
    }
}

TMyTeeMode* TIRDecoding::ElementById(int32_t Id) const {
    if (Id < 0) return nullptr;
    auto it = elementIndex_.find(Id);
    return it == elementIndex_.end() ? nullptr : it->second;
}

TMyTeeMode* TIRDecoding::FrameById(int32_t Id) const {
    auto it = frameIndex_.find(Id);
    return it == frameIndex_.end() ? nullptr : it->second;
}

void TIRDecoding::SetProtocol(TMyTeeView* NewView) {
    View = NewView;
    BitsPerSymbol = 1;
    AltIndex = 0; // an alternative chosen for the previous protocol means nothing here
    indexTree();
    for (auto& s : symbols_) s = {false, {}};
    const TProtocolRootRec* root = View ? View->RootRec() : nullptr;
    if (!root) return;
    for (size_t i = 0; i < 16; ++i) {
        symbols_[i].second.clear();
        ParseIntList(root->Symbols[i].view(), ',', symbols_[i].first, symbols_[i].second);
    }
    if (View->FrameCount() == 0) return;

    int32_t count = 0;
    while (count < 16 && !TrimBlanks(root->Symbols[size_t(count)].view()).empty()) ++count;
    if (count == 3) count = 2;
    SymbolCount = count;
    BitsPerSymbol = count == 4 ? 2 : (count >= 5 ? 4 : 1);

    if (count < 4) {
        ModulationClass = 2;
        return;
    }
    bool marksDiffer = false, spacesDiffer = false;
    int32_t lastMark = 0, lastSpace = 0;
    bool haveMark = false, haveSpace = false;
    for (int32_t i = 0; i < count; ++i) {
        UserStrArray vals;
        bool ok;
        ParseIntList(root->Symbols[size_t(i)].view(), ',', ok, vals);
        for (int32_t v : vals) {
            if (v > 0) {
                if (haveMark && v != lastMark) marksDiffer = true;
                lastMark = v;
                haveMark = true;
            } else if (v < 0) {
                if (haveSpace && v != lastSpace) spacesDiffer = true;
                lastSpace = v;
                haveSpace = true;
            }
        }
    }
    ModulationClass = marksDiffer && spacesDiffer ? 2 : (marksDiffer ? 1 : 0);
}

bool TIRDecoding::SetParams(const TInt64Arr& Values, bool IncludeOnRequest) {
    if (!View) return true;
    size_t next = 0;
    for (size_t f = 0; f < View->FrameCount(); ++f) {
        TMyTeeMode* frame = View->Frame(f);
        for (size_t e = 0; e < frame->Count(); ++e) {
            auto* rec = frame->GetChild(e)->ElementRec();
            if (!rec || !IsUserParamElement(*rec, IncludeOnRequest)) continue;
            rec->Value = next < Values.size() ? Values[next] : 0;
            ++next;
        }
    }
    return true;
}

void TIRDecoding::ClearOutput() {
    PulseCount = 0;
    SegmentCount = 0;
}

void TIRDecoding::AddPulse(int64_t d) {
    int32_t v = saturate(d * 10);
    if (size_t(PulseCount) < Pulses.size())
        Pulses[size_t(PulseCount)] = v;
    else
        Pulses.push_back(v);
    ++PulseCount;
}

void TIRDecoding::AddSegment(int32_t First, int32_t Last, int64_t Value, std::string_view Name, uint8_t BitCount,
                             uint8_t Number, uint8_t Kind) {
    TWaveSpitItem item{First, Last, Kind, Number, std::string(Name.substr(0, 12)), Value, BitCount};
    if (size_t(SegmentCount) < Segments.size())
        Segments[size_t(SegmentCount)] = std::move(item);
    else
        Segments.push_back(std::move(item));
    ++SegmentCount;
}

int64_t TIRDecoding::EmitScaled(const UserStrArray& List, int64_t Unit) {
    int64_t sum = 0;
    for (int32_t v : List) {
        AddPulse(int64_t(v) * Unit);
        sum += std::abs(int64_t(v) * Unit);
    }
    return sum;
}

int64_t TIRDecoding::EmitLiteral(const UserStrArray& List, int64_t FrameSumBefore, bool Invert, int64_t Period) {
    int64_t sum = 0;
    for (int32_t v : List) {
        int64_t remainder = std::max<int64_t>(Period - FrameSumBefore - sum, 0);
        int64_t d = v == FillDuration ? remainder : (v == -FillDuration ? -remainder : v);
        AddPulse(Invert ? -d : d);
        sum += std::abs(d);
    }
    return sum;
}

TIRDecoding::DigitEmitter TIRDecoding::EmitterKind() const {
    const TProtocolRootRec* root = View ? View->RootRec() : nullptr;
    if (!root) return DigitEmitter::BaseTwo;
    if (!root->Symbols[4].empty()) return DigitEmitter::Radix;
    if (!root->Symbols[2].empty()) return DigitEmitter::BaseFour;
    return DigitEmitter::BaseTwo;
}

const UserStrArray* TIRDecoding::symbol(size_t i) const {
    return i < symbols_.size() && symbols_[i].first ? &symbols_[i].second : nullptr;
}

TIRDecoding::EncodeResult TIRDecoding::Encode() {
    ClearOutput();
    if (!View || !View->RootRec()) return EncodeResult::NoProtocol;
    bool hasRepeat, repeatNotLast;
    TMyTreeViewList order;
    BuildFrameOrder(*View, RepeatCount, hasRepeat, repeatNotLast, order);
    for (size_t p = 0; p < order.size(); ++p) {
        EncodeResult r = encodeFrame(order[p].Frame, uint8_t(p));
        if (r != EncodeResult::Ok) {
            ClearOutput();
            return r;
        }
    }
    return EncodeResult::Ok;
}

TIRDecoding::EncodeResult TIRDecoding::encodeFrame(TMyTeeMode* frame, uint8_t number) {
    TProtocolFrameRec* rec = frame->FrameRec();
    if (!rec) return EncodeResult::BrokenReference;
    int32_t start = PulseCount;
    int64_t frameSum = 0;
    int32_t digits = 0;
    std::string label = rec->Name.str();

    TMyTeeMode* source = frame;
    bool frameInvert = false, referenced = false;
    if (rec->SameAsFrame >= 0 || rec->InverseOfFrame != -1) {
        referenced = true;
        frameInvert = rec->SameAsFrame < 0;
        source = FrameById(frameInvert ? rec->InverseOfFrame : rec->SameAsFrame);
        if (!source) return EncodeResult::BrokenReference;
        label += frameInvert ? InverseFrameSuffix : SameFrameSuffix;
    }

    for (size_t i = 0; i < source->Count(); ++i) {
        TMyTeeMode* node = source->GetChild(i);
        TProtocolElementRec* e = node->ElementRec();
        if (!e) return EncodeResult::BrokenReference;
        ElementContext ctx;
        ctx.Element = node;
        ctx.LastInFrame = i + 1 == source->Count();
        ctx.FrameDigitsBefore = digits;
        ctx.Frame = source;
        ctx.Invert = frameInvert;
        TProtocolElementRec* content = e;
        if (e->SameAsElement != -1 || e->InverseOfElement != -1) {
            bool elementInvert = e->SameAsElement < 0;
            TMyTeeMode* src = ElementById(elementInvert ? e->InverseOfElement : e->SameAsElement);
            if (!src || !src->ElementRec()) return EncodeResult::BrokenReference;
            ctx.Source = content = src->ElementRec();
            ctx.Invert = referenced ? (elementInvert != frameInvert) : elementInvert;
            ctx.Frame = referenced ? src->Parent : frame;
        }
        int64_t emitted = 0;
        EncodeResult r = EncodeElement(ctx, frameSum, emitted);
        if (r != EncodeResult::Ok) return r;
        frameSum += emitted;
        if (content->IsData) {
            int32_t n = 0;
            parseInt(content->Durations.view(), n);
            digits += n;
        }
    }
    rec->Duration = saturate(frameSum);
    AddSegment(start, PulseCount - 1, 0, label, 0, number, TWaveSpitItem::KindFrame);
    return EncodeResult::Ok;
}

TIRDecoding::EncodeResult TIRDecoding::EncodeElement(const ElementContext& Ctx, int64_t FrameSumBefore,
                                                     int64_t& Emitted) {
    TProtocolElementRec* e = Ctx.Element->ElementRec();
    TProtocolElementRec& c = Ctx.Source ? *Ctx.Source : *e;
    std::string label = c.Name.str();
    if (Ctx.Source) label += e->SameAsElement == -1 ? InverseElementSuffix : SameElementSuffix;
    uint8_t number = uint8_t(e->Id & 0xFF);
    int32_t start = PulseCount;
    Emitted = 0;

    if (c.IsData) {
        EncodeResult r = encodeData(Ctx, c, label, Emitted);
        if (r != EncodeResult::Ok) return r;
    } else {
        std::string text = c.Durations.str();
        if (text.find('|') != std::string::npos) {
            TStrArray alts;
            SplitTrimmed(text, '|', alts);
            if (AltIndex >= alts.size()) AltIndex = 0;
            text = alts.empty() ? std::string() : alts[AltIndex];
        }
        UserStrArray list;
        bool ok;
        ParseIntList(text, ',', ok, list);
        // An unparsable literal emits nothing and counts nothing.
        const TProtocolFrameRec* fr = Ctx.Frame ? Ctx.Frame->FrameRec() : nullptr;
        if (ok) Emitted = EmitLiteral(list, FrameSumBefore, Ctx.Invert, fr ? fr->Period : 0);
        AddSegment(start, PulseCount - 1, 0, label, 0, number, TWaveSpitItem::KindElement);
    }
    e->Generated = saturate(Emitted);
    return EncodeResult::Ok;
}

struct TIRDecoding::DigitPlan {
    std::string digits; // most significant first, Width characters
    int32_t width = 0;
    int32_t lo = 0, hi = 0;
    bool lsbFirst = false;
    // Position in the digit string of the k-th emitted digit.
    int32_t charIndex(int32_t k) const { return width - 1 - (lsbFirst ? lo + k : hi - k); }
    int32_t count() const { return hi - lo + 1; }
};

TIRDecoding::EncodeResult TIRDecoding::encodeData(const ElementContext& ctx, TProtocolElementRec& c,
                                                  std::string_view label, int64_t& emitted) {
    TProtocolElementRec* e = ctx.Element->ElementRec();
    int32_t start = PulseCount;
    uint8_t number = uint8_t(e->Id & 0xFF);
    if (!TrimBlanks(c.Expression.view()).empty()) {
        int32_t v;
        if (!CheckValue(c, v)) return EncodeResult::BadCheckExpression;
        // The check value belongs to the content element (a copy sends its source's value).
        c.Value = v;
    }
    DigitPlan plan;
    if (!parseInt(c.Durations.view(), plan.width) || plan.width < 0 || plan.width > 255)
        return EncodeResult::BadDigitCount;
    plan.lo = 0;
    plan.hi = plan.width - 1;
    plan.lsbFirst = View->RootRec()->DigitOrder != 0;
    bool emitNothing = false;
    if (!TrimBlanks(e->DigitRange.view()).empty()) {
        if (!ParseDigitRange(e->DigitRange.view(), plan.lo, plan.hi) || plan.lo > plan.width - 1 || plan.hi < 0)
            emitNothing = true;
        else if (plan.lo < 0 || plan.hi > plan.width - 1)
            return EncodeResult::BadDigitRange; // digits the value does not have
    }

    std::string text;
    DigitEmitter kind = EmitterKind();
    int32_t radix = kind == DigitEmitter::BaseTwo ? 2 : std::max<int32_t>(SymbolCount, 2);
    if (!emitNothing && plan.width > 0) {
        IntToRadixStr(uint8_t(radix), plan.width, plan.digits, c.Value);
        emitted = kind == DigitEmitter::BaseTwo ? emitBaseTwo(ctx, plan, text)
                                                : emitSymbolDigits(ctx, plan, kind == DigitEmitter::Radix, text);
    }
    int64_t value = text.empty() ? 0 : RadixStrToInt(text, uint8_t(radix));
    uint8_t bits = kind == DigitEmitter::BaseTwo ? 1 : uint8_t(BitsPerSymbol);
    AddSegment(start, PulseCount - 1, value, label, bits, number, TWaveSpitItem::KindElement);
    return EncodeResult::Ok;
}

void TIRDecoding::addDigitSegment(int32_t first, int32_t emittedIndex, int32_t count, bool lsbFirst) {
    int32_t n = lsbFirst ? emittedIndex : count - 1 - emittedIndex;
    AddSegment(first, PulseCount - 1, 0, "D" + std::to_string(n), 1, uint8_t(n), TWaveSpitItem::KindDigit);
}

int64_t TIRDecoding::emitBaseTwo(const ElementContext& ctx, const DigitPlan& plan, std::string& text) {
    const TProtocolFrameRec* fr = ctx.Frame ? ctx.Frame->FrameRec() : nullptr;
    int64_t unit = View->RootRec()->TimeUnit;
    bool alternate = !View->RootRec()->Symbols[3].empty();
    int64_t sum = 0;
    for (int32_t k = 0; k < plan.count(); ++k) {
        int32_t index = plan.charIndex(k);
        bool bit = (plan.digits[size_t(index)] == '1') != ctx.Invert;
        int32_t position = plan.lsbFirst ? plan.lo + k : index;
        bool lastDigit = fr && fr->NoLastDigitAlt == 0 && ctx.LastInFrame && k + 1 == plan.count();
        int32_t first = PulseCount;
        UserStrArray alt;
        const UserStrArray* sym = nullptr;
        bool altOk = false;
        if (bit && alternate) {
            sym = symbol((ctx.FrameDigitsBefore + position + 1) % 2 == 1 ? 3 : 1);
        } else if (lastDigit) {
            ParseIntList((bit ? fr->LastDigit1 : fr->LastDigit0).view(), ',', altOk, alt);
            sym = altOk ? &alt : nullptr;
        } else {
            sym = symbol(bit ? 1 : 0);
        }
        if (sym) sum += EmitScaled(*sym, unit);
        char ch = bit ? '1' : '0';
        if (plan.lsbFirst)
            text.insert(text.begin(), ch);
        else
            text.push_back(ch);
        addDigitSegment(first, k, plan.count(), plan.lsbFirst);
    }
    return sum;
}

int64_t TIRDecoding::emitSymbolDigits(const ElementContext& ctx, const DigitPlan& plan, bool radix,
                                      std::string& text) {
    int64_t unit = View->RootRec()->TimeUnit;
    int64_t sum = 0;
    for (int32_t k = 0; k < plan.count(); ++k) {
        char ch = plan.digits[size_t(plan.charIndex(k))];
        int32_t d = ch <= '9' ? ch - '0' : ch - 'A' + 10;
        // Inversion mirrors the digit within the symbols in use, never past them.
        int32_t index = ctx.Invert ? SymbolCount - 1 - d : d;
        int32_t first = PulseCount;
        if (index >= 0 && index < SymbolCount) {
            if (const UserStrArray* sym = symbol(size_t(index))) sum += EmitScaled(*sym, unit);
            char digit = radix ? RadixAlphabet[index] : char('0' + index);
            if (plan.lsbFirst)
                text.insert(text.begin(), digit);
            else
                text.push_back(digit);
        }
        addDigitSegment(first, k, plan.count(), plan.lsbFirst);
    }
    return sum;
}

bool TIRDecoding::CheckValue(const TProtocolElementRec& Element, int32_t& Value) {
    std::string expr = Element.Expression.str();
    for (size_t colon; (colon = expr.find(':')) != std::string::npos;) {
        size_t b = colon;
        while (b > 0 && !IsExprDelimiter(expr[b - 1])) --b;
        size_t e = colon + 1;
        while (e < expr.size() && !IsExprDelimiter(expr[e])) ++e;
        std::string idText = StripParens(TrimBlanks(std::string_view(expr).substr(b, colon - b)));
        std::string digitText = StripParens(TrimBlanks(std::string_view(expr).substr(colon + 1, e - colon - 1)));
        int32_t id;
        if (idText.empty() || !parseInt(idText, id)) return false;
        TMyTeeMode* node = ElementById(id);
        if (!node || !node->ElementRec()) return false;
        const TProtocolElementRec& ref = *node->ElementRec();
        int64_t v;
        if (digitText.empty()) {
            v = static_cast<int32_t>(static_cast<uint32_t>(ref.Value));
        } else {
            int32_t k, width;
            if (!parseInt(digitText, k) || !parseInt(ref.Durations.view(), width)) return false;
            if (k < 0 || k >= width || SymbolCount < 2) return false; // a digit the value does not have
            std::string digits = IntToRadixStr(uint8_t(SymbolCount), width, ref.Value);
            v = RadixStrToInt(std::string_view(digits).substr(size_t(width - 1 - k), 1), uint8_t(SymbolCount));
        }
        expr.replace(b, e - b, std::to_string(v));
    }
    return Parser->EvaluateInt32(expr, Value);
}

int32_t TIRDecoding::FramePulseCount() const {
    UserStrArray merged;
    MergeSameSign(Pulses, PulseCount, merged);
    int32_t n = PulseCount == 0 ? 0 : int32_t(merged.size());
    if (n > 0 && (Pulses[0] < 0 || Pulses[size_t(PulseCount) - 1] > 0)) return -1;
    return n;
}

} // namespace irt
