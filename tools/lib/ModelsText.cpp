/*
 * Parses the readable models text into model records and turns them into a model file.
 * ModelsParser reads lines in order. A "[model]" line validates and closes the previous model,
 * then opens a fresh record. Every other line is a "field = value" pair applied to the open
 * record, and "key" lines append keys. The first failure stops the parse with a line-numbered
 * message and leaves the model list empty. BuildModelFileFromText writes the records in the
 * current layout. ConvertModelsSource adds reading the source and an atomic write.
 */
#include "lib/ModelsText.h"

#include <map>
#include <set>

#include "codedata/CodeSet.h"
#include "platform/AtomicFile.h"
#include "platform/AsciiCase.h"
#include "lib/ModelFileWriter.h"
#include "lib/SourceText.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

constexpr size_t MaxKeyNameLength = 14; // the alias tables hold 14 characters
constexpr int64_t IrMaxKeyCode = 56;     // the second key set adds 56; bitmaps hold 112 codes
// A USB-family image of a model with macro keys keeps macros on these key codes.
constexpr int UsbMacroCodeFirst = 20, UsbMacroCodeLast = 23;
constexpr size_t IrMaxPages = 4;
// Alias items keep a key's id in one byte.
constexpr int64_t MaxKeyId = 255;

// Holds one open record in current_. seen_ lists the field names given for it. idLines_ spans the
// whole text, so model ids stay unique across models. error_ holds the first failure, and once it
// is set, parsing ends.
class ModelsParser {
public:
    bool parse(std::string_view text, TMyModelRecords& models, std::string& error) {
        models.clear();
        for (const TSourceLine& line : SourceLines(text)) {
            // line_ is copied before any check so that fail() names the line being read.
            line_ = line.Number;
            if (EqualsNoCaseAscii(line.Text, "[model]")) {
                // If the previous model fails validation, parsing ends before the next model is
                // opened.
                if (!finishModel(models)) break;
                current_ = TMyModelRecord{};
                seen_.clear();
                open_ = true;
                continue;
            }
            if (!open_) {
                fail("a line before the first [model]");
                break;
            }
            if (!field(line.Text)) break;
        }
        // The last model is closed here because no "[model]" line follows it; this is skipped once
        // a line has failed.
        if (error_.empty()) finishModel(models);
        error = error_;
        // On failure the list is emptied, so callers never get a partial set of models.
        if (!error_.empty()) models.clear();
        return error_.empty();
    }

private:
    bool fail(const std::string& message) {
        error_ = LineError("models", line_, message);
        return false;
    }

    // Bounds are inclusive; chip "300" fails with "chip must be a number from 0 to 255".
    bool number(const std::string& text, int64_t lo, int64_t hi, int64_t& v, const char* what) {
        if (!ParseSourceNumber(text, v) || v < lo || v > hi)
            return fail(std::string(what) + " must be a number from " + std::to_string(lo) + " to " +
                        std::to_string(hi));
        return true;
    }

    bool flag(const std::string& text, bool& v) {
        if (EqualsNoCaseAscii(text, "yes")) v = true;
        else if (EqualsNoCaseAscii(text, "no")) v = false;
        else return fail("expected yes or no");
        return true;
    }

    bool field(const std::string& text) {
        size_t eq = text.find('=');
        if (eq == std::string::npos) return fail("expected field = value");
        // Field names are trimmed and uppercased, so "Key-Set-Offset" matches "KEY-SET-OFFSET";
        // values keep their case.
        std::string name = ToUpperAscii(TrimBlanks(text.substr(0, eq)));
        std::string value = TrimBlanks(text.substr(eq + 1));
        // Key lines may repeat and so skip the duplicate-field check; every other field may appear
        // once per model.
        if (name == "KEY") return key(value);
        if (!seen_.insert(name).second) return fail("field given twice: " + name);
        int64_t v = 0;
        bool b = false;
        if (name == "ID") {
            if (!number(value, 0, INT32_MAX, v, "id")) return false;
            // Alias files and key-id maps are found by the model id alone.
            auto [at, fresh] = idLines_.emplace(v, line_);
            if (!fresh)
                return fail("model id " + std::to_string(v) + " already given at line " + std::to_string(at->second));
            current_.ModelId = static_cast<int32_t>(v);
        } else if (name == "NAME") {
            // The limit of 1 to 24 characters matches the 24-character name slot of the current
            // layout.
            if (value.empty() || value.size() > 24) return fail("name must have 1 to 24 characters");
            current_.ModelName = value;
        } else if (name == "FAMILY") {
            // Family is stored as 0 for IR and 1 for USB, and the key checks test UsbFamily == 0
            // for the IR rules.
            if (EqualsNoCaseAscii(value, "IR")) current_.UsbFamily = 0;
            else if (EqualsNoCaseAscii(value, "USB")) current_.UsbFamily = 1;
            else return fail("family must be IR or USB");
        } else if (name == "CHIP") {
            if (!number(value, 0, 255, v, "chip")) return false;
            current_.ChipType = static_cast<uint8_t>(v);
        } else if (name == "PAGES") {
            return pages(value);
        } else if (name == "DOUBLE-PAGES") {
            if (!flag(value, b)) return false;
            current_.DoublePages = b;
        } else if (name == "KEY-SET-OFFSET") {
            if (!number(value, 0, 255, v, "key-set-offset")) return false;
            current_.KeySetOffset = static_cast<uint8_t>(v);
        } else if (name == "DELETED") {
            if (!flag(value, b)) return false;
            current_.Deleted = b;
        } else {
            return fail("unknown field " + name);
        }
        return true;
    }

    bool pages(const std::string& value) {
        std::vector<std::string> names = SplitFields(value, ',');
        // Page names are comma-separated, at most ModelPageNameCount of them, each 1 to 15
        // characters so it fits a 16-byte page slot.
        if (names.size() > ModelPageNameCount) return fail("at most 8 pages");
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].empty() || names[i].size() > 15) return fail("page names must have 1 to 15 characters");
            current_.PageNames[i] = names[i];
        }
        current_.PageCount = static_cast<uint8_t>(names.size());
        return true;
    }

    bool key(const std::string& value) {
        std::vector<std::string> f = SplitFields(value, ',');
        if (f.size() < 3) return fail("key needs code, key id and name");
        // Checked before the key is parsed, so the key table can never be indexed past its
        // capacity.
        if (current_.KeyCount >= ModelKeyCapacity) return fail("at most 111 keys");
        int64_t code = 0, id = 0;
        // Keys read "code, id, name[, flag...]"; code and id are each limited to one byte.
        if (!number(f[0], 0, 255, code, "key code") || !number(f[1], 0, MaxKeyId, id, "key id")) return false;
        if (f[2].empty() || f[2].size() > MaxKeyNameLength) return fail("key names must have 1 to 14 characters");
        TModelKey& k = current_.Keys[current_.KeyCount];
        k.KeyCode = static_cast<uint8_t>(code);
        // KeyIndex holds the id plus one: id 0 is stored as 1 and id 255 as 256, which the 16-bit
        // field holds.
        k.KeyIndex = static_cast<int16_t>(id + 1);
        k.Name = f[2];
        k.KeyType = OwnKeyType;
        // Flags after the name are case-insensitive and may come in any order; repeating one
        // changes nothing.
        for (size_t i = 3; i < f.size(); ++i) {
            if (EqualsNoCaseAscii(f[i], "disabled")) k.Disabled = 1;
            else if (EqualsNoCaseAscii(f[i], "macro")) k.KeyType = MacroKeyType;
            else return fail("unknown key flag " + f[i]);
        }
        ++current_.KeyCount;
        return true;
    }

    bool finishModel(TMyModelRecords& models) {
        if (!open_) return true;
        // CHIP, DOUBLE-PAGES, KEY-SET-OFFSET and DELETED are optional and keep the record's
        // defaults.
        for (const char* required : {"ID", "NAME", "FAMILY", "PAGES"})
            if (!seen_.count(required)) return fail(std::string("model lacks ") + required);
        // PAGES must also have produced at least one page name.
        if (current_.PageCount == 0) return fail("a model needs at least one page");
        if (!checkKeys()) return false;
        models.push_back(current_);
        open_ = false;
        return true;
    }

    // What the image builders of the family rely on.
    bool checkKeys() {
        std::set<int> codes, ids;
        // With DoublePages the keys form two sets, and the first set is the first half: 21 keys
        // give firstSet 10. Key codes are checked for uniqueness and for the IR range only in that
        // set; key ids are checked across all keys.
        size_t firstSet = current_.DoublePages ? current_.KeyCount / 2 : current_.KeyCount;
        for (size_t i = 0; i < current_.KeyCount; ++i) {
            const TModelKey& k = current_.Keys[i];
            if (!ids.insert(k.KeyIndex).second) return fail("key id used twice in the model");
            if (i >= firstSet) continue;
            if (!codes.insert(k.KeyCode).second) return fail("key code used twice in the model");
            if (current_.UsbFamily == 0 && (k.KeyCode < 1 || k.KeyCode > IrMaxKeyCode))
                return fail("IR-family key codes must lie in 1..56");
        }
        if (!checkMacroCodes(firstSet)) return false;
        if (current_.UsbFamily == 0 && current_.PageCount > IrMaxPages) return fail("IR-family models have at most 4 pages");
        return true;
    }

    // A macro key of a USB-family model takes a macro code, and no other key does:
    // the image marks every key on those codes as a macro.
    bool checkMacroCodes(size_t firstSet) {
        bool macros = false;
        // Any one macro key among all keys turns on the macro-code rule.
        for (size_t i = 0; i < current_.KeyCount; ++i) macros = macros || current_.Keys[i].KeyType == MacroKeyType;
        // IR-family models, and USB models without macro keys, have no macro-code rule.
        if (current_.UsbFamily == 0 || !macros) return true;
        for (size_t i = 0; i < firstSet; ++i) {
            const TModelKey& k = current_.Keys[i];
            const bool macroCode = k.KeyCode >= UsbMacroCodeFirst && k.KeyCode <= UsbMacroCodeLast;
            // Within the first set, a macro key on code 5 fails, and so does a plain key on code
            // 21.
            if (macroCode != (k.KeyType == MacroKeyType))
                return fail("in a USB-family model with macro keys, exactly the macro keys take key codes 20..23");
        }
        return true;
    }

    TMyModelRecord current_;
    std::set<std::string> seen_;
    // Not cleared between models, so a repeated id is reported with the line of its first use
    // anywhere in the text.
    std::map<int64_t, int> idLines_; // model id -> line of its "id" field
    bool open_ = false;
    int line_ = 0;
    std::string error_;
};

} // namespace

bool ParseModelsText(std::string_view Text, TMyModelRecords& Models, std::string& Error) {
    return ModelsParser().parse(Text, Models, Error);
}

bool BuildModelFileFromText(std::string_view Text, Bytes& File, std::string& Error) {
    TMyModelRecords models;
    if (!ParseModelsText(Text, models, Error)) return false;
    File = WriteModelFile(models, ModelFormatF001);
    return true;
}

bool ConvertModelsSource(const std::string& SourcePath, const std::string& DestPath, std::string& Error) {
    std::string text;
    if (!ReadTextFile(SourcePath, text)) {
        Error = "cannot read " + SourcePath;
        return false;
    }
    Bytes file;
    if (!BuildModelFileFromText(text, file, Error)) return false;
    if (!WriteFileAtomic(DestPath, file)) {
        Error = "cannot write " + DestPath;
        return false;
    }
    return true;
}

} // namespace irt
