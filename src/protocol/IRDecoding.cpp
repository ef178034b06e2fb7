/*
 * Turns the current protocol tree into a pulse list (tenths of a microsecond) with labelled
 * segments. SetProtocol and Encode both call refresh, which rebuilds sorted id indexes of frames
 * and elements, parses again only the symbol strings whose text changed, and derives the symbol
 * count, bits per symbol and a modulation class. Encode walks the frame order and calls
 * encodeFrame for each frame. encodeFrame resolves same/inverse frame and element references
 * through the indexes, then sends each element either as literal durations or as data digits laid
 * out by a DigitPlan. Pulses and Segments are slots reused across calls: PulseCount and
 * SegmentCount say how many are live. Check expressions become cached templates whose element
 * references are supplied to the parser as numbered variables.
 */
#include "protocol/IRDecoding.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "protocol/DurationText.h"
#include "protocol/MyParser.h"
#include "protocol/PartNames.h"
#include "protocol/PulseShape.h"
#include "protocol/RadixDigits.h"

namespace irt {

namespace {

// Blanks are trimmed and one leading '+' is dropped, since from_chars does not accept it. The
// whole remaining text must be consumed, so "12x" fails, and empty text fails.
bool parseInt(std::string_view s, int32_t& v) {
    std::string t = TrimBlanks(s);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}

// Clamps into the int32 range, e.g. 3,000,000,000 becomes 2,147,483,647.
int32_t saturate(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

TIRDecoding::TIRDecoding() : Parser(std::make_unique<TMyParser>()) {}
TIRDecoding::~TIRDecoding() = default;

namespace {

// Compares ids only, so the stable sort keeps the listing order among entries with equal ids.
bool idBefore(const std::pair<int32_t, TMyTeeMode*>& a, const std::pair<int32_t, TMyTeeMode*>& b) {
    return a.first < b.first;
}

// Sorts by id and keeps the first node listed for each id.
void keepFirstById(std::vector<std::pair<int32_t, TMyTeeMode*>>& index) {
    // Because the sort is stable, unique keeps the entry inserted first for each id.
    std::stable_sort(index.begin(), index.end(), idBefore);
    index.erase(std::unique(index.begin(), index.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                index.end());
}

TMyTeeMode* findById(const std::vector<std::pair<int32_t, TMyTeeMode*>>& index, int32_t id) {
    // The nullptr half of the key is never compared; the search looks at the id alone.
    auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(id, nullptr), idBefore);
    return it != index.end() && it->first == id ? it->second : nullptr;
}

} // namespace

// Rebuilt for every protocol a search tries: sorted vectors keep their storage.
void TIRDecoding::indexTree() {
    // clear keeps capacity, so repeated rebuilds do not reallocate.
    elementIndex_.clear();
    frameIndex_.clear();
    if (!View) return;
    // Frames without a frame record are not indexed and cannot be named by a reference.
    for (size_t f = 0; f < View->FrameCount(); ++f)
        if (const auto* fr = View->Frame(f)->FrameRec()) frameIndex_.emplace_back(fr->Id, View->Frame(f));
    // An element id names the first such element of the last frame that holds one:
    // frames are listed from the last, elements in their order.
    for (size_t f = View->FrameCount(); f-- > 0;) {
        TMyTeeMode* frame = View->Frame(f);
        for (size_t e = 0; e < frame->Count(); ++e)
            if (const auto* er = frame->GetChild(e)->ElementRec()) elementIndex_.emplace_back(er->Id, frame->GetChild(e));
    }
    // A frame id listed twice resolves to the earliest frame; an element id resolves to the first
    // entry pushed, which comes from the highest-numbered frame.
    keepFirstById(frameIndex_);
    keepFirstById(elementIndex_);
}

// A negative id gives null, because -1 marks "no reference" in element records.
TMyTeeMode* TIRDecoding::ElementById(int32_t Id) const { return Id < 0 ? nullptr : findById(elementIndex_, Id); }

TMyTeeMode* TIRDecoding::FrameById(int32_t Id) const { return findById(frameIndex_, Id); }

void TIRDecoding::SetProtocol(TMyTeeView* NewView) {
    View = NewView;
    AltIndex = 0; // an alternative chosen for the previous protocol means nothing here
    refresh();
}

// Callers edit records, and even replace the whole tree, between SetProtocol and
// encoding: the id index is rebuilt and each symbol parsed again once its text changed.
void TIRDecoding::refresh() {
    // The index comes first so that later lookups see the tree as it is now.
    indexTree();
    const TProtocolRootRec* root = View ? View->RootRec() : nullptr;
    // Sixteen symbol slots, matching the fixed arrays symbols_, symbolText_ and symbolParsed_.
    for (size_t i = 0; i < 16; ++i) {
        const std::string_view text = root ? root->Symbols[i].view() : std::string_view();
        auto& [ok, list] = symbols_[i];
        // Skips the parse when this exact text was already parsed, so setting one protocol after
        // another reparses only the symbols that differ.
        if (symbolParsed_[i] && text == symbolText_[i]) continue;
        symbolText_[i].assign(text);
        // With no root the slot stays unparsed, so the next root parses even an empty text instead
        // of reusing this state.
        symbolParsed_[i] = root != nullptr;
        ok = false;
        list.clear(); // keeps its storage: a search sets one protocol after another
        if (root) ParseIntList(text, ',', ok, list);
    }
    // Must follow the parse loop: it reads the freshly parsed symbol lists.
    deriveSymbolFacts();
}

void TIRDecoding::deriveSymbolFacts() {
    // Reset even on the early return below; SymbolCount and ModulationClass then keep their
    // earlier values.
    BitsPerSymbol = 1;
    const TProtocolRootRec* root = View ? View->RootRec() : nullptr;
    if (!root || View->FrameCount() == 0) return;

    int32_t count = 0;
    while (count < 16 && !IsBlankText(root->Symbols[size_t(count)].view())) ++count;
    // Three symbols are treated as two.
    if (count == 3) count = 2;
    SymbolCount = count;
    // 4 symbols give 2 bits, 5 to 16 give 4, anything else gives 1.
    BitsPerSymbol = count == 4 ? 2 : (count >= 5 ? 4 : 1);

    if (count < 4) {
        ModulationClass = 2;
        return;
    }
    // Marks are positive values and spaces negative ones. Each value is compared with the previous
    // value of the same sign, across all counted symbols.
    bool marksDiffer = false, spacesDiffer = false;
    int32_t lastMark = 0, lastSpace = 0;
    bool haveMark = false, haveSpace = false;
    // The strings as parsed (a string that does not parse holds no values).
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t v : symbols_[size_t(i)].second) {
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
    // Class 2 if both marks and spaces vary, 1 if only marks vary, and 0 otherwise, which includes
    // the case where only spaces vary.
    ModulationClass = marksDiffer && spacesDiffer ? 2 : (marksDiffer ? 1 : 0);
}

bool TIRDecoding::SetParams(const TInt64Arr& Values, bool IncludeOnRequest) {
    // Without a protocol nothing is assigned, yet true is returned.
    if (!View) return true;
    size_t next = 0;
    for (size_t f = 0; f < View->FrameCount(); ++f) {
        TMyTeeMode* frame = View->Frame(f);
        for (size_t e = 0; e < frame->Count(); ++e) {
            auto* rec = frame->GetChild(e)->ElementRec();
            // Values go to user parameters in frame order, then element order. Values left over
            // after the last parameter are ignored.
            if (!rec || !IsUserParamElement(*rec, IncludeOnRequest)) continue;
            rec->Value = next < Values.size() ? Values[next] : 0;
            ++next;
        }
    }
    return true;
}

void TIRDecoding::ClearOutput() {
    // Only the counts are reset; the Pulses and Segments storage is kept for reuse.
    PulseCount = 0;
    SegmentCount = 0;
}

void TIRDecoding::AddPulse(int64_t d) {
    // Converts microseconds to tenths, saturating: 560 becomes 5600.
    int32_t v = saturate(d * 10);
    // Overwrites a reused slot when one exists, so entries past PulseCount may hold stale values.
    if (size_t(PulseCount) < Pulses.size())
        Pulses[size_t(PulseCount)] = v;
    else
        Pulses.push_back(v);
    ++PulseCount;
}

void TIRDecoding::AddSegment(int32_t First, int32_t Last, int64_t Value, std::string_view Name, uint8_t BitCount,
                             uint8_t Number, uint8_t Kind) {
    // Slots are reused, names included, so the decoder's many trials allocate nothing.
    if (size_t(SegmentCount) == Segments.size()) Segments.emplace_back();
    TWaveSpitItem& item = Segments[size_t(SegmentCount++)];
    item.FirstIndex = First;
    item.LastIndex = Last;
    item.Kind = Kind;
    item.Number = Number;
    // Segment names are cut to 12 characters.
    item.Name.assign(Name.substr(0, 12));
    item.Value = Value;
    item.BitCount = BitCount;
}

// Each pulse keeps its sign, but the sum counts magnitudes. For example, {1,-3} with Unit 560
// emits 5600 and -16800 tenths and returns 2240.
int64_t TIRDecoding::EmitScaled(const UserStrArray& List, int64_t Unit) {
    int64_t sum = 0;
    for (int32_t v : List) {
        AddPulse(int64_t(v) * Unit);
        sum += std::abs(int64_t(v) * Unit);
    }
    return sum;
}

// Literal values are microseconds and are not scaled by the time unit.
int64_t TIRDecoding::EmitLiteral(const UserStrArray& List, int64_t FrameSumBefore, bool Invert, int64_t Period) {
    int64_t sum = 0;
    for (int32_t v : List) {
        // Time left to reach Period after the frame so far and this list so far, never below 0.
        // With Period 108000, 67500 already in the frame and nothing emitted yet, a FillDuration
        // entry gives 40500.
        int64_t remainder = std::max<int64_t>(Period - FrameSumBefore - sum, 0);
        // ±FillDuration is a marker meaning "fill the rest of the period", with that sign; any
        // other value is sent as is.
        int64_t d = v == FillDuration ? remainder : (v == -FillDuration ? -remainder : v);
        AddPulse(Invert ? -d : d);
        sum += std::abs(d);
    }
    return sum;
}

TIRDecoding::DigitEmitter TIRDecoding::EmitterKind() const {
    const TProtocolRootRec* root = View ? View->RootRec() : nullptr;
    if (!root) return DigitEmitter::BaseTwo;
    // Symbols are tested with empty() here: a fifth symbol selects Radix, otherwise a third
    // selects BaseFour.
    if (!root->Symbols[4].empty()) return DigitEmitter::Radix;
    if (!root->Symbols[2].empty()) return DigitEmitter::BaseFour;
    return DigitEmitter::BaseTwo;
}

const UserStrArray* TIRDecoding::symbol(size_t i) const {
    // Null for an out-of-range slot or a symbol text that did not parse.
    return i < symbols_.size() && symbols_[i].first ? &symbols_[i].second : nullptr;
}

TIRDecoding::EncodeResult TIRDecoding::Encode() {
    // Cleared first, so a NoProtocol return leaves no output.
    ClearOutput();
    if (!View || !View->RootRec()) return EncodeResult::NoProtocol;
    refresh();
    bool hasRepeat, repeatNotLast;
    TMyTreeViewList order;
    // order lists the frames to send, one after another, for the current RepeatCount.
    BuildFrameOrder(*View, RepeatCount, hasRepeat, repeatNotLast, order);
    for (size_t p = 0; p < order.size(); ++p) {
        // The frame number is its position in the order, kept to 8 bits.
        EncodeResult r = encodeFrame(order[p].Frame, uint8_t(p));
        if (r != EncodeResult::Ok) {
            ClearOutput();
            return r;
        }
    }
    return EncodeResult::Ok;
}

TIRDecoding::EncodeResult TIRDecoding::setupFrame(TMyTeeMode* frame, FrameSetup& fs) {
    TProtocolFrameRec* rec = frame->FrameRec();
    if (!rec) return EncodeResult::BrokenReference;
    fs.Frame = frame;
    fs.Source = frame;
    fs.Invert = false;
    fs.Referenced = false;
    fs.Label = rec->Name.str();
    // SameAsFrame >= 0 makes this a copy; otherwise any InverseOfFrame other than -1 makes it an
    // inverse.
    if (rec->SameAsFrame >= 0 || rec->InverseOfFrame != -1) {
        fs.Referenced = true;
        fs.Invert = rec->SameAsFrame < 0;
        // Frame stays the frame of the order, which gets the Duration, while Source supplies the
        // elements.
        fs.Source = FrameById(fs.Invert ? rec->InverseOfFrame : rec->SameAsFrame);
        if (!fs.Source) return EncodeResult::BrokenReference;
        // Suffix 0 marks a copy, suffix 1 an inverse.
        fs.Label += SpanSuffixesChinese[fs.Invert ? 1 : 0];
    }
    return EncodeResult::Ok;
}

TIRDecoding::EncodeResult TIRDecoding::elementContext(const FrameSetup& fs, size_t Index, int32_t digitsBefore,
                                                      ElementContext& ctx, TProtocolElementRec*& Content) {
    TMyTeeMode* node = fs.Source->GetChild(Index);
    TProtocolElementRec* e = node ? node->ElementRec() : nullptr;
    if (!e) return EncodeResult::BrokenReference;
    ctx = ElementContext{};
    ctx.Element = node;
    // Compared against Source's count, so the flag refers to the frame whose elements are actually
    // sent.
    ctx.LastInFrame = Index + 1 == fs.Source->Count();
    ctx.FrameDigitsBefore = digitsBefore;
    ctx.Frame = fs.Source;
    ctx.Invert = fs.Invert;
    Content = e;
    // A referenced element sends the content of the element with that id, wherever it lies.
    if (e->SameAsElement != -1 || e->InverseOfElement != -1) {
        bool elementInvert = e->SameAsElement < 0;
        TMyTeeMode* src = ElementById(elementInvert ? e->InverseOfElement : e->SameAsElement);
        if (!src || !src->ElementRec()) return EncodeResult::BrokenReference;
        ctx.Source = Content = src->ElementRec();
        // Inside a referenced frame, the two inversions cancel: an inverse element in an inverse
        // frame is sent plain. Otherwise only the element's own reference counts.
        ctx.Invert = fs.Referenced ? (elementInvert != fs.Invert) : elementInvert;
        // A referenced frame takes period and last-digit settings from the source element's frame.
        ctx.Frame = fs.Referenced ? src->Parent : fs.Frame;
    }
    return EncodeResult::Ok;
}

void TIRDecoding::finishFrame(const FrameSetup& fs, int32_t start, int64_t frameSum, uint8_t number) {
    // Written on the frame of the order, not on its source. If nothing was emitted, the segment's
    // last index is start - 1.
    fs.Frame->FrameRec()->Duration = saturate(frameSum);
    AddSegment(start, PulseCount - 1, 0, fs.Label, 0, number, TWaveSpitItem::KindFrame);
}

int32_t TIRDecoding::frameDigits(const TProtocolElementRec& content) {
    int32_t n = 0;
    // Non-data elements, and digit counts that do not parse, add nothing.
    if (content.IsData && !ParseDigitCount(content.Durations.view(), n)) n = 0;
    return n;
}

TIRDecoding::EncodeResult TIRDecoding::encodeFrame(TMyTeeMode* frame, uint8_t number) {
    FrameSetup fs;
    if (EncodeResult r = setupFrame(frame, fs); r != EncodeResult::Ok) return r;
    int32_t start = PulseCount;
    int64_t frameSum = 0;
    int32_t digits = 0;
    for (size_t i = 0; i < fs.Source->Count(); ++i) {
        ElementContext ctx;
        TProtocolElementRec* content = nullptr;
        if (EncodeResult r = elementContext(fs, i, digits, ctx, content); r != EncodeResult::Ok) return r;
        int64_t emitted = 0;
        if (EncodeResult r = EncodeElement(ctx, frameSum, emitted); r != EncodeResult::Ok) return r;
        frameSum += emitted;
        // The running digit count reaches each element as FrameDigitsBefore, so alternating symbol
        // choice continues across elements.
        digits += frameDigits(*content);
    }
    finishFrame(fs, start, frameSum, number);
    return EncodeResult::Ok;
}

TIRDecoding::EncodeResult TIRDecoding::EncodeElement(const ElementContext& Ctx, int64_t FrameSumBefore,
                                                     int64_t& Emitted) {
    TProtocolElementRec* e = Ctx.Element->ElementRec();
    // c supplies the content; e, the element in the frame, supplies the number and receives
    // Generated.
    TProtocolElementRec& c = Ctx.Source ? *Ctx.Source : *e;
    std::string label = c.Name.str();
    // Suffix 2 marks a copy, suffix 3 an inverse.
    if (Ctx.Source) label += SpanSuffixesChinese[e->SameAsElement == -1 ? 2 : 3];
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
            // An out-of-range index is reset on the member itself, so it stays 0 for later
            // elements too.
            if (AltIndex >= alts.size()) AltIndex = 0;
            text = alts.empty() ? std::string() : alts[AltIndex];
        }
        UserStrArray list;
        bool ok;
        ParseIntList(text, ',', ok, list);
        // An unparsable literal emits nothing and counts nothing.
        const TProtocolFrameRec* fr = Ctx.Frame ? Ctx.Frame->FrameRec() : nullptr;
        // The Period comes from the context frame's record, or 0 when it has none.
        if (ok) Emitted = EmitLiteral(list, FrameSumBefore, Ctx.Invert, fr ? fr->Period : 0);
        AddSegment(start, PulseCount - 1, 0, label, 0, number, TWaveSpitItem::KindElement);
    }
    // Generated is the absolute emitted duration in microseconds, saturated to int32.
    e->Generated = saturate(Emitted);
    return EncodeResult::Ok;
}

TIRDecoding::EncodeResult TIRDecoding::planDigits(const ElementContext& ctx, const TProtocolElementRec& c,
                                                  DigitPlan& plan) const {
    const TProtocolElementRec* e = ctx.Element->ElementRec();
    plan.digits.clear();
    if (!ParseDigitCount(c.Durations.view(), plan.width)) return EncodeResult::BadDigitCount;
    plan.lo = 0;
    // With no range given, every digit is sent.
    plan.hi = plan.width - 1;
    plan.lsbFirst = View->RootRec()->DigitOrder != 0;
    if (!IsBlankText(e->DigitRange.view())) {
        // A range that does not parse or lies wholly outside the digits sends nothing. For width
        // 8, lo 10 gives an empty plan, while lo -1 with hi 3 overlaps partly and is an error.
        if (!ParseDigitRange(e->DigitRange.view(), plan.lo, plan.hi) || plan.lo > plan.width - 1 || plan.hi < 0) {
            plan.lo = 0; // a range wholly outside the digits: nothing is sent
            plan.hi = -1;
        } else if (plan.lo < 0 || plan.hi > plan.width - 1) {
            return EncodeResult::BadDigitRange; // digits the value does not have
        }
    }
    plan.kind = EmitterKind();
    // Four symbols under BaseFour give radix 4. The floor of 2 guards against a symbol count below
    // 2.
    plan.radix = plan.kind == DigitEmitter::BaseTwo ? 2 : std::max<int32_t>(SymbolCount, 2);
    return EncodeResult::Ok;
}

TIRDecoding::EncodeResult TIRDecoding::encodeData(const ElementContext& ctx, TProtocolElementRec& c,
                                                  std::string_view label, int64_t& emitted) {
    TProtocolElementRec* e = ctx.Element->ElementRec();
    int32_t start = PulseCount;
    uint8_t number = uint8_t(e->Id & 0xFF);
    // The check value is computed before planning, and it overwrites c.Value, which the digits
    // then encode.
    if (!IsBlankText(c.Expression.view())) {
        int32_t v;
        if (!CheckValue(c, v)) return EncodeResult::BadCheckExpression;
        // The check value belongs to the content element (a copy sends its source's value).
        c.Value = v;
    }
    DigitPlan plan;
    if (EncodeResult r = planDigits(ctx, c, plan); r != EncodeResult::Ok) return r;

    std::string text;
    if (plan.count() > 0) {
        IntToRadixStr(uint8_t(plan.radix), plan.width, plan.digits, c.Value);
        for (int32_t k = 0; k < plan.count(); ++k) {
            // With width 8, range 0..7 and most significant first, k = 0 reads character 0. With
            // lsbFirst, k = 0 reads character 7.
            char ch = plan.digits[size_t(plan.charIndex(k))];
            char out = 0;
            // Digit characters map '0'..'9' to 0..9 and 'A' onward to 10 and up.
            emitted += emitDigit(ctx, plan, k, ch <= '9' ? ch - '0' : ch - 'A' + 10, out);
            if (out == 0) continue;
            // Prepending when least significant goes first keeps the text most significant first.
            if (plan.lsbFirst)
                text.insert(text.begin(), out);
            else
                text.push_back(out);
        }
    }
    // The segment value is rebuilt from the sent digits only, so inversion and range show in it.
    int64_t value = text.empty() ? 0 : RadixStrToInt(text, uint8_t(plan.radix));
    uint8_t bits = plan.kind == DigitEmitter::BaseTwo ? 1 : uint8_t(BitsPerSymbol);
    AddSegment(start, PulseCount - 1, value, label, bits, number, TWaveSpitItem::KindElement);
    return EncodeResult::Ok;
}

void TIRDecoding::addDigitSegment(int32_t first, int32_t emittedIndex, int32_t count, bool lsbFirst) {
    // Labels count significance within the range: with 8 digits sent most significant first, k = 0
    // is named D7.
    int32_t n = lsbFirst ? emittedIndex : count - 1 - emittedIndex;
    char name[16] = {'D'};
    char* end = std::to_chars(name + 1, name + sizeof name, n).ptr;
    AddSegment(first, PulseCount - 1, 0, std::string_view(name, size_t(end - name)), 1, uint8_t(n),
               TWaveSpitItem::KindDigit);
}

int64_t TIRDecoding::emitDigit(const ElementContext& ctx, const DigitPlan& plan, int32_t k, int32_t Digit,
                               char& TextChar) {
    int64_t unit = View->RootRec()->TimeUnit;
    int32_t first = PulseCount;
    int64_t sum = 0;
    TextChar = 0;
    if (plan.kind == DigitEmitter::BaseTwo) {
        const TProtocolFrameRec* fr = ctx.Frame ? ctx.Frame->FrameRec() : nullptr;
        // Inversion flips the bit before the symbol is chosen and before the text character is
        // set.
        bool bit = (Digit != 0) != ctx.Invert;
        int32_t position = plan.lsbFirst ? plan.lo + k : plan.charIndex(k);
        // The last-digit alternative applies only to the final digit of the frame's last element,
        // and only when NoLastDigitAlt is 0.
        bool lastDigit = fr && fr->NoLastDigitAlt == 0 && ctx.LastInFrame && k + 1 == plan.count();
        UserStrArray alt;
        const UserStrArray* sym = nullptr;
        bool altOk = false;
        // When a fourth symbol exists, 1-bits alternate between symbols 3 and 1 by the parity of
        // their position in the frame. For example, 0 digits before and position 0 give 1, which
        // is odd, so symbol 3 is used. The last-digit alternative is then skipped for 1-bits.
        if (bit && !View->RootRec()->Symbols[3].empty()) {
            sym = symbol((ctx.FrameDigitsBefore + position + 1) % 2 == 1 ? 3 : 1);
        } else if (lastDigit) {
            // An alternative text that does not parse emits nothing for this digit.
            ParseIntList((bit ? fr->LastDigit1 : fr->LastDigit0).view(), ',', altOk, alt);
            sym = altOk ? &alt : nullptr;
        } else {
            sym = symbol(bit ? 1 : 0);
        }
        // A missing or unparsed symbol emits nothing, yet the digit still gets its text character
        // and segment.
        if (sym) sum = EmitScaled(*sym, unit);
        TextChar = bit ? '1' : '0';
    } else {
        // Inversion mirrors the digit within the symbols in use, never past them.
        int32_t index = ctx.Invert ? SymbolCount - 1 - Digit : Digit;
        // A digit outside the symbols in use emits nothing and adds no text character.
        if (index >= 0 && index < SymbolCount) {
            if (const UserStrArray* sym = symbol(size_t(index))) sum = EmitScaled(*sym, unit);
            TextChar = plan.kind == DigitEmitter::Radix ? RadixAlphabet[index] : char('0' + index);
        }
    }
    // A digit segment is added even when nothing was emitted for it.
    addDigitSegment(first, k, plan.count(), plan.lsbFirst);
    return sum;
}

TIRDecoding::CheckTemplate TIRDecoding::makeCheckTemplate(std::string_view Expression) {
    CheckTemplate t;
    std::string expr(Expression);
    // Each reference is the text around a colon, up to the nearest delimiters on both sides.
    // Replacing it removes that colon, so the loop ends. "3:2" becomes "[0]" with Id 3 and Digit
    // 2.
    for (size_t colon; (colon = expr.find(':')) != std::string::npos;) {
        size_t b = colon;
        while (b > 0 && !IsExprDelimiter(expr[b - 1])) --b;
        size_t e = colon + 1;
        while (e < expr.size() && !IsExprDelimiter(expr[e])) ++e;
        std::string idText = StripParens(TrimBlanks(std::string_view(expr).substr(b, colon - b)));
        std::string digitText = StripParens(TrimBlanks(std::string_view(expr).substr(colon + 1, e - colon - 1)));
        CheckTemplate::Ref ref;
        // Ok stays false for an id that does not parse or a negative digit, and such a template
        // makes CheckValue fail.
        if (idText.empty() || !parseInt(idText, ref.Id)) return t;
        if (!digitText.empty() && (!parseInt(digitText, ref.Digit) || ref.Digit < 0)) return t;
        expr.replace(b, e - b, "[" + std::to_string(t.Refs.size()) + "]");
        t.Refs.push_back(ref);
    }
    t.Text = std::move(expr);
    t.Ok = true;
    return t;
}

bool TIRDecoding::referenceValue(int32_t Id, int32_t Digit, int64_t& Value) const {
    TMyTeeMode* node = ElementById(Id);
    if (!node || !node->ElementRec()) return false;
    const TProtocolElementRec& ref = *node->ElementRec();
    if (Digit < 0) {
        // The whole value is cut to its low 32 bits and sign-extended: 0x1FFFFFFFF gives -1.
        Value = static_cast<int32_t>(static_cast<uint32_t>(ref.Value));
        return true;
    }
    int32_t width;
    // The width is the referenced element's Durations text read as a plain integer.
    if (!parseInt(ref.Durations.view(), width)) return false;
    if (Digit >= width || SymbolCount < 2) return false; // a digit the value does not have
    // Digit k of the width-digit form, worked out directly: the width comes from
    // the protocol's text and may be far larger than any digit text worth writing.
    uint64_t v = static_cast<uint64_t>(ref.Value);
    // Digit 0 is the least significant, in base SymbolCount: value 27 with 4 symbols and Digit 1
    // gives 27 / 4 = 6, then 6 % 4 = 2.
    for (int32_t k = 0; k < Digit && v != 0; ++k) v /= uint64_t(SymbolCount);
    Value = int64_t(v % uint64_t(SymbolCount));
    return true;
}

bool TIRDecoding::CheckValue(const TProtocolElementRec& Element, int32_t& Value) {
    // Templates depend on the text alone; references are looked up in the current protocol.
    auto it = checkTemplates_.find(Element.Expression.str());
    if (it == checkTemplates_.end()) {
        // The cache is emptied at 1024 entries so that it cannot grow without bound.
        if (checkTemplates_.size() >= 1024) checkTemplates_.clear();
        it = checkTemplates_.emplace(Element.Expression.str(), makeCheckTemplate(Element.Expression.view())).first;
    }
    const CheckTemplate& t = it->second;
    if (!t.Ok) return false;
    // Every reference must resolve before evaluation; the first failure makes the result false.
    std::vector<int64_t> values(t.Refs.size());
    for (size_t k = 0; k < t.Refs.size(); ++k)
        if (!referenceValue(t.Refs[k].Id, t.Refs[k].Digit, values[k])) return false;
    Parser->OnVariable = [&values](const std::string& Name, TExprValue& V) {
        int32_t k;
        // A name that is not an index of values leaves V unchanged.
        if (parseInt(Name, k) && k >= 0 && size_t(k) < values.size()) V = values[size_t(k)];
    };
    bool ok = Parser->EvaluateInt32(t.Text, Value);
    // Cleared because the callback captures the local values vector.
    Parser->OnVariable = nullptr;
    return ok;
}

int32_t TIRDecoding::FramePulseCount() const {
    UserStrArray merged;
    MergeSameSign(Pulses, PulseCount, merged);
    int32_t n = PulseCount == 0 ? 0 : int32_t(merged.size());
    // Gives -1 when the list starts with a space or ends with a mark. A valid list starts with a
    // mark and ends with a space.
    if (n > 0 && (Pulses[0] < 0 || Pulses[size_t(PulseCount) - 1] > 0)) return -1;
    return n;
}

} // namespace irt
