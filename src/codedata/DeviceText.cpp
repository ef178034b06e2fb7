#include "codedata/DeviceText.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "codedata/HiddenCodes.h"
#include "codedata/KeyPlacement.h"
#include "codedata/SignalIdentify.h"
#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/IntText.h"
#include "protocol/DurationText.h"
#include "protocol/ProtocolLibrary.h"

namespace irt {

namespace {

constexpr std::string_view ButtonCountName = "Button's counts";
constexpr std::string_view KeymapName = "keymap";
constexpr std::string_view UniversalKeymap = "universal";
// Header lines of a project's pages: readers that do not know them pass over them.
// The first page's macro keys (switches and delays);
constexpr std::string_view MacroKeysName = "Macro keys";
// a key whose slot its key id does not name (a second key set sharing the first
// set's ids), "Slot <n>,<key id>,<name>=<value>";
constexpr std::string_view SlotKeyName = "Slot ";
// a page whose hidden codes the text does not keep.
constexpr std::string_view HiddenKeysName = "Hidden codes";
constexpr std::string_view HiddenKeysValue = "not kept";
// Whose the page's keys are, "<slot>:<key id> ...", each slot with the id the
// page's map gives it (an earlier build wrote the slot alone): the user's own, and
// where the text keeps them, the owner's.
constexpr std::string_view UserKeysName = "User keys";
constexpr std::string_view OwnerKeysName = "Owner keys";

// A list of lines in which name=value lines are set by name, as a string list's
// Values do: setting a name that is already there replaces that line's value.
class NamedLines {
public:
    // True when an earlier line of that name was replaced.
    bool set(std::string_view Name, std::string_view Value) {
        for (auto& l : lines_) {
            size_t eq = l.find('=');
            if (eq != std::string::npos && EqualsNoCaseAscii(std::string_view(l).substr(0, eq), Name)) {
                l = std::string(Name) + "=" + std::string(Value);
                return true;
            }
        }
        lines_.push_back(std::string(Name) + "=" + std::string(Value));
        return false;
    }
    void add(std::string_view Line) { lines_.emplace_back(Line); }
    void appendTo(std::string& Out) const {
        for (const auto& l : lines_) {
            Out += l;
            Out += "\r\n";
        }
    }

private:
    std::vector<std::string> lines_;
};

std::string_view lineName(std::string_view Line) {
    size_t eq = Line.find('=');
    return eq == std::string_view::npos ? std::string_view() : Line.substr(0, eq);
}

std::string_view lineValue(std::string_view Line) {
    size_t eq = Line.find('=');
    return eq == std::string_view::npos ? std::string_view() : Line.substr(eq + 1);
}

int32_t findLine(const TStrArray& Lines, std::string_view Name) {
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].find('=') != std::string::npos && EqualsNoCaseAscii(lineName(Lines[i]), Name))
            return int32_t(i);
    return -1;
}

std::string valueOf(const TStrArray& Lines, std::string_view Name) {
    int32_t i = findLine(Lines, Name);
    return i < 0 ? std::string() : std::string(lineValue(Lines[size_t(i)]));
}

std::string upperHex(int64_t Value) {
    static const char digits[] = "0123456789ABCDEF";
    uint64_t v = static_cast<uint64_t>(Value);
    std::string s;
    do {
        s.insert(s.begin(), digits[v & 15]);
        v >>= 4;
    } while (v);
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hexadecimal digits only, at most 64 bits of them.
bool parseHex(std::string_view Text, int64_t& Value) {
    if (Text.empty()) return false;
    uint64_t v = 0;
    size_t significant = 0;
    for (char c : Text) {
        int d = hexDigit(c);
        if (d < 0) return false;
        if (significant || d) ++significant;
        v = (v << 4) | uint64_t(d);
    }
    if (significant > 16) return false;
    Value = static_cast<int64_t>(v);
    return true;
}

TStrArray splitParts(std::string_view Text, char Sep) {
    TStrArray parts;
    SplitTrimmed(Text, Sep, parts);
    std::erase_if(parts, [](const std::string& p) { return p.empty(); });
    return parts;
}

// The user parameters (without on-request ones) of library protocol Index.
TTrueParaArray userParamsOf(int32_t Index) {
    TTrueParaArray params;
    if (Index >= 0 && size_t(Index) < ProtocolLibrary.size())
        GetUserParams(*ProtocolLibrary[size_t(Index)].View, false, params);
    return params;
}

std::string keyLineValue(const _TPX_Key& Key) {
    if (Key.ProtocolIndex >= 0) {
        const TProtocolRootRec* root =
            size_t(Key.ProtocolIndex) < ProtocolLibrary.size() ? ProtocolLibrary[size_t(Key.ProtocolIndex)].View->RootRec()
                                                              : nullptr;
        std::string pid = root ? root->PID.str() : std::string();
        std::string value = pid.size() > 3 ? pid.substr(3) : std::string();
        const size_t n = std::min(userParamsOf(Key.ProtocolIndex).size(), KeyParamCount);
        for (size_t i = 0; i < n; ++i) value += " " + upperHex(Key.Params[i]);
        return value;
    }
    std::string value = std::to_string(Key.RawWave.Carrier) + " ";
    for (int32_t d : Key.RawWave.Durations) value += std::to_string(d / 10) + ",";
    return value;
}

// A key name in a line name: "=" would end the name and "," cut it, so they are
// written as %3D and %2C, and "%" as %25 so that the escape reads back. A reader
// trims the parts of a line name and splits lines at control bytes, so control
// bytes and leading and trailing blanks (a name cut to its slot may end in them)
// are written as %XX too. A name that holds the line ending each page of a
// project would end its page there: its blanks are written as %20, which every
// reader already decodes. Files of older writers hold no such escapes in practice
// and read as before.
std::string escapeKeyName(std::string_view Name) {
    static const char digits[] = "0123456789ABCDEF";
    const bool holdsEndLine = Name.find(DeviceTextEndLine) != std::string_view::npos;
    const size_t lead = std::min(Name.find_first_not_of(' '), Name.size());
    size_t kept = Name.size();
    while (kept > lead && Name[kept - 1] == ' ') --kept;
    std::string out;
    for (size_t i = 0; i < Name.size(); ++i) {
        const auto c = static_cast<unsigned char>(Name[i]);
        if (c == '%' || c == '=' || c == ',' || c < ' ' || i < lead || i >= kept || (holdsEndLine && c == ' ')) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string unescapeKeyName(std::string_view Name) {
    std::string out;
    for (size_t i = 0; i < Name.size(); ++i) {
        if (Name[i] == '%' && i + 2 < Name.size()) {
            const int hi = HexDigitValue(Name[i + 1]), lo = HexDigitValue(Name[i + 2]);
            const char c = char(hi * 16 + lo);
            if (hi >= 0 && lo >= 0 && (c == '%' || c == '=' || c == ',' || static_cast<unsigned char>(c) <= ' ')) {
                out += c;
                i += 2;
                continue;
            }
        }
        out += Name[i];
    }
    return out;
}

// Key id (first comma part as an integer) and name (second part) of a key line.
void readKeyName(std::string_view Name, int32_t& KeyId, std::string& KeyName, bool& HasId) {
    TStrArray parts = splitParts(Name, ',');
    int32_t id = 0;
    HasId = !parts.empty() && TryStrToInt(parts[0], id);
    if (HasId) KeyId = id;
    KeyName = parts.size() > 1 ? unescapeKeyName(parts[1]) : std::string();
}

enum class ProtocolKeyRead { Ok, Dropped, TooManyParams };

// A protocol key value: PID digits, then one hexadecimal value per user parameter.
ProtocolKeyRead readProtocolKey(std::string_view Value, _TPX_Key& Key) {
    TStrArray parts = splitParts(Value, ' ');
    if (parts.size() < 2) return ProtocolKeyRead::Dropped;
    const int32_t index = FindProtocolIndex("PID" + parts[0]);
    if (index < 0) return ProtocolKeyRead::Dropped;
    const size_t n = userParamsOf(index).size();
    if (n > KeyParamCount) return ProtocolKeyRead::TooManyParams;
    if (parts.size() - 1 < n) return ProtocolKeyRead::Dropped;
    TKeyParams params{};
    for (size_t i = 0; i < n; ++i)
        if (!parseHex(parts[i + 1], params[i])) return ProtocolKeyRead::Dropped;
    Key.ProtocolIndex = index;
    Key.Params = params;
    Key.RawWave = {};
    return ProtocolKeyRead::Ok;
}

// A key line's name and value into Key: key id and name, then the protocol or raw value.
ProtocolKeyRead readKeyLine(std::string_view Name, std::string_view Value, _TPX_Key& Key) {
    std::string name;
    bool hasId = false;
    readKeyName(Name, Key.KeyId, name, hasId);
    if (!hasId) Key.KeyId = -1;
    Key.KeyName = name;
    if (Value.find(',') == std::string_view::npos) return readProtocolKey(Value, Key);
    return ParseRawKeyText(Value, Key) ? ProtocolKeyRead::Ok : ProtocolKeyRead::Dropped;
}

// The slot a slot key line names, its name cut to the key line's; -1 for any other line.
int32_t slotOfLine(std::string_view Name, std::string_view& KeyLineName) {
    if (Name.size() <= SlotKeyName.size() || !EqualsNoCaseAscii(Name.substr(0, SlotKeyName.size()), SlotKeyName))
        return -1;
    const size_t comma = Name.find(',');
    int32_t slot = -1;
    if (comma == std::string_view::npos ||
        !TryStrToInt(Name.substr(SlotKeyName.size(), comma - SlotKeyName.size()), slot) || slot < 0)
        return -1;
    KeyLineName = Name.substr(comma + 1);
    return slot;
}

// Keys whose slot their key id does not name (a second key set's, sharing the
// first set's ids) come among the header lines, before First.
ProtocolKeyRead readSlotKeys(const TStrArray& Lines, size_t First, std::vector<std::pair<int32_t, _TPX_Key>>& Out) {
    for (size_t i = 0; i < First && Out.size() < MaxDeviceTextKeys; ++i) {
        std::string_view name;
        const int32_t slot = slotOfLine(lineName(Lines[i]), name);
        _TPX_Key key;
        if (slot < 0) continue;
        const ProtocolKeyRead r = readKeyLine(name, lineValue(Lines[i]), key);
        if (r == ProtocolKeyRead::TooManyParams) return r;
        if (r == ProtocolKeyRead::Ok) Out.emplace_back(slot, std::move(key));
    }
    return ProtocolKeyRead::Ok;
}

// The lines after "Button's counts" (all lines when it is missing).
size_t firstKeyLine(const TStrArray& Lines) {
    int32_t at = findLine(Lines, ButtonCountName);
    return at < 0 ? 0 : size_t(at) + 1;
}

void takeTexts(TCurrCodeInfo& Info, const TStrArray& Lines, int32_t Page) {
    Info.Brand[Page] = valueOf(Lines, "  Brand");
    Info.Model[Page] = valueOf(Lines, "  Model");
    Info.DeviceType[Page] = valueOf(Lines, "  Device");
}

// Each macro key as "key id:switch:delay/delay/..." (the delay after each of its
// steps), blank-separated: what the key lines of the pages do not carry.
std::string macroKeysValue(const TCurrCodeInfo& Info) {
    std::string value;
    // A second key set's macro slots share their first-set key's id and switch.
    const int32_t keys = Info.DoublePages ? int32_t(Info.PageKeyCount) : int32_t(Info.NetKeys.size());
    for (int32_t m = 0; m < keys; ++m) {
        if (!Info.IsMacroDefinition(m) || !Info.HasSlot(0, m)) continue;
        if (!value.empty()) value += ' ';
        value += std::to_string(Info.NetKeys[size_t(m)].DefaultKeyId) + ":" +
                 (Info.KeySlots[0][size_t(m)].IsMacro ? "1" : "0") + ":";
        for (int32_t k = 0; k < MacroStepPages && k < Info.PageCount; ++k) {
            if (k > 0) value += '/';
            value += std::to_string(Info.HasSlot(k, m) ? Info.KeySlots[size_t(k)][size_t(m)].MacroDelay : DefaultMacroDelay);
        }
    }
    return value;
}

void setMacroDelay(TCurrCodeInfo& Info, int32_t Page, int32_t Slot, uint16_t Delay) {
    if (Info.HasSlot(Page, Slot)) Info.KeySlots[size_t(Page)][size_t(Slot)].MacroDelay = Delay;
}

// The macro keys line back into the code set; what does not read is passed over.
void takeMacroKeys(TCurrCodeInfo& Info, std::string_view Value) {
    for (const std::string& item : splitParts(Value, ' ')) {
        TStrArray fields;
        SplitTrimmed(item, ':', fields);
        int32_t id = -1;
        if (fields.size() != 3 || !TryStrToInt(fields[0], id) || (fields[1] != "0" && fields[1] != "1")) continue;
        const int32_t m = Info.IndexOfKeyId(id);
        if (!Info.IsMacroDefinition(m) || !Info.HasSlot(0, m)) continue;
        Info.KeySlots[0][size_t(m)].IsMacro = fields[1] == "1";
        const TStrArray delays = splitParts(fields[2], '/');
        for (int32_t k = 0; k < int32_t(delays.size()) && k < MacroStepPages && k < Info.PageCount; ++k) {
            int32_t d = 0;
            if (!TryStrToInt(delays[size_t(k)], d) || d < 0 || d > 0xFFFF) continue;
            setMacroDelay(Info, k, m, uint16_t(d));
            // The step's copy in the second key set.
            if (Info.DoublePages) setMacroDelay(Info, k, Info.PageKeyCount + m, uint16_t(d));
        }
    }
}

std::string keyLineName(const _TPX_Key& Key) { return std::to_string(Key.KeyId) + "," + escapeKeyName(Key.KeyName.view()); }

// What a project's page says beyond a device text, among its header lines.
struct PageHeader {
    std::string_view MacroKeys;
    std::vector<std::pair<int32_t, _TPX_Key>> SlotKeys;
    bool HiddenKeysLeftOut = false;
    std::optional<std::string> UserKeys, OwnerKeys;
};

int32_t writeDeviceText(std::string& Out, const _TPX_Keys& Keys, std::string_view DeviceType, std::string_view Model,
                        std::string_view Brand, const PageHeader& Header) {
    NamedLines lines;
    lines.set("FileFormat", "ZIDURIV");
    lines.set("Remote control descripe", ":  ");
    lines.set(KeymapName, UniversalKeymap);
    if (!DeviceType.empty()) lines.set("  Device", DeviceType);
    if (!Brand.empty()) lines.set("  Brand", Brand);
    if (!Model.empty()) lines.set("  Model", Model);
    if (!Header.MacroKeys.empty()) lines.set(MacroKeysName, Header.MacroKeys);
    int32_t lost = 0;
    for (const auto& [slot, key] : Header.SlotKeys)
        if (lines.set(std::string(SlotKeyName) + std::to_string(slot) + "," + keyLineName(key), keyLineValue(key))) ++lost;
    if (Header.HiddenKeysLeftOut) lines.set(HiddenKeysName, HiddenKeysValue);
    if (Header.UserKeys) lines.set(UserKeysName, *Header.UserKeys);
    if (Header.OwnerKeys) lines.set(OwnerKeysName, *Header.OwnerKeys);
    lines.add("");
    lines.set(ButtonCountName, std::to_string(Keys.size()));
    for (const _TPX_Key& key : Keys) {
        if (key.ProtocolIndex < 0 && key.RawWave.Durations.empty()) continue;
        if (lines.set(keyLineName(key), keyLineValue(key))) ++lost;
    }
    lines.add("");
    lines.add(DeviceTextEndLine);
    lines.add("");
    lines.appendTo(Out);
    return lost;
}

// A page's assigned slots: key lines, and among the header's lines the slots that
// their key id does not name. Owner codes only where the text stays in the
// program (KeepOwner: the history).
void splitPageKeys(const TCurrCodeInfo& Info, int32_t Page, _TPX_Keys& Keys, PageHeader& Header, bool KeepOwner) {
    for (int32_t slot = 0; slot < int32_t(Info.KeySlots[size_t(Page)].size()); ++slot) {
        _TPX_Key key;
        if (!Info.GetSlotKey(Page, slot, key) || (key.IsOwner() && !KeepOwner)) continue;
        // The id the page's key-id map places in this slot, so that a reader,
        // which places by the page's map, puts the key back where it was.
        key.KeyId = Info.GetPageKeyId(Page, slot);
        // A key line goes to the first slot of its key id: a later slot sharing
        // it (a second key set's) is named by its place.
        if (FindSlotByKeyId(Info, Page, key.KeyId) == slot)
            Keys.push_back(std::move(key));
        else
            Header.SlotKeys.emplace_back(slot, std::move(key));
    }
}

// The assigned slots of the page whose key is the user's own (or the owner's), as
// a marks line's value. Keys are placed again by key id, so each slot goes with
// its key id: on a model whose map puts that id elsewhere the mark is not taken.
std::string markedSlots(const TCurrCodeInfo& Info, int32_t Page, bool Owner) {
    std::string value;
    for (int32_t s = 0; s < int32_t(Info.KeySlots[size_t(Page)].size()); ++s) {
        const TSrcKeyInfo& slot = Info.KeySlots[size_t(Page)][size_t(s)];
        if (!Info.IsSlotAssigned(Page, s) || !(Owner ? slot.IsOwner() : slot.IsUsers())) continue;
        if (!value.empty()) value += ' ';
        value += std::to_string(s) + ":" + std::to_string(Info.GetPageKeyId(Page, s));
    }
    return value;
}

using SlotKeys = std::vector<std::pair<int32_t, _TPX_Key>>;

// A marks line read against the keys of its own text. A "<slot>:<key id>" token
// names a key: the slot line of that slot, else the key line of that id (the
// writer gives a slot a line of its own unless it is the first of its key id),
// so the mark goes with its key into whatever slot this model's map gives it. A
// bare slot (an earlier build's token) names the slot its key fills here. A
// line with one token that does not fit does not fit at all.
struct MarksLine {
    bool Present = false;
    bool Fits = false;
    std::vector<_TPX_Key*> Keys;
    std::vector<int32_t> Slots;
};

_TPX_Key* keyOfMark(_TPX_Keys& Keys, SlotKeys& Slotted, int32_t Slot, int32_t KeyId) {
    for (auto& [slot, key] : Slotted)
        if (slot == Slot) return key.KeyId == KeyId ? &key : nullptr;
    for (_TPX_Key& key : Keys)
        if (key.KeyId == KeyId) return &key;
    return nullptr;
}

bool readMarkToken(std::string_view Item, _TPX_Keys& Keys, SlotKeys& Slotted, MarksLine& Marks) {
    const size_t colon = Item.find(':');
    int32_t slot = -1;
    int32_t id = -1;
    if (colon == std::string_view::npos) {
        if (!TryStrToInt(Item, slot) || slot < 0) return false;
        Marks.Slots.push_back(slot);
        return true;
    }
    if (!TryStrToInt(Item.substr(0, colon), slot) || !TryStrToInt(Item.substr(colon + 1), id) || slot < 0) return false;
    _TPX_Key* key = keyOfMark(Keys, Slotted, slot, id);
    if (key) Marks.Keys.push_back(key);
    return key != nullptr;
}

// EmptyFits: a line without tokens says "none" (the user's marks, written on
// every page with keys); the owner's line is written only with some.
MarksLine readMarks(const TStrArray& Lines, std::string_view Name, bool EmptyFits, _TPX_Keys& Keys, SlotKeys& Slotted) {
    MarksLine marks;
    const int32_t at = findLine(Lines, Name);
    marks.Present = at >= 0;
    if (!marks.Present) return marks;
    const TStrArray items = splitParts(lineValue(Lines[size_t(at)]), ' ');
    marks.Fits = !items.empty() || EmptyFits;
    for (const std::string& item : items)
        if (!readMarkToken(item, Keys, Slotted, marks)) marks.Fits = false;
    // No writer mixes the two forms.
    if (!marks.Keys.empty() && !marks.Slots.empty()) marks.Fits = false;
    return marks;
}

// An earlier build's bare slots, each of which must hold a key here.
bool markSlots(TCurrCodeInfo& Info, int32_t Page, const std::vector<int32_t>& Slots, bool Owner) {
    for (int32_t s : Slots)
        if (!Info.IsSlotAssigned(Page, s)) return false;
    for (int32_t s : Slots) {
        TSrcKeyInfo& slot = Info.KeySlots[size_t(Page)][size_t(s)];
        if (Owner || !slot.IsOwner()) slot.Origin = Owner ? TKeyOrigin::Owner : TKeyOrigin::User;
    }
    return true;
}

// Whose the keys of a project's or history's page are, as its marks lines say.
// The owner's marks only where asked (the history): a project file never hides a key.
struct PageMarks {
    bool TakeOwner = false;
    bool OwnerMarked = false; // out: the page's text marks the owner's keys
    MarksLine User, Owner;
};

// The marks go onto the keys before placement, so that each goes with its key.
void markKeys(PageMarks& Marks, const TStrArray& Lines, _TPX_Keys& Keys, SlotKeys& Slotted) {
    Marks.User = readMarks(Lines, UserKeysName, true, Keys, Slotted);
    if (Marks.TakeOwner) Marks.Owner = readMarks(Lines, OwnerKeysName, false, Keys, Slotted);
    if (Marks.User.Fits)
        for (_TPX_Key* key : Marks.User.Keys) key->Origin = TKeyOrigin::User;
    if (Marks.Owner.Fits)
        for (_TPX_Key* key : Marks.Owner.Keys) key->Origin = TKeyOrigin::Owner;
    // The keys move on to the placement; what settles after it is the lines' fit and bare slots.
    Marks.User.Keys.clear();
    Marks.Owner.Keys.clear();
}

// After placement. A text without the user's marks (an earlier writer's) keeps
// its macro steps as the user's, as the refills of that time did; so does a text
// whose user marks do not fit. Owner marks that do not fit hide the whole page,
// as a flag without marks does.
void settleMarks(TCurrCodeInfo& Info, int32_t Page, PageMarks& Marks) {
    if (!Marks.User.Fits || !markSlots(Info, Page, Marks.User.Slots, false)) Info.TakeMacroStepsAsUsers(Page);
    Marks.OwnerMarked = Marks.Owner.Present;
    if (Marks.Owner.Present && (!Marks.Owner.Fits || !markSlots(Info, Page, Marks.Owner.Slots, true)))
        MarkPageOwnerCodes(Info, Page);
}

} // namespace

int32_t WriteDeviceText(std::string& Out, const _TPX_Keys& Keys, std::string_view DeviceType,
                        std::string_view Model, std::string_view Brand, std::string_view MacroKeys) {
    // A key that its text or record names by its slot (one of several slots of
    // its key id) is named by that slot again, as a page's text names it.
    PageHeader header{MacroKeys, {}, false, {}, {}};
    _TPX_Keys keys;
    for (const _TPX_Key& key : Keys) {
        if (key.Slot >= 0)
            header.SlotKeys.emplace_back(key.Slot, key);
        else
            keys.push_back(key);
    }
    return writeDeviceText(Out, keys, DeviceType, Model, Brand, header);
}

bool SaveDeviceFile(const _TPX_Keys& Keys, const std::string& FileName, std::string_view DeviceType,
                    std::string_view Model, std::string_view Brand, int32_t* LostKeys) {
    std::string text;
    int32_t lost = WriteDeviceText(text, Keys, DeviceType, Model, Brand);
    if (LostKeys) *LostKeys = lost;
    return WriteFileAtomic(FileName, text);
}

std::string WritePageDeviceText(const TCurrCodeInfo& Info, int32_t Page, int32_t* LostKeys) {
    PageHeader header;
    _TPX_Keys keys;
    splitPageKeys(Info, Page, keys, header, false);
    std::string text;
    const size_t p = size_t(Page);
    const int32_t lost =
        writeDeviceText(text, keys, Info.DeviceType[p].view(), Info.Model[p].view(), Info.Brand[p].view(), header);
    if (LostKeys) *LostKeys = lost;
    return text;
}

TStrArray SplitTextLines(std::string_view Text) {
    TStrArray lines;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(Text.substr(start));
            break;
        }
        lines.emplace_back(Text.substr(start, end - start));
        start = end + (Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

bool ParseRawKeyText(std::string_view Value, _TPX_Key& Key) {
    TStrArray parts = splitParts(Value, ' ');
    if (parts.size() != 2) return false;
    int32_t carrier = 0;
    if (!TryStrToInt(parts[0], carrier)) return false;
    TStrArray items = splitParts(parts[1], ',');
    if (items.size() < 3 || items.size() > MaxRawKeyDurations) return false;
    UserStrArray wave;
    wave.reserve(items.size());
    constexpr int32_t limit = std::numeric_limits<int32_t>::max() / 10;
    for (const auto& item : items) {
        int32_t us = 0;
        if (!TryStrToInt(item, us) || us > limit || us < -limit) return false;
        wave.push_back(us * 10);
    }
    TMyParamsListArr results;
    IdentifySignal(wave, carrier, results);
    if (results.empty()) {
        Key.ProtocolIndex = -1;
        Key.Params = {};
        Key.RawWave.Carrier = carrier;
        Key.RawWave.Durations = std::move(wave);
        return true;
    }
    Key.ProtocolIndex = results[0].LibIndex;
    Key.Params = SettableParams(results[0].Params);
    Key.RawWave = {};
    return true;
}

namespace {

// A slot line's key as the placement takes it. Texts name the slot by the id
// the page's map gives it, older ones by its default id: such a key, whose id
// has no slot here, takes the slot's id.
_TPX_Key slotLineKey(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot, _TPX_Key Key) {
    Key.Slot = Slot;
    if (Slot < int32_t(Info.NetKeys.size()) && Info.GetPageKeyId(Page, Slot) != Key.KeyId &&
        Info.NetKeys[size_t(Slot)].DefaultKeyId == Key.KeyId && FindSlotByKeyId(Info, Page, Key.KeyId) < 0)
        Key.KeyId = Info.GetPageKeyId(Page, Slot);
    return Key;
}

// Marks: a project's or history's page, whose marks lines are read; none for a device text.
int32_t loadPageText(TCurrCodeInfo& Info, const TStrArray& Lines, int32_t Page, PageMarks* Marks) {
    if (Page < 0 || Page >= MaxCodePages) return DeviceTextNoKeys;
    const std::string keymap = valueOf(Lines, KeymapName);
    const size_t first = firstKeyLine(Lines);
    _TPX_Keys keys;
    for (size_t i = first; i < Lines.size() && keys.size() < MaxDeviceTextKeys; ++i) {
        if (TrimBlanks(Lines[i]).empty()) continue;
        _TPX_Key key;
        const ProtocolKeyRead r = readKeyLine(lineName(Lines[i]), lineValue(Lines[i]), key);
        if (r == ProtocolKeyRead::TooManyParams) return DeviceTextTooManyParams;
        if (r == ProtocolKeyRead::Ok) keys.push_back(std::move(key));
    }
    SlotKeys slotKeys;
    if (readSlotKeys(Lines, first, slotKeys) == ProtocolKeyRead::TooManyParams) return DeviceTextTooManyParams;
    if (keys.empty() && slotKeys.empty()) return DeviceTextNoKeys;
    if (Marks) markKeys(*Marks, Lines, keys, slotKeys);
    // Placed first: a text none of whose keys fits this model leaves the page as it was.
    const TSrcKeyInfoItems slots = Info.KeySlots[Page];
    // The placement starts the model's list of keys left out anew: a fill not
    // applied names none.
    const TKeySlotRefs leftOut = Info.KeysLeftOut;
    const TIR_RawWaves waves = Info.RawWaves[Page];
    if (keymap == UniversalKeymap) {
        // Slot lines go through the one placement with the rest, first: each
        // takes the slot it names where that is a free slot of its key id here,
        // and is placed by its key id like any key line where it is not.
        _TPX_Keys all;
        for (auto& [slot, key] : slotKeys) all.push_back(slotLineKey(Info, Page, slot, std::move(key)));
        slotKeys.clear();
        all.insert(all.end(), std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
        keys = std::move(all);
        AssignKeysToPage(Info, keys, Page);
    } else {
        AssignKeysByIndex(Info, keys, Page);
    }
    bool placed = std::any_of(keys.begin(), keys.end(), [](const _TPX_Key& k) { return k.Assigned; });
    for (const auto& [slot, key] : slotKeys) {
        // Only where this model's slot is the key the line names: a text of
        // another model must not put keys into unrelated slots.
        // Texts name the slot by the id the page's map gives it; older ones by its default id.
        if (slot >= int32_t(Info.NetKeys.size()) ||
            (Info.GetPageKeyId(Page, slot) != key.KeyId && Info.NetKeys[size_t(slot)].DefaultKeyId != key.KeyId))
            continue;
        // What the clearing kept there is the user's own: the text's key is left out.
        if (PlaceKeyInSlot(Info, Page, slot, key)) placed = placed || Info.IsSlotAssigned(Page, slot);
    }
    if (!placed) {
        Info.KeySlots[Page] = slots;
        Info.RawWaves[Page] = waves;
        Info.KeysLeftOut = leftOut;
        return DeviceTextNoSlot;
    }
    Info.CodeText[Page] = "File";
    takeTexts(Info, Lines, Page);
    Info.SourceIndex[Page] = -1;
    Info.CodeId[Page] = -1;
    Info.Source[Page] = 3;
    Info.HistoryIndex = -1;
    if (Marks) settleMarks(Info, Page, *Marks);
    return DeviceTextOk;
}

} // namespace

int32_t LoadDeviceText(TCurrCodeInfo& Info, const TStrArray& Lines, int32_t Page) {
    return loadPageText(Info, Lines, Page, nullptr);
}

int32_t LoadDeviceText(const TStrArray& Lines, int32_t Page) { return LoadDeviceText(CurrCodeInfo, Lines, Page); }

int32_t LoadDeviceFile(TCurrCodeInfo& Info, const std::string& FileName, int32_t Page) {
    std::string text;
    if (!ReadWholeFile(FileName, text, MaxDeviceFileBytes)) return DeviceTextUnreadable;
    const int32_t result = LoadDeviceText(Info, SplitTextLines(text), Page);
    // A device file keeps no word of whose its keys are: its macro steps are
    // kept as the user's, as the refills before those words did.
    if (result == DeviceTextOk) Info.TakeMacroStepsAsUsers(Page);
    return result;
}

int32_t LoadDeviceFile(const std::string& FileName, int32_t Page) { return LoadDeviceFile(CurrCodeInfo, FileName, Page); }

bool ReadDeviceTextKeys(std::string_view Text, _TPX_Keys& Keys) {
    const TStrArray lines = SplitTextLines(Text);
    Keys.clear();
    const size_t first = firstKeyLine(lines);
    for (size_t i = first; i < lines.size(); ++i) {
        _TPX_Key key;
        if (lineValue(lines[i]).find(',') != std::string_view::npos) continue; // a raw key
        if (readKeyLine(lineName(lines[i]), lineValue(lines[i]), key) == ProtocolKeyRead::Ok) Keys.push_back(std::move(key));
    }
    // A second key set's keys follow the first's, each with the slot its line
    // names: placed by key id, it goes back to that slot.
    std::vector<std::pair<int32_t, _TPX_Key>> slotKeys;
    readSlotKeys(lines, first, slotKeys);
    for (auto& [slot, key] : slotKeys) {
        key.Slot = slot;
        if (key.ProtocolIndex >= 0) Keys.push_back(std::move(key));
    }
    return !Keys.empty();
}

bool ProjectLeavesKeysOut(const TCurrCodeInfo& Info, int32_t Page, int32_t KeepHiddenBelow) {
    return PageCodesHidden(Info, Page) && Page >= KeepHiddenBelow && Info.CountAssignedKeys(Page) > 0;
}

std::string WriteCodeSetText(const TCurrCodeInfo& Info, int32_t* LostKeys, int32_t KeepHiddenBelow) {
    std::string text;
    int32_t lost = 0;
    const std::string macros = Info.HasMacroKeys ? macroKeysValue(Info) : std::string();
    for (int32_t page = 0; page < Info.PageCount && page < MaxCodePages; ++page) {
        PageHeader header{page == 0 ? std::string_view(macros) : std::string_view(), {}, false, {}, {}};
        // A page of hidden codes keeps its texts here, its keys only where asked.
        header.HiddenKeysLeftOut = ProjectLeavesKeysOut(Info, page, KeepHiddenBelow);
        _TPX_Keys keys;
        if (!header.HiddenKeysLeftOut) {
            const bool keepOwner = page < KeepHiddenBelow;
            splitPageKeys(Info, page, keys, header, keepOwner);
            // On every page with keys, none of them the user's too: a text without
            // the line is an earlier writer's.
            if (Info.CountAssignedKeys(page) > 0) header.UserKeys = markedSlots(Info, page, false);
            if (keepOwner && PageCodesHidden(Info, page)) header.OwnerKeys = markedSlots(Info, page, true);
        }
        lost += writeDeviceText(text, keys, Info.DeviceType[page].view(), Info.Model[page].view(),
                                Info.Brand[page].view(), header);
    }
    if (LostKeys) *LostKeys = lost;
    return text;
}

void LoadCodeSetText(TCurrCodeInfo& Info, std::string_view Text, std::vector<int32_t>* HiddenKeysNotKept,
                     std::vector<int32_t>* OwnerKeysMarked) {
    Info.ClearAllPages();
    const TStrArray lines = SplitTextLines(Text);
    std::string macroLine;
    // Each page's placement starts its list anew: the window names those of every page.
    TKeySlotRefs leftOut;
    size_t pos = 0;
    for (int32_t page = 0; pos < lines.size() && page < Info.PageCount && page < MaxCodePages; ++page) {
        auto isEnd = [](const std::string& l) { return l.find(DeviceTextEndLine) != std::string::npos; };
        if (isEnd(lines[pos])) break;
        auto end = std::find_if(lines.begin() + std::ptrdiff_t(pos), lines.end(), isEnd);
        TStrArray text(lines.begin() + std::ptrdiff_t(pos), end);
        pos = end == lines.end() ? lines.size() : size_t(end - lines.begin()) + 1;
        // The writer writes a page's texts also without keys: they come back.
        PageMarks marks;
        marks.TakeOwner = OwnerKeysMarked != nullptr;
        Info.KeysLeftOut.clear();
        if (loadPageText(Info, text, page, &marks) != DeviceTextOk) takeTexts(Info, text, page);
        leftOut.insert(leftOut.end(), Info.KeysLeftOut.begin(), Info.KeysLeftOut.end());
        if (OwnerKeysMarked && marks.OwnerMarked) OwnerKeysMarked->push_back(page);
        if (page == 0) macroLine = valueOf(text, MacroKeysName);
        if (HiddenKeysNotKept && valueOf(text, HiddenKeysName) == HiddenKeysValue) HiddenKeysNotKept->push_back(page);
    }
    Info.KeysLeftOut = std::move(leftOut);
    // After every page: the switches and delays go onto steps already placed.
    if (Info.HasMacroKeys) takeMacroKeys(Info, macroLine);
    Info.HistoryIndex = -1;
}

void LoadCodeSetText(std::string_view Text) { LoadCodeSetText(CurrCodeInfo, Text, nullptr); }

bool SaveProjectFile(const TCurrCodeInfo& Info, const std::string& FileName, int32_t* LostKeys) {
    return WriteFileAtomic(FileName, WriteCodeSetText(Info, LostKeys));
}

bool LoadProjectFile(TCurrCodeInfo& Info, const std::string& FileName) {
    std::string text;
    if (!ReadWholeFile(FileName, text, MaxDeviceFileBytes)) return false;
    LoadCodeSetText(Info, text);
    return true;
}

} // namespace irt
