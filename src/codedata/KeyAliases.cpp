/*
 * Keeps the global KeyAliases table, which maps each key to a primary name and its alternative
 * names. A model's own file is loaded when it can be read. Otherwise the table is built from the
 * model record, and aliases from the common file are merged in. Files hold a count, the total file
 * size, and fixed-size records made of a key index and name fields. All name lookups ignore ASCII
 * letter case and never match blank names.
 */
#include "codedata/KeyAliases.h"

#include <cstdio>

#include "platform/AtomicFile.h"
#include "codedata/ModelFile.h"
#include "platform/AsciiCase.h"
#include "protocol/DurationText.h"
#include "platform/AppPaths.h"

namespace irt {

TIRKeyNameItem KeyAliases;

namespace {
constexpr size_t HeaderSize = 8;
} // namespace

void TKeyNameAliases::write(ByteWriter& w) const {
    w.u8(KeyIndex);
    for (const auto& n : Names) n.write(w);
}

// Each name field is 15 bytes: a length byte, then up to 14 characters. A stored length of 20
// reads as 14.
bool TKeyNameAliases::read(ByteReader& r) {
    if (r.remaining() < Size) return false;
    r.u8(KeyIndex);
    for (auto& n : Names) {
        // A length byte beyond the field is cut to the field.
        Bytes b;
        r.bytes(b, 15);
        n = std::string_view(reinterpret_cast<const char*>(b.data()) + 1, std::min<size_t>(b[0], 14));
    }
    return !r.failed();
}

// For example, model 255 gives "data\KeyCare00FF.bin".
std::string KeyAliasFileName(int32_t ModelId) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(ModelId));
    return std::string("data\\KeyCare") + hex + ".bin";
}

std::string CommonKeyAliasFileName() { return "data\\KeyCare.bin"; }

// Files over 64 MiB are not read. Items is replaced only after every record reads correctly, so a
// failure leaves it empty.
bool ReadKeyAliasFile(const std::string& Path, TIRKeyNameItem& Items) {
    Items.clear();
    Bytes file;
    if (!ReadWholeFile(Path, file, size_t(1) << 26)) return false;
    ByteReader r(file);
    int32_t count = 0, size = 0;
    if (!r.i32(count) || !r.i32(size)) return false;
    // The stored size must be the file's and agree with the count.
    if (count < 0 || size < 0 || static_cast<size_t>(size) != file.size() ||
        file.size() != HeaderSize + static_cast<size_t>(count) * TKeyNameAliases::Size)
        return false;
    TIRKeyNameItem items(static_cast<size_t>(count));
    for (auto& item : items)
        if (!item.read(r)) return false;
    Items = std::move(items);
    return true;
}

bool WriteKeyAliasFile(const std::string& Path, const TIRKeyNameItem& Items) {
    ByteWriter w;
    w.i32(static_cast<int32_t>(Items.size()));
    // The stored size is computed the same way ReadKeyAliasFile checks it, so the file can be read
    // back.
    w.i32(static_cast<int32_t>(HeaderSize + Items.size() * TKeyNameAliases::Size));
    for (const auto& item : Items) item.write(w);
    return WriteFileAtomic(Path, w.data());
}

TKeyAliasLoad LoadKeyAliases(int32_t ModelId) {
    std::string path = ResolveUserReadPath(KeyAliasFileName(ModelId));
    // Set only when the model's file exists but cannot be read, so the result can tell a damaged
    // file apart from a missing one.
    bool damaged = false;
    if (IsRegularFile(path)) {
        TIRKeyNameItem items;
        if (ReadKeyAliasFile(path, items)) {
            KeyAliases = std::move(items);
            return TKeyAliasLoad::ModelFile;
        }
        damaged = true;
    }
    // Without a usable file of its own the model never keeps another model's table.
    if (!BuildKeyAliasesFromModel(ModelId)) return TKeyAliasLoad::NoModel;
    MergeCommonKeyAliases();
    return damaged ? TKeyAliasLoad::DamagedFile : TKeyAliasLoad::BuiltFromModel;
}

bool BuildKeyAliasesFromModel(int32_t ModelId) {
    TMyModelRecord rec;
    if (!ReadModelRecordById(rec, ModelId)) {
        // The table is cleared here so that a failed build never leaves an earlier model's names
        // behind.
        KeyAliases.clear();
        return false;
    }
    TIRKeyNameItem items(rec.KeyCount);
    for (size_t i = 0; i < items.size(); ++i) {
        // Model records number keys from 1, while the table numbers them from 0, so key 1 becomes
        // index 0. Only the primary name comes from the record.
        items[i].KeyIndex = static_cast<uint8_t>(rec.Keys[i].KeyIndex - 1);
        items[i].Names[0] = rec.Keys[i].Name.view();
    }
    KeyAliases = std::move(items);
    return true;
}

void MergeCommonKeyAliases() {
    TIRKeyNameItem common;
    if (!ReadKeyAliasFile(ResolveUserReadPath(CommonKeyAliasFileName()), common)) return;
    for (const auto& item : common) MergeKeyAliasItem(item);
}

// Only the first entry with the same key index receives the aliases. They are packed from slot 1
// onward, skipping blanks and any alias equal to the entry's primary name. Slots after the last
// copied alias keep what they held.
void MergeKeyAliasItem(const TKeyNameAliases& Item) {
    for (TKeyNameAliases& target : KeyAliases) {
        if (target.KeyIndex != Item.KeyIndex) continue;
        size_t next = 1;
        for (size_t i = 1; i < KeyAliasNameCount; ++i) {
            std::string_view alias = Item.Names[i].view();
            if (IsBlankText(alias) || EqualsNoCaseAscii(alias, target.Names[0].view())) continue;
            target.Names[next++] = alias;
        }
        return;
    }
}

bool SaveKeyAliases(const TIRKeyNameItem& Items, int32_t ModelId) {
    std::string path = ResolveUserWritePath(KeyAliasFileName(ModelId));
    // An empty write path returns false without attempting to write.
    return !path.empty() && WriteKeyAliasFile(path, Items);
}

// Primary names are searched across all entries before any alias. This way, a key's own name wins
// over the same text used as an alias of an earlier entry.
int32_t FindKeyAliasItem(std::string_view Name) {
    if (IsBlankText(Name)) return -1;
    for (size_t i = 0; i < KeyAliases.size(); ++i)
        if (EqualsNoCaseAscii(KeyAliases[i].Names[0].view(), Name)) return static_cast<int32_t>(i);
    for (size_t i = 0; i < KeyAliases.size(); ++i)
        for (size_t n = 1; n < KeyAliasNameCount; ++n)
            if (EqualsNoCaseAscii(KeyAliases[i].Names[n].view(), Name)) return static_cast<int32_t>(i);
    return -1;
}

bool NameInAliasItem(std::string_view Name, int32_t ItemIndex) {
    // A blank name is no alias, so it matches nothing.
    if (ItemIndex < 0 || static_cast<size_t>(ItemIndex) >= KeyAliases.size() || IsBlankText(Name)) return false;
    for (const auto& n : KeyAliases[ItemIndex].Names)
        if (EqualsNoCaseAscii(n.view(), Name)) return true;
    return false;
}

bool IsKeyNameOfItem(std::string_view Name, int32_t ItemIndex) { return NameInAliasItem(ToUpperAscii(Name), ItemIndex); }

// Two equal names match even when the table does not hold them. Otherwise, Name2 must belong to
// the entry found for Name1, and when no entry is found, the index -1 makes NameInAliasItem return
// false.
bool KeyNamesMatch(std::string_view Name1, std::string_view Name2) {
    if (IsBlankText(Name1) || IsBlankText(Name2)) return false;
    if (EqualsNoCaseAscii(Name1, Name2)) return true;
    return NameInAliasItem(Name2, FindKeyAliasItem(Name1));
}

} // namespace irt
