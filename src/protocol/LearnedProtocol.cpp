/*
 * Turns a learned pulse list into a protocol entry when no learned protocol in the library decodes
 * it. LearnProtocol first tries the kind-3 entries whose carrier lies within 30 %. Failing that,
 * it rounds the wave to whole-microsecond pairs and packs them into a table of distinct pairs plus
 * one index per pair. It then unpacks that to find the two most used pairs, and BuildLearnedTree
 * writes a root, one frame and elements from the index sequence. The new entry gets the next free
 * PID, is appended and is decoded once to fill Values, always through the shared GlobalDecoder.
 */
#include "protocol/LearnedProtocol.h"

#include <cstdlib>
#include <string>

#include "protocol/IrPub.h"
#include "protocol/PartNames.h"
#include "protocol/PulseCompare.h"
#include "protocol/PulseShape.h"
#include "protocol/SignalSearch.h"

namespace irt {

namespace {

// These limits are the widths of the packed fields written by PackPulsePairs.
constexpr int64_t MaxPackedMark = 0xFFFF;     // 16 bits in the packed table
constexpr int64_t MaxPackedSpace = 0xFFFFFF;  // 24 bits
constexpr size_t MaxPackedPairs = 255;        // one count byte
constexpr size_t PackedEntrySize = 5;
constexpr float PairTolerance = 0.15f;
constexpr float LearnedCarrierTolerance = 0.3f;
constexpr uint8_t LearnedKind = 3;

const char* const LeaderName = PartNamesChinese[0]; // leader code
const char* const DataName = PartNamesChinese[2];   // data code

struct PackedEntry {
    int64_t Mark = 0;  // microseconds
    int64_t Space = 0; // microseconds, magnitude
};

// Returns the first table entry whose mark and space both lie within tolerance, so an earlier
// entry wins over a later one that also fits.
int32_t findEntry(const std::vector<PackedEntry>& table, int64_t mark, int64_t space) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (WithinTolerance(int32_t(mark), int32_t(table[i].Mark), PairTolerance, PairTolerance) &&
            WithinTolerance(int32_t(space), int32_t(table[i].Space), PairTolerance, PairTolerance))
            return int32_t(i);
    }
    return -1;
}

// The learned number after those of Library's first Count entries.
int32_t nextLearnedNumber(const TMyClientGsList& library, size_t count) {
    // Starting at 5000 means lower learned numbers never raise the result. For example, entries
    // PID5003 and PID5001 give 5004.
    int32_t next = FirstLearnedPid;
    for (size_t i = 0; i < count && i < library.size(); ++i) {
        const TProtocolEntry& e = library[i];
        const TProtocolRootRec* root = e.View ? e.View->RootRec() : nullptr;
        if (e.Kind != LearnedKind || !root) continue;
        // A malformed PID yields -1, which is below next and so ignored.
        const int32_t n = PidToNumber(root->PID.view());
        if (n >= next) next = n + 1;
    }
    return next;
}

std::string pidText(int32_t number) {
    std::string digits = std::to_string(number);
    // Pads to four digits, so 42 becomes "PID0042". LearnProtocol never passes a number above
    // 9999.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return "PID" + digits;
}

// "mark,-space" in whole microseconds, from a pair in tenths.
std::string pairText(const TIRWaveStru& pair) {
    // Division truncates toward zero and the space keeps its sign, so (5600, -16900) becomes
    // "560,-1690".
    return std::to_string(pair.Mark / 10) + "," + std::to_string(pair.Space / 10);
}

TProtocolElementRec newElement(int32_t id) {
    TProtocolElementRec e;
    e.Id = id;
    // -1 leaves the element unlinked from any other element.
    e.SameAsElement = -1;
    e.InverseOfElement = -1;
    return e;
}

// Appends elements to one frame, numbering them 0, 1, 2... in call order and captioning them
// Wave0, Wave1...
class LearnedTreeWriter {
public:
    LearnedTreeWriter(TMyTeeView& view, TMyTeeMode* frame) : view_(view), frame_(frame) {}

    void dataRun(int32_t pairs) {
        while (pairs > 0) {
            // Splits a run into elements of at most 16 digits each: a run of 40 gives 16, 16 and
            // 8, and a run of 0 adds nothing.
            const int32_t digits = pairs > MaxLearnedDigits ? MaxLearnedDigits : pairs;
            TProtocolElementRec e = newElement(next_);
            e.Name = DataName;
            e.IsData = 1;
            e.Durations = std::to_string(digits);
            e.Kind = TProtocolElementRec::KindAutoData;
            e.Settable = 1;
            add(e);
            pairs -= digits;
        }
    }
    void literal(const TIRWaveStru& pair) {
        TProtocolElementRec e = newElement(next_);
        e.Name = LeaderName;
        e.Durations = pairText(pair);
        add(e);
    }

private:
    void add(const TProtocolElementRec& e) {
        view_.AddElement(frame_, e, "Wave" + std::to_string(next_));
        ++next_;
    }
    TMyTeeView& view_;
    TMyTeeMode* frame_;
    int32_t next_ = 0;
};

// Values of parameters not on request come first, in params order, followed by one 0 per
// on-request parameter.
void signalValues(const TTrueParaArray& params, TInt64Arr& values) {
    values.clear();
    values.reserve(params.size());
    for (const auto& p : params)
        if (!p.OnRequest) values.push_back(p.Value);
    for (const auto& p : params)
        if (p.OnRequest) values.push_back(0);
}

// The learned protocols already in Library that decode the wave.
int32_t decodeWithLearned(const UserStrArray& wave, int32_t carrier, const TMyClientGsList& library,
                          TInt64Arr& values) {
    for (size_t i = 0; i < library.size(); ++i) {
        const TProtocolEntry& e = library[i];
        const TProtocolRootRec* root = e.View ? e.View->RootRec() : nullptr;
        if (e.Kind != LearnedKind || !root) continue;
        if (!WithinTolerance(carrier, root->Carrier, LearnedCarrierTolerance, LearnedCarrierTolerance)) continue;
        // Returns the first matching index. DecodeWithEntry clears Values on each try, so Values
        // holds only the winner's values.
        if (DecodeWithEntry(wave, e, values, carrier)) return int32_t(i);
    }
    return -1;
}

// The wave in whole microseconds, ending with a space.
UserStrArray microsecondPairs(const UserStrArray& wave) {
    UserStrArray us(wave);
    // When the wave ends on a mark, the first space is appended so the last pair is complete:
    // [9000,-4500,5600] gains -4500. The division then truncates each value to whole microseconds.
    if (us.size() >= 2 && us.back() > 0) us.push_back(us[1]);
    for (int32_t& v : us) v /= 10;
    return us;
}

} // namespace

bool PackPulsePairs(const UserStrArray& Pulses, TSSByteArray& Packed) {
    Packed.clear();
    // An odd trailing pulse forms no pair and is ignored.
    const size_t pairs = Pulses.size() / 2;
    std::vector<PackedEntry> table;
    TSSByteArray indexes;
    indexes.reserve(pairs);
    for (size_t k = 0; k < pairs; ++k) {
        const int64_t mark = std::llabs(int64_t(Pulses[2 * k]));
        const int64_t space = std::llabs(int64_t(Pulses[2 * k + 1]));
        // Packed was cleared above, so it stays empty on this and every other failure.
        if (mark > MaxPackedMark || space > MaxPackedSpace) return false;
        int32_t index = findEntry(table, mark, space);
        if (index < 0) {
            // The count is a single byte, so a 256th distinct pair fails.
            if (table.size() == MaxPackedPairs) return false;
            table.push_back({mark, space});
            index = int32_t(table.size() - 1);
        }
        // The table holds at most 255 entries, so every index fits in one byte.
        indexes.push_back(uint8_t(index));
    }
    Packed.reserve(1 + PackedEntrySize * table.size() + indexes.size());
    Packed.push_back(uint8_t(table.size()));
    for (const auto& e : table) {
        // Fields are little-endian: two bytes of mark, then three bytes of space.
        Packed.push_back(uint8_t(e.Mark));
        Packed.push_back(uint8_t(e.Mark >> 8));
        Packed.push_back(uint8_t(e.Space));
        Packed.push_back(uint8_t(e.Space >> 8));
        Packed.push_back(uint8_t(e.Space >> 16));
    }
    Packed.insert(Packed.end(), indexes.begin(), indexes.end());
    return true;
}

bool UnpackPulsePairs(const TSSByteArray& Packed, TUnpackedPairs& Out) {
    Out = TUnpackedPairs{};
    if (Packed.empty()) return false;
    const size_t count = Packed[0];
    // Each table entry is five bytes after the count byte, so a count of 2 ends the table at byte
    // 11.
    const size_t tableEnd = 1 + PackedEntrySize * count;
    if (Packed.size() < tableEnd) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = Packed.data() + 1 + PackedEntrySize * i;
        const int64_t mark = p[0] | (p[1] << 8);
        const int64_t space = p[2] | (p[3] << 8) | (int64_t(p[4]) << 16);
        // Converts back to tenths of a microsecond and makes the space negative again.
        Out.Pairs.push_back({mark * 10, -space * 10});
    }
    // Every byte after the table is an index; having none is allowed and gives an empty Wave.
    Out.Indexes.assign(Packed.begin() + std::ptrdiff_t(tableEnd), Packed.end());
    std::vector<int64_t> uses(count, 0);
    for (uint8_t index : Out.Indexes) {
        // An index past the table voids the whole result.
        if (index >= count) {
            Out = TUnpackedPairs{};
            return false;
        }
        ++uses[index];
        Out.Wave.push_back(int32_t(Out.Pairs[index].Mark));
        Out.Wave.push_back(int32_t(Out.Pairs[index].Space));
    }
    // Drops the final space, so Wave ends on a mark.
    if (!Out.Wave.empty()) Out.Wave.pop_back();

    // Exchange sort by use count: a later entry used more often moves up; ties keep table order.
    std::vector<int32_t> order(count);
    for (size_t i = 0; i < count; ++i) order[i] = int32_t(i);
    // Example: uses {3,7,7}. At i=0, entry 1 swaps in (7>3) but entry 2 does not (7 is not >7). At
    // i=1, entry 2 beats entry 0, giving Most 1 and Second 2.
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j)
            if (uses[size_t(order[j])] > uses[size_t(order[i])]) std::swap(order[i], order[j]);
    // With one entry, Most and Second stay -1, which BuildLearnedTree rejects.
    if (count >= 2) {
        Out.Most = order[0];
        Out.Second = order[1];
    }
    return true;
}

int32_t NextLearnedPid(const TMyClientGsList& Library) {
    // Leaves out the last entry, which is the one being numbered.
    return nextLearnedNumber(Library, Library.empty() ? 0 : Library.size() - 1);
}

bool BuildLearnedTree(const TUnpackedPairs& Signal, int32_t Carrier, TMyTeeView& View) {
    if (Signal.Pairs.size() < 2 || Signal.Most < 0 || Signal.Second < 0) return false;
    View.Clear();
    TProtocolRootRec root;
    root.Name = AutoProtocolName;
    root.Carrier = Carrier;
    root.TimeUnit = 1;
    // The most used pair becomes symbol 0 and the second most used becomes symbol 1.
    root.Symbols[0] = pairText(Signal.Pairs[size_t(Signal.Most)]);
    root.Symbols[1] = pairText(Signal.Pairs[size_t(Signal.Second)]);
    root.DigitOrder = -1; // least significant digit first
    View.Root->Caption = AutoProtocolName;
    View.Root->SetData(root);

    TProtocolFrameRec frame;
    frame.Id = 0;
    frame.Name = "frame0";
    frame.SameAsFrame = -1;
    frame.InverseOfFrame = -1;
    frame.NoLastDigitAlt = 1;
    LearnedTreeWriter writer(View, View.AddFrame(frame, "Frame0"));

    int32_t run = 0;
    for (uint8_t index : Signal.Indexes) {
        // Either symbol pair extends the current data run. Any other pair closes the run and
        // becomes a literal.
        if (index == Signal.Most || index == Signal.Second) {
            ++run;
            continue;
        }
        writer.dataRun(run);
        run = 0;
        writer.literal(Signal.Pairs[index]);
    }
    // Flushes the run left after the last literal.
    writer.dataRun(run);
    return true;
}

bool DecodeWithEntry(const UserStrArray& Wave, const TProtocolEntry& Entry, TInt64Arr& Values, int32_t Carrier) {
    Values.clear();
    TIRDecoding& d = GlobalDecoder();
    // Set before the checks below, so GlobalDecoder keeps MaxRepeat 1 even when this returns
    // false.
    d.MaxRepeat = 1;
    const TProtocolRootRec* root = Entry.View ? Entry.View->RootRec() : nullptr;
    if (!root || !Entry.Usable) return false;
    const UserStrArray periods = CapturePeriods(Wave, Carrier);
    d.SetProtocol(Entry.View.get());
    TTrueParaArray params;
    // The carrier flag comes from the entry's root, not from the Carrier passed in.
    if (!d.Decode(Wave, periods, 0.1f, 0.1f, 0.8f, params, root->Carrier > 1000, Entry.SpaceFirst, Entry.LeadGap,
                  Entry.MarkFirst))
        return false;
    signalValues(params, Values);
    return true;
}

int32_t LearnProtocol(const UserStrArray& Wave, int32_t Carrier, TMyClientGsList& Library, TInt64Arr& Values) {
    Values.clear();
    GlobalDecoder().MaxRepeat = 1;
    if (int32_t found = decodeWithLearned(Wave, Carrier, Library, Values); found >= 0) return found;

    TSSByteArray packed;
    TUnpackedPairs signal;
    // The pack and unpack round trip yields the table, the indexes, the rebuilt wave and the two
    // symbol pairs.
    if (!PackPulsePairs(microsecondPairs(Wave), packed) || !UnpackPulsePairs(packed, signal)) return -1;
    // Counts every entry, unlike NextLearnedPid, because the new entry is not yet in Library.
    const int32_t number = nextLearnedNumber(Library, Library.size());
    // Beyond 9999 no four-digit PID is left; Library is unchanged.
    if (number > LastLearnedPid) return -1;

    TProtocolEntry entry;
    // When building fails (fewer than two distinct pairs), the entry is dropped before Library is
    // touched.
    if (!BuildLearnedTree(signal, Carrier, *entry.View)) return -1;
    entry.View->RootRec()->PID = pidText(number);
    entry.Kind = LearnedKind;
    DeriveEntryFacts(entry);
    const int32_t index = Library.Append(std::move(entry));
    // Decodes the rebuilt wave, whose pairs are the table's values rather than the captured ones.
    // On failure the appended entry stays and -1 is returned.
    return DecodeWithEntry(signal.Wave, Library[size_t(index)], Values, Carrier) ? index : -1;
}

} // namespace irt
