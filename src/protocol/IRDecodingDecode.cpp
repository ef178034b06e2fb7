// The decoder: runs the encoder element by element in the sending order and,
// after each element, compares what has been generated with the capture from
// the position reached. Settable data elements are found digit by digit.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "protocol/DurationText.h"
#include "protocol/IRDecoding.h"
#include "protocol/PulseCompare.h"
#include "protocol/PulseShape.h"
#include "protocol/RadixDigits.h"

namespace irt {

namespace {

enum class Variant { MarkFirst, SpaceFirst, PeriodsMarkFirst, PeriodsSpaceFirst };

int32_t lastIndex(PulseSpan list) { return static_cast<int32_t>(list.size()) - 1; }

int32_t addSat(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t codeOf(TIRDecoding::EncodeResult r) {
    switch (r) {
    case TIRDecoding::EncodeResult::Ok: return decoding::Match;
    case TIRDecoding::EncodeResult::NoProtocol: return decoding::NoProtocol;
    case TIRDecoding::EncodeResult::BadDigitCount: return decoding::BadDigitCount;
    case TIRDecoding::EncodeResult::BadDigitRange: return decoding::BadDigitRange;
    case TIRDecoding::EncodeResult::BadCheckExpression: return decoding::BadCheckExpression;
    case TIRDecoding::EncodeResult::BrokenReference: return decoding::BrokenReference;
    }
    return decoding::BrokenReference;
}

// A comparison that failed because the capture had no more values to offer.
bool captureEnded(int32_t r) {
    return r == cmp::GeneratedLonger || r == cmp::GeneratedExtraMark || r == cmp::CapturedShort;
}

// CountToLastMark on a span: the merged list is a buffer kept larger than its contents.
int32_t countToLastMark(PulseSpan list) {
    if (list.empty()) return 0;
    return list.back() >= 0 ? static_cast<int32_t>(list.size()) : static_cast<int32_t>(list.size()) - 1;
}

} // namespace

struct TIRDecoding::DecodeRun {
    enum Step : int32_t { StepOk = 0, StepFail = 1 }; // engine errors are negative codes

    // A state of the generated output that a trial returns to.
    struct Spot {
        int32_t pulses = 0, segments = 0, merged = 0, mergedLast = 0, pos = 0;
        bool markRun = false;
        int64_t elementSum = 0;
    };
    // Where the walk stands: order position, element of the frame and the frame's state.
    struct Walk {
        int32_t p = 0;
        int32_t i = 0;
        FrameSetup fs;
        int32_t frameStart = 0;
        int64_t frameSum = 0; // before element i
        int32_t digits = 0;   // the frame's data digits before element i
    };
    // A state inside a decoded element (before its last digit) that a later
    // failure may return to.
    struct BackPoint {
        bool valid = false;
        int32_t p = 0, i = 0, frameStart = 0, digits = 0, elementStart = 0;
        int64_t frameSum = 0;
        size_t params = 0, decoded = 0;
        Spot spot;
    };

    TIRDecoding& d;
    PulseSpan capture;
    PulseSpan periods;
    Variant variant;
    float spaceTol, markTol, lengthTol;
    float digitSpaceTol, digitMarkTol; // digit and alternative comparisons of the space-first search
    TTrueParaArray& params;
    size_t paramBase;
    bool symbolsStartWithMark;

    // The merged generated list, kept up to date with Pulses as they are appended.
    UserStrArray& merged;
    int32_t mCount = 0;
    bool markRun = false;
    int32_t mPulses = 0;             // pulses merged so far
    int32_t touched = INT32_MAX;     // lowest merged index changed since the last restore
    int32_t periodsValid = 0;        // items of periodWork_ that are current

    TMyTreeViewList order;
    bool hasRepeat = false, repeatNotLast = false;
    int32_t pos = 0;                 // position in the capture (merged index)
    bool ranOut = false;             // the pass failed because the capture ended
    bool trialRanOut = false;
    Walk w;
    BackPoint pending, saved;
    int32_t resumeStart = 0;         // element start of an element that is re-run
    int64_t resumeSum = 0;

    DecodeRun(TIRDecoding& owner, PulseSpan Capture, PulseSpan Periods, Variant V, float SpaceTol, float MarkTol,
              float LengthTol, TTrueParaArray& Params, size_t ParamBase, bool MarkFirst)
        : d(owner), capture(Capture), periods(Periods), variant(V), spaceTol(SpaceTol), markTol(MarkTol),
          lengthTol(LengthTol), digitSpaceTol(SpaceTol), digitMarkTol(MarkTol), params(Params),
          paramBase(ParamBase), symbolsStartWithMark(MarkFirst), merged(owner.mergedWork_) {
        // Symbols that start with a space merge with their neighbours: the carrier
        // variant judges their digits with tighter tolerances (relative ones only).
        if (variant == Variant::SpaceFirst && SpaceTol < 1) {
            const UserStrArray* s0 = d.symbol(0);
            const float limit =
                d.WideDigitTolerance ? 0.6f * SpaceTol : (s0 && s0->size() > 1 ? 0.2f : 0.15f);
            digitSpaceTol = std::min(SpaceTol, limit);
            digitMarkTol = std::min(MarkTol, limit);
        }
    }

    bool onPeriods() const { return variant == Variant::PeriodsMarkFirst || variant == Variant::PeriodsSpaceFirst; }
    bool markFirstSearch() const { return variant == Variant::MarkFirst || variant == Variant::PeriodsMarkFirst; }
    PulseSpan generated() const { return PulseSpan(merged.data(), size_t(mCount)); }

    // ---- the merged generated list ----

    void resetMerge() {
        mCount = 0;
        markRun = false;
        mPulses = 0;
        touched = INT32_MAX;
    }

    void appendMerged(int32_t v) {
        if (mCount > 0 && (markRun ? v > 0 : v < 0)) {
            merged[size_t(mCount - 1)] = addSat(merged[size_t(mCount - 1)], v);
            touched = std::min(touched, mCount - 1);
            return;
        }
        if (size_t(mCount) < merged.size())
            merged[size_t(mCount)] = v;
        else
            merged.push_back(v);
        markRun = mCount == 0 ? v > 0 : !markRun;
        touched = std::min(touched, mCount);
        ++mCount;
    }

    void sync() {
        if (d.PulseCount < mPulses) resetMerge(); // not expected: the output only grows between restores
        while (mPulses < d.PulseCount) appendMerged(d.Pulses[size_t(mPulses++)]);
    }

    Spot save(int64_t elementSum) const {
        return Spot{d.PulseCount, d.SegmentCount, mCount, mCount > 0 ? merged[size_t(mCount - 1)] : 0, pos, markRun,
                    elementSum};
    }

    void restore(const Spot& s) {
        d.PulseCount = s.pulses;
        d.SegmentCount = s.segments;
        mCount = s.merged;
        if (mCount > 0) merged[size_t(mCount - 1)] = s.mergedLast;
        markRun = s.markRun;
        mPulses = s.pulses;
        pos = s.pos;
        touched = INT32_MAX;
    }

    // The period that holds merged value j.
    int32_t periodPos(int32_t j) const {
        const int32_t s = mCount > 0 && merged[0] < 0 ? 1 : 0;
        return std::max(0, (j - s) / 2);
    }

    void updatePeriods() {
        const PulseSpan g = generated();
        const int32_t n = PeriodCount(g);
        const int32_t s = mCount > 0 && merged[0] < 0 ? 1 : 0;
        if (d.periodWork_.size() < size_t(n)) d.periodWork_.resize(size_t(n));
        // Only the last known period can have grown since the last update.
        for (int32_t j = std::max(0, std::min(periodsValid, n) - 1); j < n; ++j) {
            const int64_t sum = std::llabs(g[size_t(s + 2 * j)]) + std::llabs(g[size_t(s + 2 * j + 1)]);
            d.periodWork_[size_t(j)] = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
        }
        periodsValid = n;
    }

    // ---- comparisons ----

    // Everything generated against the capture from the position.
    int32_t compare(float sTol, float mTol, bool mayRun) {
        int32_t r;
        int32_t index = pos;
        if (!onPeriods()) {
            r = ComparePulseLists(generated(), capture, pos, sTol, mTol, index, mayRun);
            if (r == cmp::CapturedGoesOn && mayRun && !gapInCapture(sTol, mTol)) {
                r = cmp::LastOutOfTolerance;
                index = mCount - 1;
            }
        } else {
            r = ComparePeriods(generated(), periods, periodPos(pos), spaceTol, mayRun);
            index = MismatchPosition(r) >= 0 ? MismatchPosition(r) : periodPos(pos);
        }
        if (r <= 0) {
            d.MismatchIndex = index;
            if (captureEnded(r)) trialRanOut = true;
        }
        return r;
    }

    // Where a frame's trailing gap runs on into more of the capture, the capture
    // must show a gap there: a space longer than any other space of the frame.
    // A space between two symbols is no end of a frame.
    bool gapInCapture(float sTol, float mTol) const {
        const int32_t m = mCount - 1;
        if (m <= 0 || merged[size_t(m)] >= 0 || m >= static_cast<int32_t>(capture.size())) return true;
        int64_t longest = 0; // 64 bits: a capture may hold the most negative 32-bit value
        for (int32_t i = CountSameSignRuns(d.Pulses, w.frameStart); i < m; ++i)
            if (merged[size_t(i)] < 0) longest = std::max(longest, -int64_t(merged[size_t(i)]));
        const int32_t captured = capture[size_t(m)];
        return longest == 0 ||
               (-int64_t(captured) > longest && !WithinTolerance(captured, int32_t(-longest), sTol, mTol));
    }

    // A trailing gap may run on into what the capture holds beyond it.
    bool mayRun(const ElementContext& ctx) const {
        return d.GapMode && ctx.LastInFrame &&
               (variant == Variant::MarkFirst || w.p + 1 == static_cast<int32_t>(order.size()));
    }

    // Largest deviation of the values a digit trial added (or grew) from the capture.
    bool score(bool dropLast, float& deviation) {
        const int32_t hG = mCount - 1 - (dropLast ? 1 : 0);
        if (touched == INT32_MAX || touched > hG) return false; // nothing of its own to judge
        const PulseSpan g(merged.data(), size_t(hG + 1));
        if (!onPeriods()) {
            if (touched > lastIndex(capture)) {
                trialRanOut = true; // a digit past the end of the capture is not read as any value
                return false;
            }
            // The value at the reading position was left open by the element
            // before (a final space that may still grow); this digit closes it,
            // so it must now fit, though it scores no candidate.
            if (pos < touched && pos <= hG &&
                !WithinTolerance(capture[size_t(pos)], merged[size_t(pos)], spaceTol, markTol))
                return false;
            return BestFitDeviation(g, capture, touched, spaceTol, markTol, d.ModulationClass, deviation);
        }
        const int32_t start = periodPos(touched);
        if (start > lastIndex(periods)) {
            trialRanOut = true;
            return false;
        }
        return PeriodDeviation(g, periods, start, spaceTol, deviation);
    }

    // ---- the pass ----

    int32_t pass(uint8_t repeat) {
        d.MismatchIndex = -1;
        d.ClearOutput();
        d.RepeatCount = repeat;
        BuildFrameOrder(*d.View, repeat, hasRepeat, repeatNotLast, order);
        if (d.LeadFramesOnly && !cutToLeadFrames()) return decoding::NoLeadFrames;
        resetMerge();
        periodsValid = 0;
        pos = 0;
        ranOut = false;
        params.resize(paramBase);
        d.decodedWork_.clear();
        pending = saved = BackPoint{};
        w = Walk{};
        bool rerun = false;
        bool enterFrame = true;
        while (w.p < static_cast<int32_t>(order.size())) {
            if (enterFrame) {
                if (EncodeResult r = d.setupFrame(order[size_t(w.p)].Frame, w.fs); r != EncodeResult::Ok)
                    return codeOf(r);
                w.i = 0;
                w.frameStart = d.PulseCount;
                w.frameSum = 0;
                w.digits = 0;
                enterFrame = false;
            }
            if (w.i >= static_cast<int32_t>(w.fs.Source->Count())) {
                d.finishFrame(w.fs, w.frameStart, w.frameSum, uint8_t(w.p));
                ++w.p;
                enterFrame = true;
                continue;
            }
            if (!markFirstSearch() && !rerun) {
                saved = pending;
                pending = BackPoint{};
            }
            const int32_t r = element(rerun);
            rerun = false;
            if (r == StepOk) continue;
            if (r != StepFail) return r; // a malformed protocol
            if (saved.valid) {
                returnTo(saved);
                saved.valid = false;
                rerun = true;
                continue;
            }
            if (w.p + 1 != static_cast<int32_t>(order.size())) repeatNotLast = false;
            return ranOut ? decoding::GeneratedLonger : decoding::ElementFailed(w.i);
        }
        return lengthsDecide();
    }

    // The order without the repeat frames and nothing after them: the capture
    // must end where the frames before the repeats end.
    bool cutToLeadFrames() {
        if (!hasRepeat || repeatNotLast) return false;
        const auto firstRepeat = std::find_if(order.begin(), order.end(), [](const auto& item) {
            const TProtocolFrameRec* fr = item.Frame->FrameRec();
            return fr && fr->IsRepeat != 0;
        });
        order.erase(firstRepeat, order.end());
        hasRepeat = false;
        d.RepeatCount = 0;
        return !order.empty();
    }

    // After the last frame: the counts of the two lists decide.
    int32_t lengthsDecide() const {
        if (!onPeriods()) {
            const int32_t n = countToLastMark(generated()), c = countToLastMark(capture);
            if (n < c) return hasRepeat ? decoding::CaptureGoesOn : decoding::CaptureLonger;
            if (n > c || c == 0) return decoding::GeneratedLonger;
            if (d.GapMode) return decoding::Match;
            return WithinTolerance(capture[size_t(c - 1)], merged[size_t(n - 1)], spaceTol, markTol)
                       ? decoding::Match
                       : decoding::LastValueDiffers;
        }
        const int32_t n = PeriodCount(generated()), c = static_cast<int32_t>(periods.size());
        if (n < c) return hasRepeat ? decoding::CaptureGoesOn : decoding::CaptureLonger;
        if (n > c + 1) return decoding::GeneratedLonger;
        return decoding::Match;
    }

    void returnTo(const BackPoint& b) {
        w.p = b.p;
        w.i = b.i;
        (void)d.setupFrame(order[size_t(w.p)].Frame, w.fs); // it was set up once already
        w.frameStart = b.frameStart;
        w.frameSum = b.frameSum;
        w.digits = b.digits;
        restore(b.spot);
        params.resize(b.params);
        d.decodedWork_.resize(b.decoded);
        resumeStart = b.elementStart;
        resumeSum = b.spot.elementSum;
    }

    int32_t element(bool rerun) {
        ElementContext ctx;
        TProtocolElementRec* content = nullptr;
        if (EncodeResult r = d.elementContext(w.fs, size_t(w.i), w.digits, ctx, content); r != EncodeResult::Ok)
            return codeOf(r);
        trialRanOut = false;
        int64_t emitted = 0;
        int32_t r;
        if (searchable(ctx, *content))
            r = searchElement(ctx, *content, rerun, emitted);
        else if (!content->IsData && content->Durations.view().find('|') != std::string_view::npos)
            r = alternatives(ctx, *content, emitted);
        else
            r = reencode(ctx, emitted);
        if (r == StepFail) ranOut = trialRanOut;
        if (r != StepOk) return r;
        w.frameSum += emitted;
        w.digits += frameDigits(*content);
        ++w.i;
        pos = std::max(mCount - 1, 0);
        return StepOk;
    }

    // An own settable element of an own frame whose value this pass has not found yet.
    bool searchable(const ElementContext& ctx, const TProtocolElementRec& c) const {
        if (w.fs.Referenced || ctx.Source || !c.IsData || !c.Settable) return false;
        if (!IsBlankText(c.Expression.view())) return false;
        const auto& done = d.decodedWork_;
        return std::find(done.begin(), done.end(), &c) == done.end();
    }

    // An element whose content is known: encoded with its stored value and compared.
    int32_t reencode(const ElementContext& ctx, int64_t& emitted) {
        if (EncodeResult r = d.EncodeElement(ctx, w.frameSum, emitted); r != EncodeResult::Ok) return codeOf(r);
        sync();
        return compare(spaceTol, markTol, mayRun(ctx)) > 0 ? StepOk : StepFail;
    }

    // A literal with "|" alternatives: the first that fits stays.
    int32_t alternatives(const ElementContext& ctx, const TProtocolElementRec& c, int64_t& emitted) {
        TStrArray alts;
        SplitTrimmed(c.Durations.view(), '|', alts);
        if (alts.empty()) return reencode(ctx, emitted);
        const bool tight = variant == Variant::SpaceFirst;
        const Spot before = save(0);
        const size_t n = std::min<size_t>(alts.size(), 256);
        for (size_t a = 0; a < n; ++a) {
            restore(before);
            d.AltIndex = uint8_t(a);
            if (EncodeResult r = d.EncodeElement(ctx, w.frameSum, emitted); r != EncodeResult::Ok) return codeOf(r);
            sync();
            if (compare(tight ? digitSpaceTol : spaceTol, tight ? digitMarkTol : markTol, mayRun(ctx)) > 0)
                return StepOk;
        }
        return StepFail;
    }

    // ---- settable elements ----

    int32_t searchElement(const ElementContext& ctx, TProtocolElementRec& c, bool rerun, int64_t& emitted) {
        DigitPlan plan;
        if (EncodeResult r = d.planDigits(ctx, c, plan); r != EncodeResult::Ok) return codeOf(r);
        const int32_t elementStart = rerun ? resumeStart : d.PulseCount;
        int64_t sum = rerun ? resumeSum : 0;
        // Digits that are not sent stay 0; a re-run keeps the digits it found before.
        if (rerun)
            IntToRadixStr(uint8_t(plan.radix), plan.width, plan.digits, c.Value);
        else
            plan.digits.assign(size_t(plan.width), '0');
        bool ok;
        if (markFirstSearch())
            ok = markFirstDigits(ctx, plan, sum);
        else if (plan.kind == DigitEmitter::BaseTwo)
            ok = baseTwoDigits(ctx, plan, rerun ? plan.count() - 1 : 0, rerun, elementStart, sum);
        else
            ok = symbolDigits(ctx, plan, sum);
        if (!ok) return StepFail;

        const int64_t value = plan.width > 0 ? RadixStrToInt(plan.digits, uint8_t(plan.radix)) : 0;
        const uint8_t bits = uint8_t(std::min<int32_t>(plan.width * d.BitsPerSymbol, 255));
        c.Value = value;
        c.Generated = saturate(sum);
        d.AddSegment(elementStart, d.PulseCount - 1, value, c.Name.view(), bits, uint8_t(c.Id & 0xFF),
                     TWaveSpitItem::KindElement);
        TTrueParaItem item;
        item.Name = c.Name.str().substr(0, 12);
        item.Value = value;
        item.DigitCount = bits;
        item.OnRequest = c.Kind == TProtocolElementRec::KindOnRequest;
        params.push_back(std::move(item));
        d.decodedWork_.push_back(&c);
        emitted = sum;
        return StepOk;
    }

    // The digit k as found: its place in the digit text and its label.
    void acceptDigit(DigitPlan& plan, int32_t k, int32_t digit) {
        plan.digits[size_t(plan.charIndex(k))] = RadixAlphabet[digit];
        TWaveSpitItem& seg = d.Segments[size_t(d.SegmentCount - 1)];
        seg.Value = digit;
        seg.Number = uint8_t(k + 1);
        pos = std::max(mCount - 1, 0);
    }

    // The literal that follows (by id) starts with a space, which merges with a
    // digit's final space.
    bool nextStartsWithSpace(const ElementContext& ctx) const {
        const int32_t id = ctx.Element->ElementRec()->Id;
        if (id == INT32_MAX) return false;
        const TMyTeeMode* next = d.ElementById(id + 1);
        const TProtocolElementRec* n = next ? next->ElementRec() : nullptr;
        if (!n || n->IsData) return false;
        std::string text = n->Durations.str();
        if (text.find('|') != std::string::npos) {
            TStrArray alts;
            SplitTrimmed(text, '|', alts);
            if (alts.empty()) return false;
            text = alts[0];
        }
        UserStrArray list;
        bool ok;
        ParseIntList(text, ',', ok, list);
        return ok && !list.empty() && list[0] < 0;
    }

    // Every symbol starts with a mark: each digit is scored by itself and the
    // best fitting symbol wins.
    bool markFirstDigits(const ElementContext& ctx, DigitPlan& plan, int64_t& sum) {
        const int32_t candidates = plan.kind == DigitEmitter::BaseTwo ? 2 : d.SymbolCount;
        int8_t spaceFollows = -1; // looked up once, when needed
        for (int32_t k = 0; k < plan.count(); ++k) {
            const Spot before = save(sum);
            const bool lastDigit = k + 1 == plan.count();
            int32_t best = -1;
            float bestDeviation = 0;
            bool fitted = false;
            char ch;
            for (int32_t s = 0; s < candidates; ++s) {
                restore(before);
                d.emitDigit(ctx, plan, k, s, ch);
                sync();
                float deviation = 0;
                bool fit = score(false, deviation);
                if (!fit && !onPeriods() && lastDigit && !fitted) {
                    if (spaceFollows < 0) spaceFollows = nextStartsWithSpace(ctx) ? 1 : 0;
                    if (spaceFollows) fit = score(true, deviation);
                }
                if (!fit) {
                    if (fitted) break;
                    continue;
                }
                fitted = true;
                if (best < 0 || deviation < bestDeviation) {
                    best = s;
                    bestDeviation = deviation;
                }
            }
            if (best < 0) {
                d.MismatchIndex = onPeriods() ? std::max(mCount - 1, 0) / 2 : std::max(mCount - 1, 0);
                return false;
            }
            restore(before);
            sum += d.emitDigit(ctx, plan, k, best, ch);
            sync();
            acceptDigit(plan, k, best);
        }
        return true;
    }

    // One trial of a digit value from the current state; the element sum grows on success.
    int32_t tryDigit(const ElementContext& ctx, const DigitPlan& plan, int32_t k, int32_t digit, int64_t& sum) {
        char ch;
        const int64_t e = d.emitDigit(ctx, plan, k, digit, ch);
        sync();
        const int32_t r = compare(digitSpaceTol, digitMarkTol, false);
        if (r > 0) sum += e;
        return r;
    }

    // Symbols beyond two, searched from the highest down; the first that fits is taken.
    bool symbolDigits(const ElementContext& ctx, DigitPlan& plan, int64_t& sum) {
        for (int32_t k = 0; k < plan.count(); ++k) {
            const Spot before = save(sum);
            int32_t found = -1;
            for (int32_t s = d.SymbolCount - 1; s >= 0 && found < 0; --s) {
                if (!d.symbol(size_t(s))) continue;
                restore(before);
                char ch;
                const int64_t e = d.emitDigit(ctx, plan, k, s, ch);
                sync();
                // At a frame's start a leading space vanishes into the gap before it.
                if (w.i == 0 && mCount == before.merged) continue;
                if (compare(digitSpaceTol, digitMarkTol, false) > 0) {
                    sum += e;
                    found = s;
                }
            }
            if (found < 0) return false;
            acceptDigit(plan, k, found);
        }
        return true;
    }

    // Base-two digits whose symbols merge with their neighbours: 0 is tried
    // first, then 1; one digit may be taken back when a later one fits neither.
    bool baseTwoDigits(const ElementContext& ctx, DigitPlan& plan, int32_t firstDigit, bool oneFirst,
                       int32_t elementStart, int64_t& sum) {
        struct {
            bool valid = false;
            int32_t k = 0;
            Spot spot;
        } fallback;
        bool forceOne = oneFirst;
        for (int32_t k = firstDigit; k < plan.count();) {
            const Spot before = save(sum);
            if (!forceOne) {
                const int32_t r = tryDigit(ctx, plan, k, 0, sum);
                if (r > 0) {
                    acceptDigit(plan, k, 0);
                    if (k + 1 == plan.count()) {
                        if (r == cmp::CapturedGoesOn) markPending(before, elementStart);
                    } else if (r == cmp::CapturedGoesOn || (k == 0 && !symbolsStartWithMark)) {
                        fallback = {true, k, before};
                    } else {
                        fallback.valid = false;
                    }
                    ++k;
                    continue;
                }
                restore(before);
            }
            forceOne = false;
            if (tryDigit(ctx, plan, k, 1, sum) > 0) {
                acceptDigit(plan, k, 1);
                ++k;
                continue;
            }
            if (!fallback.valid) return false;
            restore(fallback.spot);
            sum = fallback.spot.elementSum;
            k = fallback.k;
            fallback.valid = false;
            forceOne = true;
        }
        return true;
    }

    void markPending(const Spot& before, int32_t elementStart) {
        pending.valid = true;
        pending.p = w.p;
        pending.i = w.i;
        pending.frameStart = w.frameStart;
        pending.frameSum = w.frameSum;
        pending.digits = w.digits;
        pending.elementStart = elementStart;
        pending.params = params.size();
        pending.decoded = d.decodedWork_.size();
        pending.spot = before;
    }

    // ---- repeat counts ----

    // The whole protocol once more with one repeat more, with the values found.
    int32_t repeatStep(uint8_t repeat, int32_t& at) {
        d.RepeatCount = repeat;
        if (EncodeResult r = d.Encode(); r != EncodeResult::Ok) return codeOf(r);
        sync(); // what came before is unchanged: only the new repeat is merged
        int32_t index = at;
        int32_t r;
        if (!onPeriods()) {
            r = d.GapMode ? ComparePulseListsSkipping(generated(), capture, at, spaceTol, markTol, index, d.GapLimit)
                          : ComparePulseLists(generated(), capture, at, spaceTol, markTol, index, false);
            if (!d.GapMode && r > 0) r = CompareTotals(generated(), capture, lengthTol);
        } else {
            updatePeriods();
            const PulseSpan g(d.periodWork_.data(), size_t(periodsValid));
            r = d.GapMode ? CompareFromIndexExcept(g, periods, at, spaceTol, index, d.GapLimit)
                          : CompareFromIndex(g, periods, at, spaceTol, index);
            if (r > 0) r = CompareTotals(generated(), capture, lengthTol);
        }
        if (r <= 0) {
            d.MismatchIndex = index;
            return r;
        }
        at = endPosition();
        return lengthsDecide();
    }

    // Where the comparison of the next repeat count starts.
    int32_t endPosition() const {
        if (!onPeriods()) return std::max(mCount - 1, 0);
        return std::max(PeriodCount(generated()) - 2, 0);
    }

    int32_t gapLimit() const {
        switch (variant) {
        case Variant::MarkFirst: return 100000; // 10 milliseconds
        case Variant::SpaceFirst: return mCount > 0 ? merged[size_t(mCount - 1)] : 0;
        default:
            if (mCount < 2) return 0;
            return saturate(std::llabs(merged[size_t(mCount - 1)]) + std::llabs(merged[size_t(mCount - 2)]));
        }
    }

    // The settable elements a pass searches, each counted once.
    size_t searchedElementCount() {
        bool repeats, notLast;
        TMyTreeViewList once;
        BuildFrameOrder(*d.View, 1, repeats, notLast, once);
        std::vector<const TProtocolElementRec*> seen;
        for (const auto& item : once) {
            const TProtocolFrameRec* fr = item.Frame->FrameRec();
            if (!fr || fr->SameAsFrame >= 0 || fr->InverseOfFrame != -1) continue;
            for (size_t i = 0; i < item.Frame->Count(); ++i) {
                const TProtocolElementRec* e = item.Frame->GetChild(i)->ElementRec();
                if (!e || !e->IsData || !e->Settable || e->SameAsElement != -1 || e->InverseOfElement != -1) continue;
                if (!IsBlankText(e->Expression.view())) continue;
                if (std::find(seen.begin(), seen.end(), e) == seen.end()) seen.push_back(e);
            }
        }
        return seen.size();
    }

    int32_t repeatLoop() {
        const int32_t maxRepeat = std::clamp(d.MaxRepeat, 1, 255);
        int32_t code = decoding::Match;
        int32_t at = 0;
        for (int32_t i = 1; i <= maxRepeat; ++i) {
            if (i == 1 || repeatNotLast) {
                code = pass(uint8_t(i));
                if (decoding::IsEngineError(code)) return code;
                if (d.GapMode && hasRepeat && code > 0 && d.PulseCount > 2) d.GapLimit = gapLimit();
                at = endPosition();
            } else {
                code = repeatStep(uint8_t(i), at);
                if (decoding::IsEngineError(code)) return code;
            }
            if (!hasRepeat || code == decoding::Match) break;
            if (code > 0) continue;
            // A mismatch in the frame after the repeats may be a repeat the
            // capture holds more of; a capture that ended early stays a failure.
            if (!repeatNotLast || code == decoding::GeneratedLonger) break;
            if (i == maxRepeat) {
                // Accepted as it stands only when every parameter was read.
                if (d.decodedWork_.size() == searchedElementCount()) code = decoding::Match;
                break;
            }
        }
        return code;
    }
};

bool TIRDecoding::Decode(const UserStrArray& Capture, const UserStrArray& Periods, float SpaceTol, float MarkTol,
                         float LengthTol, TTrueParaArray& Params, bool HasCarrier, bool SpaceFirst, int32_t LeadGap,
                         bool MarkFirst) {
    if (!View || !View->RootRec() || CountTreeNodes(*View) <= 2) {
        LastDecodeCode = decoding::NoProtocol;
        return false;
    }
    refresh();
    const Variant variant = HasCarrier ? (MarkFirst ? Variant::MarkFirst : Variant::SpaceFirst)
                                       : (MarkFirst ? Variant::PeriodsMarkFirst : Variant::PeriodsSpaceFirst);
    const size_t paramBase = Params.size();
    GapLimit = 0; // nothing of an earlier decoding bounds this one's gaps
    int32_t code;
    {
        DecodeRun run(*this, Capture, Periods, variant, SpaceTol, MarkTol, LengthTol, Params, paramBase, MarkFirst);
        code = run.repeatLoop();
    }
    // A capture that lost the space a protocol starts with: once more with it in front.
    if (code < 0 && !decoding::IsEngineError(code) && HasCarrier && SpaceFirst) {
        PrependValue(Capture, LeadGap, captureWork_);
        DecodeRun retry(*this, captureWork_, Periods, Variant::SpaceFirst, SpaceTol, MarkTol, LengthTol, Params,
                        paramBase, MarkFirst);
        code = retry.pass(1);
    }
    LastDecodeCode = code;
    return code >= 0;
}

} // namespace irt
