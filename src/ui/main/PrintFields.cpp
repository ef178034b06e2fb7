/*
 * Turns print-template field names into text from the current code set and the print settings,
 * builds the built-in sheet's lines, and finds the model's template file. PrintFieldText matches a
 * word inside the field name and reads the decimal digits after it with Number. The helpers then
 * index pages, key slots and NetKeys only after range checks, and return an empty string for
 * anything out of range. GetPrintTemplate prefers the user's own template, copying the matching
 * base template there on first use.
 */
#include "ui/main/PrintFields.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace irt {

namespace {

constexpr size_t MaxFieldText = 255;

// The decimal number that makes up all of Text.
std::optional<int32_t> Number(std::string_view Text) {
    // Empty text, trailing non-digits, overflow and negatives all give nullopt: "12" is 12, "1a"
    // and "-3" are nullopt.
    int32_t v = 0;
    if (Text.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    if (ec != std::errc() || end != Text.data() + Text.size() || v < 0) return std::nullopt;
    return v;
}

bool Enabled(const TCurrCodeInfo& Info, int32_t Key) {
    // Out-of-range or disabled keys are false, so callers may index NetKeys after this.
    return Key >= 0 && size_t(Key) < Info.NetKeys.size() && Info.NetKeys[size_t(Key)].Enabled;
}

std::string SlotName(const TCurrCodeInfo& Info, int32_t Page, int32_t Slot) {
    return Info.HasSlot(Page, Slot) ? Info.KeySlots[size_t(Page)][size_t(Slot)].KeyName.str() : std::string();
}

std::string CustomField(const TCurrCodeInfo& Info, std::string_view Rest) {
    // The first digit is the page and the rest the key: "012" is page 0, key 12. Only pages 0 to 9
    // can be named.
    if (Rest.size() < 2) return {};
    auto page = Number(Rest.substr(0, 1)), key = Number(Rest.substr(1));
    if (!page || !key || *page >= Info.PageCount || !Enabled(Info, *key)) return {};
    const int32_t k = Info.KeySetOffset;
    // With KeySetOffset k above zero, page 0 takes only keys below k, and later pages use key
    // minus k. With k = 40, "145" is page 1 slot 5, "045" is empty, and "130" gives slot -10, so
    // also empty.
    if (k > 0 && *page == 0 && *key >= k) return {};
    const int32_t slot = (k > 0 && *page >= 1) ? *key - k : *key;
    return slot < 0 ? std::string() : SlotName(Info, *page, slot);
}

std::string ShiftField(const TCurrCodeInfo& Info, std::string_view Rest) {
    if (Rest.size() < 2) return {};
    auto page = Number(Rest.substr(0, 1)), key = Number(Rest.substr(1));
    if (!page || !key || *page >= Info.PageCount || !Enabled(Info, *key)) return {};
    // Shift slots follow the page's PageKeyCount plain slots: "23" with PageKeyCount 50 reads page
    // 2, slot 53.
    return SlotName(Info, *page, *key + Info.PageKeyCount);
}

template <typename Field>
std::string PageField(const TCurrCodeInfo& Info, std::string_view Rest, Field Of) {
    auto page = Number(Rest);
    // All of Rest is the page number, bounded by both the code set's page count and the arrays'
    // size.
    return page && *page < Info.PageCount && *page < MaxCodePages ? Of(size_t(*page)) : std::string();
}

} // namespace

std::string PrintFieldText(const TCurrCodeInfo& Info, const TPrintSettings& Settings, std::string_view Name) {
    // The first word found anywhere in the name wins, in this order. The number is read from a
    // fixed offset after the word's length, so "Deskey12" reads key 12 and "Brand3" reads page 3.
    auto has = [&](std::string_view Word) { return Name.find(Word) != std::string_view::npos; };
    auto rest = [&](size_t From) { return Name.size() > From ? Name.substr(From) : std::string_view(); };
    if (has("Deskey")) {
        auto key = Number(rest(6));
        return key && Enabled(Info, *key) ? Info.NetKeys[size_t(*key)].KeyName.str() : std::string();
    }
    if (has("Custom")) return CustomField(Info, rest(6));
    if (has("Shift")) return ShiftField(Info, rest(5));
    if (has("Page")) return PageField(Info, rest(4), [&](size_t p) { return Info.PageNames[p].str(); });
    if (has("Company")) return Settings.Company;
    if (has("Address")) return Settings.Address;
    if (has("Contact")) return Settings.Contact;
    if (has("Brand")) return PageField(Info, rest(5), [&](size_t p) { return Info.Brand[p].str(); });
    if (has("Model")) return PageField(Info, rest(5), [&](size_t p) { return Info.Model[p].str(); });
    if (has("KVTM")) return Settings.ModelName;
    return {};
}

void CopyFieldText(const std::string& Text, char* Buffer, int32_t Size) {
    if (!Buffer || Size <= 0) return;
    // Room is always left for the zero: a Size of 1 gets an empty string, and longer text is cut
    // at 255 characters.
    const size_t n = std::min({Text.size(), MaxFieldText, size_t(Size) - 1});
    std::copy_n(Text.data(), n, Buffer);
    Buffer[n] = '\0';
}

std::string TemplateNamePart(std::string_view ModelName) {
    std::string out;
    // "A/B.1" becomes "A_B_1", so the name cannot leave OwnFolder.
    for (char c : ModelName) out += (c == '/' || c == '\\' || c == '.' || c == ':' || c == '\0') ? '_' : c;
    return out;
}

std::optional<std::string> GetPrintTemplate(const std::string& BaseFolder, const std::string& OwnFolder,
                                            std::string_view ModelName, int32_t PageCount) {
    namespace fs = std::filesystem;
    // Fewer than five pages use pm4.frf; five or more use pm6.frf.
    const fs::path base = fs::path(BaseFolder) / (PageCount < 5 ? "pm4.frf" : "pm6.frf");
    const fs::path own = fs::path(OwnFolder) / ("pm" + TemplateNamePart(ModelName) + ".frf");
    std::error_code ec;
    // An existing own template wins even when the base template is missing.
    if (fs::exists(own, ec)) return own.string();
    if (!fs::exists(base, ec)) return std::nullopt;
    // A failed copy is only noted in ec; the base path is returned if the own file still does not
    // exist.
    fs::copy_file(base, own, fs::copy_options::overwrite_existing, ec);
    return fs::exists(own, ec) ? own.string() : base.string();
}

std::vector<std::string> PrintSheetLines(const TCurrCodeInfo& Info, const TPrintSettings& Settings) {
    std::vector<std::string> lines{Settings.ModelName};
    for (const std::string& l : {Settings.Company, Settings.Address, Settings.Contact})
        if (!l.empty()) lines.push_back(l);
    // The KeySlots bound keeps the page index within the slot table even if PageCount is larger.
    for (int32_t pg = 0; pg < Info.PageCount && size_t(pg) < Info.KeySlots.size(); ++pg) {
        const size_t i = size_t(pg);
        // An empty string marks a blank line before each page.
        lines.emplace_back();
        lines.push_back(Info.PageNames[i].str() + ": " + Info.Brand[i].str() + " " + Info.Model[i].str());
        for (int32_t k = 0; k < int32_t(Info.KeySlots[i].size()); ++k) {
            if (!Info.IsSlotAssigned(pg, k)) continue;
            const std::string own = Info.KeySlots[i][size_t(k)].KeyName.str();
            lines.push_back("    " + (own.empty() ? Info.GetKeyDisplayName(pg, k) : own));
        }
    }
    return lines;
}

} // namespace irt
