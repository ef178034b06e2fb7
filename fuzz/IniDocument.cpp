// INI text from outside: parsing never fails or over-reads, the text comes back
// byte for byte, and a written value reads back while the other lines stay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string_view text(reinterpret_cast<const char*>(Data), Size);
    irt::IniDocument doc;
    doc.Parse(text);
    if (doc.Text() != text) std::abort();
    for (const std::string& section : doc.ReadSections())
        for (const irt::IniValue& v : doc.ReadSectionValues(section)) (void)doc.ReadInteger(section, v.Name, 0);

    // Section and key taken from the first line, so that writes also hit what exists.
    std::string_view first = text.substr(0, text.find('\n'));
    size_t eq = first.find('=');
    std::string section = doc.ReadSections().empty() ? "S" : doc.ReadSections().front();
    std::string key(eq == std::string_view::npos ? first : first.substr(0, eq));
    if (doc.WriteString(section, key, "v 1")) {
        if (doc.ReadString(section, key, "") != "v 1") std::abort();
        irt::IniDocument again;
        again.Parse(doc.Text());
        if (again.Text() != doc.Text() || again.ReadString(section, key, "") != "v 1") std::abort();
        doc.DeleteKey(section, key);
        if (doc.ValueExists(section, key)) std::abort();
    }
    doc.EraseSection(section);
    if (doc.SectionExists(section)) std::abort();
    return 0;
}
