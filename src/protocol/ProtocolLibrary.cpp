/*
 * Keeps the global protocol library and moves it to and from library files. A file is compressed;
 * inside are a header, one index record per protocol, then for each protocol a 32-bit number and a
 * blob. The blob holds the tree text with a 16-bit length, then the root record, and each frame
 * record followed by its element records. Loading parses everything into a temporary vector first
 * and only then derives each entry's facts and appends it. A failed load therefore leaves the
 * library empty for Load and Read, and unchanged for Append. GlobalDecoder is the decoder that
 * DeriveEntryFacts shares.
 */
#include "protocol/ProtocolLibrary.h"

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/ZStream.h"
#include "protocol/CryptLib.h"
#include "protocol/DurationText.h"
#include "protocol/RadixDigits.h"

namespace irt {

TMyClientGsList ProtocolLibrary;

TIRDecoding& GlobalDecoder() {
    static TIRDecoding decoder;
    // The static initialiser runs once, so MaxRepeat is set to 2 only on the first call; later
    // changes by callers stay.
    static const bool configured = (decoder.MaxRepeat = 2, true);
    (void)configured;
    return decoder;
}

// The returned index is the list size before the push, which is the new entry's position.
int32_t TMyClientGsList::Append(TProtocolEntry entry) {
    items_.push_back(std::move(entry));
    return int32_t(items_.size() - 1);
}

void TMyClientGsList::Clear() { items_.clear(); }

// A scan of a few hundred short PIDs costs less than keeping an index in step
// with every copy and edit.
int32_t TMyClientGsList::IndexOf(std::string_view Pid) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const TProtocolRootRec* root = items_[i].View ? items_[i].View->RootRec() : nullptr;
        // Entries without a view or root record are skipped. The PID compares ASCII
        // case-insensitively, the first match wins, and -1 means none matched.
        if (root && EqualsNoCaseAscii(root->PID.view(), Pid)) return int32_t(i);
    }
    return -1;
}

// The 16 and 4 zero bytes are reserved; read skips exactly the same spans, so write and read must
// change together.
void TLibraryHeader::write(ByteWriter& w) const {
    w.i32(Magic);
    w.i32(Count);
    Name.write(w);
    w.i64(TotalSize);
    w.zeros(16);
    w.i32(Check);
    w.zeros(4);
}

bool TLibraryHeader::read(ByteReader& r) {
    r.i32(Magic);
    r.i32(Count);
    Name.read(r);
    r.i64(TotalSize);
    r.skip(16);
    r.i32(Check);
    r.skip(4);
    return !r.failed();
}

// The field order and the 4 and 7 padding bytes must match read, and parseLibrary sizes the index
// by TProtocolIndexRec::Size.
void TProtocolIndexRec::write(ByteWriter& w) const {
    w.u16(BlobLength);
    Name.write(w);
    Description.write(w);
    Selectable.write(w);
    w.zeros(4);
    w.i64(IndexValue);
    w.u8(Kind);
    w.zeros(7);
}

bool TProtocolIndexRec::read(ByteReader& r) {
    r.u16(BlobLength);
    Name.read(r);
    Description.read(r);
    Selectable.read(r);
    r.skip(4);
    r.i64(IndexValue);
    r.u8(Kind);
    r.skip(7);
    return !r.failed();
}

bool ReadProtocolBlob(const uint8_t* Data, size_t Size, TMyTeeView& View) {
    ByteReader r(Data, Size);
    uint16_t len;
    std::string text;
    // The text starts at Data + 2 because the length prefix is two bytes. A blob shorter than its
    // stated text is rejected.
    if (!r.u16(len) || r.remaining() < len) return false;
    text.assign(reinterpret_cast<const char*>(Data + 2), len);
    r.skip(len);
    // The loaded tree fixes the frame and element counts, and those counts decide how many records
    // are read next, in tree order.
    View.LoadFromText(text);
    TProtocolRootRec root;
    if (!root.read(r)) return false;
    View.Root->SetData(root);
    for (size_t f = 0; f < View.FrameCount(); ++f) {
        TMyTeeMode* frame = View.Frame(f);
        TProtocolFrameRec fr;
        if (!fr.read(r)) return false;
        frame->SetData(fr);
        for (size_t e = 0; e < frame->Count(); ++e) {
            TProtocolElementRec er;
            if (!er.read(r)) return false;
            frame->GetChild(e)->SetData(er);
        }
    }
    return true;
}

Bytes WriteProtocolBlob(const TMyTeeView& View) {
    ByteWriter w;
    std::string text = View.SaveToText();
    // Text over 65535 bytes is cut to 65535 in both the prefix and the bytes, so the prefix always
    // matches what follows.
    w.u16(uint16_t(std::min<size_t>(text.size(), 65535)));
    w.bytes(text.data(), std::min<size_t>(text.size(), 65535));
    const TProtocolRootRec* root = View.RootRec();
    (root ? *root : TProtocolRootRec{}).write(w);
    for (size_t f = 0; f < View.FrameCount(); ++f) {
        TMyTeeMode* frame = View.Frame(f);
        const auto* fr = frame->FrameRec();
        (fr ? *fr : TProtocolFrameRec{}).write(w);
        for (size_t e = 0; e < frame->Count(); ++e) {
            const auto* er = frame->GetChild(e)->ElementRec();
            (er ? *er : TProtocolElementRec{}).write(w);
        }
    }
    return w.take();
}

void CloneProtocol(const TMyTeeView& Source, TMyTeeView& Dest) {
    if (&Source != &Dest) Dest = Source;
}

void CopyProtocolEntry(const TProtocolEntry& Source, TProtocolEntry& Dest) {
    if (&Source == &Dest) return;
    // Source.View is dereferenced, so Source must have a view; Dest gets a fresh view when it has
    // none.
    if (!Dest.View) Dest.View = std::make_unique<TMyTeeView>();
    CloneProtocol(*Source.View, *Dest.View);
    Dest.Kind = Source.Kind;
    Dest.SpaceFirst = Source.SpaceFirst;
    Dest.SingleValueSymbol = Source.SingleValueSymbol;
    Dest.LeadGap = Source.LeadGap;
    Dest.IndexValue = Source.IndexValue;
    Dest.Number = Source.Number;
    Dest.Name = Source.Name;
    Dest.Description = Source.Description;
    Dest.Selectable = Source.Selectable;
    Dest.MarkFirst = Source.MarkFirst;
    Dest.PulseCount = Source.PulseCount;
    Dest.ReservedFlag = Source.ReservedFlag;
    Dest.ReservedText = Source.ReservedText;
    Dest.Usable = Source.Usable;
}

int32_t AppendProtocolEntry(const TProtocolEntry& Entry, TMyClientGsList& List) {
    // The list gets its own copy of the tree rather than sharing Entry's view.
    TProtocolEntry copy;
    CopyProtocolEntry(Entry, copy);
    return List.Append(std::move(copy));
}

int32_t FindProtocolIndexIn(const TMyClientGsList& List, std::string_view Pid) { return List.IndexOf(Pid); }
int32_t FindProtocolIndex(std::string_view Pid) { return ProtocolLibrary.IndexOf(Pid); }

void FreeProtocolList(TMyClientGsList& List) { List.Clear(); }

// Count, magic, name and size are joined as text, with the numbers written in hex, and hashed
// twice through CryptTextToHex. The first four hex pairs become the result's bytes, lowest first:
// a hash starting "0A1B2C3D" gives 0x3D2C1B0A. A pair that does not parse adds 0.
int32_t CalcLibraryCheck(int32_t Count, int32_t Magic, std::string_view Name, int64_t Size) {
    std::string text = IntToRadixStr(16, 8, int64_t(uint32_t(Count))) + IntToRadixStr(16, 8, int64_t(uint32_t(Magic))) +
                       std::string(Name) + IntToRadixStr(16, 16, Size);
    std::string h2 = CryptTextToHex(CryptTextToHex(text));
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && 2 * i + 1 < h2.size(); ++i) {
        bool ok;
        int64_t b = RadixStrToInt(std::string_view(h2).substr(2 * i, 2), 16, &ok);
        v |= uint32_t(ok ? b : 0) << (8 * i);
    }
    return int32_t(v);
}

namespace {

// The check fails as soon as one data element's Durations text does not parse as a digit count.
bool digitCountsAreIntegers(const TMyTeeView& v) {
    for (size_t f = 0; f < v.FrameCount(); ++f) {
        for (size_t e = 0; e < v.Frame(f)->Count(); ++e) {
            const auto* er = v.Frame(f)->GetChild(e)->ElementRec();
            int32_t count;
            if (er && er->IsData && !ParseDigitCount(er->Durations.view(), count)) return false;
        }
    }
    return true;
}

} // namespace

void DeriveEntryFacts(TProtocolEntry& e) {
    TMyTeeView& v = *e.View;
    // LeadGap is kept only when the protocol starts with a space, and is zeroed otherwise.
    e.SpaceFirst = GetLeadGap(v, e.LeadGap);
    if (!e.SpaceFirst) e.LeadGap = 0;
    e.SingleValueSymbol = HasSingleValueSymbol(v);
    e.MarkFirst = SymbolsStartWithMark(v);
    e.Usable = digitCountsAreIntegers(v);
    // PulseCount stays -1 unless the tree is usable, simple, and encodes successfully.
    e.PulseCount = -1;
    if (e.Usable && IsSimpleProtocol(v)) {
        // Encoding stores computed values (check elements) into the tree: it runs
        // on a copy, so that what was loaded is what a save writes back.
        TMyTeeView copy;
        CloneProtocol(v, copy);
        TIRDecoding& d = GlobalDecoder();
        d.SetProtocol(&copy);
        d.RepeatCount = 1;
        if (d.Encode() == TIRDecoding::EncodeResult::Ok) e.PulseCount = d.FramePulseCount();
        // The decoder is detached because copy is local and is destroyed when this returns.
        d.SetProtocol(nullptr);
    }
}

namespace {

// Reads the decompressed content into new entries; LibOk or the failure code.
int16_t parseLibrary(const Bytes& content, bool checkKeyed, std::vector<TProtocolEntry>& out) {
    ByteReader r(content);
    TLibraryHeader h;
    if (!h.read(r)) return LibDamaged;
    if (h.Magic != TLibraryHeader::MagicValue) return LibBadMagic;
    // The stored size must equal the decompressed length exactly.
    if (h.TotalSize != int64_t(content.size())) return LibDamaged;
    if (checkKeyed && CalcLibraryCheck(h.Count, h.Magic, TrimBlanks(h.Name.view()), h.TotalSize) != h.Check)
        return LibDamaged;
    // A negative count, or one larger than the remaining bytes could hold, is rejected before the
    // index vector is allocated.
    if (h.Count < 0 || size_t(h.Count) > r.remaining() / TProtocolIndexRec::Size) return LibDamaged;
    std::vector<TProtocolIndexRec> index(size_t(h.Count));
    for (auto& rec : index)
        if (!rec.read(r)) return LibDamaged;
    for (const auto& rec : index) {
        int32_t number;
        // Each blob is preceded by its 32-bit number, and its length comes from the matching index
        // record.
        if (!r.i32(number) || r.remaining() < rec.BlobLength) return LibDamaged;
        TProtocolEntry e;
        // The blob parser sees exactly BlobLength bytes, and the reader skips all of them however
        // many the parser used.
        if (!ReadProtocolBlob(content.data() + r.pos(), rec.BlobLength, *e.View)) return LibDamaged;
        r.skip(rec.BlobLength);
        e.Number = number;
        e.IndexValue = rec.IndexValue;
        e.Selectable = rec.Selectable;
        e.Description = rec.Description;
        e.Name = rec.Name;
        e.Kind = rec.Kind;
        out.push_back(std::move(e));
    }
    return LibOk;
}

int16_t readLibraryFile(const std::string& path, bool checkKeyed, std::vector<TProtocolEntry>& out) {
    if (!IsRegularFile(path)) return LibMissing;
    Bytes raw, content;
    // A file that does not decompress is a damaged file, not an empty library.
    if (!ReadWholeFile(path, raw, DefaultInflateCap) || !InflateBytes(raw, content)) return LibDamaged;
    return parseLibrary(content, checkKeyed, out);
}

} // namespace

namespace {

void appendLoaded(std::vector<TProtocolEntry>& entries, TMyClientGsList& Library) {
    for (auto& e : entries) {
        DeriveEntryFacts(e);
        Library.Append(std::move(e));
    }
}

} // namespace

int16_t LoadProtocolLibrary(const std::string& FileName, TMyClientGsList& Library) {
    Library.Clear();
    std::vector<TProtocolEntry> entries;
    // Only Load verifies the keyed check; Append reads without it.
    int16_t rc = readLibraryFile(FileName, true, entries);
    if (rc != LibOk) return rc;
    appendLoaded(entries, Library);
    return LibOk;
}

int16_t ReadProtocolLibraryContent(const Bytes& Content, bool Keyed, TMyClientGsList& Library) {
    Library.Clear();
    std::vector<TProtocolEntry> entries;
    int16_t rc = parseLibrary(Content, Keyed, entries);
    if (rc != LibOk) return rc;
    appendLoaded(entries, Library);
    return LibOk;
}

int16_t AppendProtocolLibrary(const std::string& FileName, TMyClientGsList& Library) {
    std::vector<TProtocolEntry> entries;
    int16_t rc = readLibraryFile(FileName, false, entries);
    if (rc != LibOk) return rc;
    for (auto& e : entries) {
        // Appended entries lose their kind and are numbered on from the current size, so a library
        // of 10 numbers them 10, 11 and so on.
        e.Kind = 0;
        e.Number = int32_t(Library.size());
        DeriveEntryFacts(e);
        Library.Append(std::move(e));
    }
    return LibOk;
}

} // namespace irt
