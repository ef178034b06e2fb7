// Whose a key is, as a property over generated code sets: pages of one and two
// key sets, key-id maps with several slots of one id, macro keys, the owner's
// keys, the user's steps and typed codes, learned raw keys with names. Every
// road that writes a page's slots runs on them (refill, sorting by name, a
// device file opened onto the page, project and history texts loaded on the
// same and on another map of the family), and after each: no owner value in a
// written text, no slot showing an owner's key unmasked, no user key changed or
// dropped unless the road names it, no key in a slot of another id.
//
// IRT_KEY_ORIGIN_SEEDS sets how many seeds run (the short run otherwise),
// IRT_KEY_ORIGIN_FIRST_SEED the first of them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "CodedataFixtures.h"
#include "codedata/DeviceText.h"
#include "codedata/HiddenCodes.h"
#include "codedata/KeyPlacement.h"
#include "support/SearchFixtures.h"
#include "support/TreeBuilder.h"

using namespace irt;
using namespace irt::test;

namespace {

using Whose = TKeyOrigin;

// What a generated key is: told apart by its tag (a protocol key's first value,
// a raw key's first duration).
struct KeyFacts {
    Whose Origin = Whose::Fill;
    std::string Name;
    bool Raw = false;
    int32_t KeyId = -1;
};

constexpr int64_t OwnerMark = 0xEE; // second value of every owner key, of no other
constexpr int32_t RawBase = 5000;

int32_t envInt(const char* Name, int32_t Default) {
    const char* v = std::getenv(Name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : Default;
}

class KeyOriginProperty : public ::testing::Test {
protected:
    void SetUp() override { ProtocolLibrary.Append(makeEntry([](TMyTeeView& v) { buildNec(v, "PID0001"); })); }

    // A model of the family: Keys a set, one or two sets, some macro keys.
    void makeModel() {
        const int16_t perSet = int16_t(4 + pick(7));
        const bool twoSets = pick(2) == 1;
        const bool sharedIds = twoSets && pick(3) > 0;
        std::vector<KeySpec> keys;
        for (int16_t set = 0; set < (twoSets ? 2 : 1); ++set)
            for (int16_t i = 0; i < perSet; ++i) {
                const int16_t id = int16_t(sharedIds ? i : set * perSet + i);
                keys.push_back({"K" + std::to_string(set * perSet + i), uint8_t(i + 1), id});
            }
        const int macros = int(pick(3));
        for (int m = 0; m < macros; ++m) keys[size_t(pick(uint32_t(perSet)))].KeyType = MacroKeyType;
        TMyModelRecord rec = MakeModel(9, "Family", 1, {"TV", "DVD", "SAT"}, keys);
        rec.DoublePages = twoSets;
        frame.ApplyModelFrame(rec);
    }

    // A key-id map on each page: a few slots share one id (40, then 41), others
    // take another slot's id.
    TCurrCodeInfo withMap(bool Map) {
        TCurrCodeInfo m = frame;
        if (!Map) return m;
        const int32_t n = int32_t(m.NetKeys.size());
        for (int32_t p = 0; p < m.PageCount; ++p) {
            m.PageKeyIdMap[size_t(p)] = 0;
            for (int32_t s = 0; s < n; ++s) {
                const uint32_t r = pick(6);
                if (r == 0) m.NetKeys[size_t(s)].KeyIdMaps[size_t(p)][0] = 40;
                if (r == 1) m.NetKeys[size_t(s)].KeyIdMaps[size_t(p)][0] = 41;
                if (r == 2) m.NetKeys[size_t(s)].KeyIdMaps[size_t(p)][0] = int16_t(m.NetKeys[size_t(pick(uint32_t(n)))].DefaultKeyId);
            }
        }
        return m;
    }

    _TPX_Key newKey(Whose Origin, int32_t KeyId, bool Raw, const std::string& Name) {
        const int32_t tag = ++lastTag;
        _TPX_Key k;
        k.KeyId = KeyId;
        k.KeyName = Name.empty() ? "N" + std::to_string(tag) : Name;
        k.Origin = Origin;
        if (Raw) {
            k.RawWave = {36000, {RawBase + 10 * tag, -5000, 1230, -40}};
        } else {
            k.ProtocolIndex = 0;
            k.Params[0] = tag;
            k.Params[1] = Origin == Whose::Owner ? OwnerMark : 1;
        }
        facts[tag] = {Origin, k.KeyName.str(), Raw, KeyId};
        return k;
    }

    // Page P of Info filled: fill keys, the user's macro steps and typed or
    // learned codes, and on one page the owner's keys.
    void fillPage(TCurrCodeInfo& Info, int32_t P, bool OwnerPage) {
        for (int32_t s = 0; s < int32_t(Info.KeySlots[size_t(P)].size()); ++s) {
            const uint32_t r = pick(10);
            if (r < 3) continue;
            Whose origin = Whose::Fill;
            if (OwnerPage && r < 6) origin = Whose::Owner;
            else if (Info.MacroSwitchOf(s) >= 0 ? r < 8 : r == 9) origin = Whose::User;
            const bool raw = origin == Whose::User && pick(3) == 0;
            const std::string name = pick(4) == 0 ? Info.NetKeys[size_t(pick(uint32_t(Info.NetKeys.size())))].KeyName.str() : "";
            Info.StoreKeyInSlot(P, s, newKey(origin, Info.GetPageKeyId(P, s), raw, raw ? "Learned" + std::to_string(lastTag + 1) : name));
        }
    }

    int32_t tagAt(const TCurrCodeInfo& Info, int32_t P, int32_t S) const {
        if (!Info.IsSlotAssigned(P, S)) return -1;
        const TSrcKeyInfo& slot = Info.KeySlots[size_t(P)][size_t(S)];
        if (slot.ProtocolIndex >= 0) return int32_t(slot.Params[0]);
        return (Info.RawWaves[size_t(P)][size_t(S)].Durations[0] - RawBase) / 10;
    }

    // Where each tag is on page P.
    std::map<int32_t, int32_t> placesOf(const TCurrCodeInfo& Info, int32_t P) const {
        std::map<int32_t, int32_t> at;
        for (int32_t s = 0; s < int32_t(Info.KeySlots[size_t(P)].size()); ++s)
            if (int32_t t = tagAt(Info, P, s); t >= 0) at[t] = s;
        return at;
    }

    // The sentence names the key: a slot of its key id, or the slot it came from.
    bool named(const TKeySlotRefs& LeftOut, int32_t P, const TCurrCodeInfo& Info, int32_t KeyId, int32_t Slot) const {
        for (const TKeySlotRef& r : LeftOut)
            if (r.Page == P && r.Slot >= 0 && (r.Slot == Slot || Info.GetPageKeyId(P, r.Slot) == KeyId)) return true;
        return false;
    }

    // After a road on page P (Before as it was): each user key that was there is
    // there, unchanged and still the user's, or its key id's slot is named; no
    // slot shows an owner's key unmasked; a key of an id this page has sits in
    // a slot of that id. SameSlots: the road keeps each user key in its slot.
    // StepsOnly: a refill, which replaces the page after the window asked about
    // its edits, keeps only the user's macro steps.
    void check(const char* Road, const TCurrCodeInfo& Before, const TCurrCodeInfo& After, int32_t P,
               const TKeySlotRefs& LeftOut, bool SameSlots, bool StepsOnly = false) {
        SCOPED_TRACE(testing::Message() << Road << ", page " << P);
        const auto before = placesOf(Before, P);
        const auto after = placesOf(After, P);
        for (const auto& [tag, slot] : before) {
            const KeyFacts& f = facts.at(tag);
            if (f.Origin != Whose::User || !Before.KeySlots[size_t(P)][size_t(slot)].IsUsers()) continue;
            if (StepsOnly && !Before.IsMacroDefinition(slot)) continue;
            auto it = after.find(tag);
            if (it == after.end()) {
                EXPECT_TRUE(named(LeftOut, P, After, Before.GetPageKeyId(P, slot), slot))
                    << "user key " << tag << " of slot " << slot << " dropped without a word";
                continue;
            }
            const TSrcKeyInfo& now = After.KeySlots[size_t(P)][size_t(it->second)];
            EXPECT_TRUE(now.IsUsers()) << "user key " << tag << " no longer the user's";
            EXPECT_EQ(now.KeyName.str(), Before.KeySlots[size_t(P)][size_t(slot)].KeyName.str()) << "user key " << tag;
            if (f.Raw) {
                EXPECT_EQ(After.RawWaves[size_t(P)][size_t(it->second)], Before.RawWaves[size_t(P)][size_t(slot)]);
            }
            if (SameSlots) {
                EXPECT_EQ(it->second, slot) << "user key " << tag;
            }
        }
        for (const auto& [tag, slot] : after) {
            const KeyFacts& f = facts.at(tag);
            const TSrcKeyInfo& now = After.KeySlots[size_t(P)][size_t(slot)];
            EXPECT_EQ(now.IsOwner(), f.Origin == Whose::Owner) << "key " << tag << " in slot " << slot << ": owner mark";
            if (f.Origin == Whose::Fill) {
                EXPECT_FALSE(now.IsUsers()) << "fill key " << tag << " taken for the user's";
            }
        }
    }

    // Keys placed by key id: none in a slot of another id while its own id has a slot.
    void checkIds(const TCurrCodeInfo& After, int32_t P, const _TPX_Keys& Keys) {
        for (const _TPX_Key& k : Keys) {
            if (FindSlotByKeyId(After, P, k.KeyId) < 0) continue;
            const int32_t tag = k.ProtocolIndex >= 0 ? int32_t(k.Params[0]) : (k.RawWave.Durations[0] - RawBase) / 10;
            for (const auto& [t, slot] : placesOf(After, P))
                if (t == tag) {
                    EXPECT_EQ(After.GetPageKeyId(P, slot), k.KeyId) << "key " << tag << " in slot " << slot;
                }
        }
    }

    void noOwnerValue(const std::string& Text, const char* What) {
        for (const std::string& line : SplitTextLines(Text))
            EXPECT_FALSE(line.size() > 3 && line.compare(line.size() - 3, 3, " EE") == 0) << What << ": " << line;
    }

    void runSeed(uint32_t Seed) {
        rng.seed(Seed);
        facts.clear();
        lastTag = 0;
        makeModel();
        const bool savedMap = pick(2) == 1;
        TCurrCodeInfo info = withMap(savedMap);
        TCurrCodeInfo other = withMap(!savedMap || pick(2) == 1);
        const int32_t ownerPage = int32_t(pick(3));
        for (int32_t p = 0; p < 2; ++p) fillPage(info, p, p == ownerPage);
        const int32_t p = int32_t(pick(2));

        { // refill from a record
            TCurrCodeInfo after = info;
            _TPX_Keys record;
            for (int32_t n = int32_t(pick(8)); n > 0; --n)
                record.push_back(newKey(Whose::Fill, after.GetPageKeyId(p, int32_t(pick(uint32_t(after.NetKeys.size())))), false, ""));
            AssignKeysToPage(after, record, p);
            check("refill", info, after, p, after.KeysLeftOut, true, true);
            checkIds(after, p, record);
        }
        if (!PageCodesHidden(info, p)) { // sorting by name, as the window sorts a page it shows
            TCurrCodeInfo after = info;
            _TPX_Keys keys;
            after.GetPageKeys(p, keys, true);
            AssignKeysByName(after, keys, p);
            check("sort by name", info, after, p, after.KeysLeftOut, false);
            EXPECT_EQ(placesOf(after, p).size(), placesOf(info, p).size()) << "sorting loses no key";
        }
        { // a device file of the page opened onto the other page
            const std::string text = WritePageDeviceText(info, p);
            noOwnerValue(text, "device text");
            TCurrCodeInfo after = info;
            const int32_t q = 1 - p;
            after.ClearPageKeys(q, false);
            const TCurrCodeInfo cleared = after;
            LoadDeviceText(after, SplitTextLines(text), q);
            check("device file", cleared, after, q, after.KeysLeftOut, true);
        }
        for (const TCurrCodeInfo* target : {&info, &other}) {
            const bool same = target == &info;
            const std::string project = WriteCodeSetText(info);
            noOwnerValue(project, "project");
            TCurrCodeInfo back = *target;
            std::vector<int32_t> notKept;
            LoadCodeSetText(back, project, &notKept, nullptr);
            for (int32_t q = 0; q < 2; ++q) {
                if (std::find(notKept.begin(), notKept.end(), q) != notKept.end()) continue; // said so
                check(same ? "project, same map" : "project, another map", info, back, q, back.KeysLeftOut, same);
            }
            const std::string history = WriteCodeSetText(info, nullptr, 6);
            TCurrCodeInfo entry = *target;
            std::vector<int32_t> marked;
            LoadCodeSetText(entry, history, nullptr, &marked);
            for (int32_t q = 0; q < 2; ++q) {
                // As the history's reader does with the page's flag.
                if (PageCodesHidden(info, q) && std::find(marked.begin(), marked.end(), q) == marked.end())
                    MarkPageOwnerCodes(entry, q);
                check(same ? "history, same map" : "history, another map", info, entry, q, entry.KeysLeftOut, same);
                if (same) {
                    EXPECT_EQ(WriteCodeSetText(entry, nullptr, 6), history) << "the same text again";
                }
            }
        }
    }

    uint32_t pick(uint32_t N) { return std::uniform_int_distribution<uint32_t>(0, N - 1)(rng); }

    ProgramFolder folder;
    TCurrCodeInfo frame;
    std::mt19937 rng;
    std::map<int32_t, KeyFacts> facts;
    int32_t lastTag = 0;
};

TEST_F(KeyOriginProperty, EveryRoadKeepsWhoseEachKeyIs) {
    const int32_t seeds = envInt("IRT_KEY_ORIGIN_SEEDS", 200);
    const uint32_t first = uint32_t(envInt("IRT_KEY_ORIGIN_FIRST_SEED", 1));
    for (uint32_t seed = first; seed < first + uint32_t(seeds); ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        runSeed(seed);
        if (HasFailure()) break; // one seed's faults at a time
    }
    RecordProperty("seeds", seeds);
}

} // namespace
