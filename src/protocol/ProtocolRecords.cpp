/*
 * Serializes the three protocol tree records field by field through ByteWriter and reads them back
 * through ByteReader. The byte layout is fixed by the order of the calls alone, so each read must
 * list exactly the fields of its write, in the same order and with the same widths. Reordering,
 * adding or dropping a field in one method and not its partner shifts every later field of the
 * file.
 */
#include "protocol/ProtocolRecords.h"

namespace irt {

void TProtocolRootRec::write(ByteWriter& w) const {
    w.u8(Reserved0);
    PID.write(w);
    Name.write(w);
    w.i32(Carrier);
    w.u16(TimeUnit);
    for (const auto& s : Symbols) s.write(w);
    w.i32(DigitOrder);
    w.u8(Reserved386);
    ChipName.write(w);
}

// The reader is not checked after each field: a short input lets the remaining fields run, and the
// single failed() test at the end reports whether any of them went past the data.
bool TProtocolRootRec::read(ByteReader& r) {
    r.u8(Reserved0);
    PID.read(r);
    Name.read(r);
    r.i32(Carrier);
    r.u16(TimeUnit);
    // All 16 symbol strings are read in index order, including blank ones, so the record keeps the
    // same size whether or not symbols are set.
    for (auto& s : Symbols) s.read(r);
    r.i32(DigitOrder);
    r.u8(Reserved386);
    ChipName.read(r);
    return !r.failed();
}

void TProtocolFrameRec::write(ByteWriter& w) const {
    w.i32(Id);
    Name.write(w);
    w.i32(SameAsFrame);
    w.i32(InverseOfFrame);
    LastDigit0.write(w);
    LastDigit1.write(w);
    w.i32(Duration);
    w.u8(NoLastDigitAlt);
    w.i32(Period);
    w.u8(Reserved96);
    w.u8(IsRepeat);
}

// Returns false when the input ran out at any field, and the fields read before that point are
// left in place.
bool TProtocolFrameRec::read(ByteReader& r) {
    r.i32(Id);
    Name.read(r);
    r.i32(SameAsFrame);
    r.i32(InverseOfFrame);
    LastDigit0.read(r);
    LastDigit1.read(r);
    r.i32(Duration);
    r.u8(NoLastDigitAlt);
    r.i32(Period);
    r.u8(Reserved96);
    r.u8(IsRepeat);
    return !r.failed();
}

void TProtocolElementRec::write(ByteWriter& w) const {
    w.i32(Id);
    Name.write(w);
    Durations.write(w);
    w.u8(IsData);
    w.i32(SameAsElement);
    w.i32(InverseOfElement);
    DigitRange.write(w);
    w.u8(Kind);
    w.i64(Value);
    w.u8(Settable);
    Expression.write(w);
    w.i32(Generated);
}

// Value is read as 64 bits and Generated as 32, mirroring write; the two must change together.
bool TProtocolElementRec::read(ByteReader& r) {
    r.i32(Id);
    Name.read(r);
    Durations.read(r);
    r.u8(IsData);
    r.i32(SameAsElement);
    r.i32(InverseOfElement);
    DigitRange.read(r);
    r.u8(Kind);
    r.i64(Value);
    r.u8(Settable);
    Expression.read(r);
    r.i32(Generated);
    return !r.failed();
}

} // namespace irt
