/*
 * Parses the key-alias source, one "key id = name|name|..." line per entry, into a list of alias
 * items, and writes that list to a file. Each line is checked on its own, and the list as a whole
 * must not repeat a key id. Any failure clears the list and reports the line.
 */
#include "lib/KeyAliasText.h"

#include <set>

#include "lib/SourceText.h"
#include "protocol/DurationText.h"

namespace irt {

namespace {

// For example the line "12 = A|B" gives key index 12 and two name fields. An empty field, as in
// "A||B", fails the length check.
bool parseLine(const TSourceLine& line, TKeyNameAliases& item, std::string& error) {
    auto fail = [&](const std::string& m) {
        error = LineError("key aliases", line.Number, m);
        return false;
    };
    size_t eq = line.Text.find('=');
    if (eq == std::string::npos) return fail("expected key id = names");
    int64_t id = 0;
    if (!ParseSourceNumber(TrimBlanks(line.Text.substr(0, eq)), id) || id < 0 || id > 255)
        return fail("key id must be a number from 0 to 255");
    std::vector<std::string> names = SplitFields(line.Text.substr(eq + 1), '|');
    if (names.size() > KeyAliasNameCount) return fail("at most 31 aliases");
    // The item is reset, so name slots beyond those given stay empty.
    item = TKeyNameAliases{};
    item.KeyIndex = static_cast<uint8_t>(id);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty() || names[i].size() > 14) return fail("names must have 1 to 14 characters");
        item.Names[i] = names[i];
    }
    return true;
}

} // namespace

bool ParseKeyAliasText(std::string_view Text, TIRKeyNameItem& Items, std::string& Error) {
    Items.clear();
    std::set<int> ids;
    for (const TSourceLine& line : SourceLines(Text)) {
        TKeyNameAliases item;
        if (!parseLine(line, item, Error)) {
            Items.clear();
            return false;
        }
        // The set exists only to catch a key id given on two lines.
        if (!ids.insert(item.KeyIndex).second) {
            Error = LineError("key aliases", line.Number, "key id given twice");
            Items.clear();
            return false;
        }
        Items.push_back(item);
    }
    return true;
}

bool ConvertKeyAliasSource(const std::string& SourcePath, const std::string& DestPath, std::string& Error) {
    std::string text;
    if (!ReadTextFile(SourcePath, text)) {
        Error = "cannot read " + SourcePath;
        return false;
    }
    TIRKeyNameItem items;
    if (!ParseKeyAliasText(text, items, Error)) return false;
    if (!WriteKeyAliasFile(DestPath, items)) {
        Error = "cannot write " + DestPath;
        return false;
    }
    return true;
}

} // namespace irt
