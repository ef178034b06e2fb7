// INI text of any content: reading every value, writing the text back (it reads
// the same), and a rewrite of one key keeps every other key.
// Input: section, key and value to write (each a length byte and text), the INI text.
#include <map>

#include "FuzzSupport.h"
#include "platform/IniFile.h"

using namespace irt;

namespace {

using Values = std::map<std::pair<std::string, std::string>, std::optional<std::string>>;

Values allValues(const IniDocument& doc) {
    Values v;
    for (const auto& section : doc.ReadSections())
        for (const auto& key : doc.ReadSection(section)) v[{section, key}] = doc.Value(section, key);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    fuzz::FuzzInput in(Data, Size);
    const std::string section = in.Text();
    const std::string key = in.Text();
    const std::string value = in.Text();
    const std::string text = in.Rest();

    IniDocument doc;
    doc.Parse(text);
    const Values before = allValues(doc);
    doc.ReadInteger(section, key, 7);
    doc.ReadBool(section, key, true);
    doc.ReadSectionValues(section);

    IniDocument reread;
    reread.Parse(doc.Text());
    FUZZ_CHECK(allValues(reread) == before);

    if (!doc.WriteString(section, key, value)) return 0;
    IniDocument changed;
    changed.Parse(doc.Text());
    FUZZ_CHECK(changed.ReadString(section, key, "") == doc.ReadString(section, key, ""));
    for (const auto& item : before) {
        // The key written is skipped: section and key names compare without letter case.
        IniDocument probe;
        probe.Parse("[" + item.first.first + "]\n" + item.first.second + "=1\n");
        if (probe.ValueExists(section, key)) continue;
        FUZZ_CHECK(changed.Value(item.first.first, item.first.second) == item.second);
    }
    doc.DeleteKey(section, key);
    doc.EraseSection(section);
    return 0;
}
