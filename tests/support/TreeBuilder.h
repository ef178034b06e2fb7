/*
 * Short helpers for building protocol trees in tests. Each helper fills a root, frame or element
 * record and passes it to TMyTeeView, which creates the node and returns it for use as the parent
 * of later elements. The element helpers build on one another: element sets the id and name, data
 * marks the record as data with its digit count, and each of par, fix, chk, inv and cpy sets one
 * more field. pulseText and repeatText build the expected pulse strings.
 */
#pragma once
// Compact construction of protocol trees for tests.

#include <initializer_list>
#include <string>

#include "protocol/ProtocolTree.h"

namespace irt::test {

// Up to five strings; only the first two have to be given, and the last three default to empty.
struct Sym {
    const char* s0;
    const char* s1;
    const char* s2 = "";
    const char* s3 = "";
    const char* s4 = "";
};

// The symbols go into r.Symbols from index 0 in the order given. The name becomes both the
// record's Name and the root node's caption.
inline void setRoot(TMyTeeView& v, const char* pid, const char* name, int32_t carrier, uint16_t unit,
                    std::initializer_list<const char*> symbols, int32_t lsbFirst) {
    TProtocolRootRec r;
    r.PID = pid;
    r.Name = name;
    r.Carrier = carrier;
    r.TimeUnit = unit;
    size_t i = 0;
    for (const char* s : symbols) r.Symbols[i++] = s;
    r.DigitOrder = lsbFirst;
    v.Root->Caption = name;
    v.Root->SetData(r);
}

// Every frame built here gets NoLastDigitAlt set to 1; repeat is stored as 0 or 1.
inline TMyTeeMode* addFrame(TMyTeeView& v, int32_t id, const char* name, int32_t period, bool repeat) {
    TProtocolFrameRec f;
    f.Id = id;
    f.Name = name;
    f.Period = period;
    f.IsRepeat = repeat ? 1 : 0;
    f.NoLastDigitAlt = 1;
    return v.AddFrame(f);
}

inline TProtocolElementRec element(int32_t id, const char* name) {
    TProtocolElementRec e;
    e.Id = id;
    e.Name = name;
    return e;
}

inline TMyTeeMode* lit(TMyTeeView& v, TMyTeeMode* f, int32_t id, const char* durations) {
    auto e = element(id, "Lit");
    e.Durations = durations;
    return v.AddElement(f, e);
}

// The digit count is stored as text in Durations, so 8 digits gives "8".
inline TProtocolElementRec data(int32_t id, const char* name, int digits) {
    auto e = element(id, name);
    e.IsData = 1;
    e.Durations = std::to_string(digits);
    return e;
}

inline TMyTeeMode* par(TMyTeeView& v, TMyTeeMode* f, int32_t id, const char* name, int digits, uint8_t kind = 0) {
    auto e = data(id, name, digits);
    e.Settable = 1;
    e.Kind = kind;
    return v.AddElement(f, e);
}

inline TMyTeeMode* fix(TMyTeeView& v, TMyTeeMode* f, int32_t id, int digits, int64_t value) {
    auto e = data(id, "Fix", digits);
    e.Value = value;
    return v.AddElement(f, e);
}

// The Kind value KindNeverParam is set so this element is never a parameter.
inline TMyTeeMode* chk(TMyTeeView& v, TMyTeeMode* f, int32_t id, int digits, const char* expr) {
    auto e = data(id, "Chk", digits);
    e.Kind = TProtocolElementRec::KindNeverParam;
    e.Expression = expr;
    return v.AddElement(f, e);
}

// source is the id of another element in the tree, stored in InverseOfElement; cpy stores it in
// SameAsElement instead.
inline TMyTeeMode* inv(TMyTeeView& v, TMyTeeMode* f, int32_t id, int digits, int32_t source) {
    auto e = data(id, "Inv", digits);
    e.InverseOfElement = source;
    return v.AddElement(f, e);
}

inline TMyTeeMode* cpy(TMyTeeView& v, TMyTeeMode* f, int32_t id, int digits, int32_t source) {
    auto e = data(id, "Cpy", digits);
    e.SameAsElement = source;
    return v.AddElement(f, e);
}

// Pulses in microseconds, "+mark -space", one blank between values.
inline std::string pulseText(const UserStrArray& pulses, int32_t count) {
    std::string s;
    for (int32_t i = 0; i < count; ++i) {
        if (!s.empty()) s += ' ';
        // Durations come in tenths of a microsecond and are divided by 10, truncating toward zero:
        // 5640 gives "+564", -5645 gives "-564", and 0 gives "0" with no plus sign.
        int32_t us = pulses[size_t(i)] / 10;
        s += (us > 0 ? "+" : "") + std::to_string(us);
    }
    return s;
}

// The same expected text from a shorthand: marks and spaces in units, e.g. bits "1010".
inline std::string repeatText(const std::string& unit, int n) {
    std::string s;
    // This makes n copies of unit separated by single blanks, so ("+564 -564", 2) gives "+564 -564
    // +564 -564". An n of zero or less gives an empty string.
    for (int i = 0; i < n; ++i) s += (s.empty() ? "" : " ") + unit;
    return s;
}

} // namespace irt::test
