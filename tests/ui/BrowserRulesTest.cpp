/*
 * Tests the browser's filtering rules, with no widgets involved. The rules covered are filter
 * preparation, brand, model and name matching, whole-character matching of double-byte text, and
 * the device-type check list. They also include building brand lists, model rows and candidate
 * code sets from a factory database, a user-database index, owner items and shared items. Each
 * page test fills a TPageQuery (type checks, brand and model filters, ignored characters, result
 * list) or passes equivalent arguments, then compares the returned indices. The two fixtures build
 * small in-memory databases so that every expected index can be traced by hand.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "codedata/CodeNumbers.h"
#include "ui/browser/BrowserRules.h"

namespace irt::test {
namespace {

// Three device types; brands SONY and its alias SONY-ALT share their first model.
TMDFYFile FactoryFixture() {
    TMDFYFile db;
    // Type indices follow push order: 0 TV, 1 DVD, 2 SAT; a TTypeChecks built from these names
    // puts them at items 1 to 3, after its item 0.
    for (const char* t : {"TV", "DVD", "SAT"}) db.DeviceTypes.push_back(TMDFYDeviceType{ShortString<8>(t)});
    auto brand = [](const char* name, int32_t first) {
        TMDFYBrand b;
        b.Name = name;
        b.FirstModel = first;
        return b;
    };
    // The blanks around Acme are kept here so that the trimming of list entries can be seen;
    // SONY-ALT owns no model of its own and reaches models 2 to 4 through FirstModel.
    db.Brands = {brand("  Acme ", 0), brand("SONY", 2), brand("SONY-ALT", 2), brand("Philips", 5)};
    auto model = [](int32_t brand, const char* name, uint16_t type, uint16_t code) {
        TMDFYModel m;
        m.BrandIndex = brand;
        m.Name = name;
        m.DeviceTypeIndex = type;
        m.CodeId = code;
        return m;
    };
    // Models 0-1 belong to brand 0, models 2-4 to brand 1 and model 5 to brand 3, so each brand's
    // models form one contiguous run starting at its FirstModel.
    db.Models = {model(0, "A-100", 0, 10), model(0, "A 200", 1, 11), model(1, "KV-29", 0, 20),
                 model(1, "RM.ED", 0, 21),  model(1, "DVP 1", 1, 22), model(3, "42PF", 0, 30)};
    // Search keys must be built after Models is filled; with " -." ignored, "RM.ED" gets the key
    // "RMED", which the "rmed" search below relies on.
    BuildModelSearchKeys(" -.", db);
    return db;
}

TEST(BrowserRulesTest, FilterTextsAndMatchingRules) {
    // PrepareFilter trims and upper-cases, while the owner filter keeps its blanks.
    EXPECT_EQ(PrepareFilter("  sony "), "SONY");
    EXPECT_EQ(PrepareOwnerFilter(" ab "), " AB ");
    struct Case {
        const char* brand;
        const char* filter;
        bool left, passes;
    };
    // Brands are compared upper-cased against a filter that is taken as given, so an unprepared
    // lower-case filter never matches; left means prefix only, and an empty filter passes.
    for (const Case& c : std::initializer_list<Case>{{"Sony", "SO", true, true},
                                                     {"Sony", "ON", true, false},
                                                     {"Sony", "ON", false, true},
                                                     {"Sony", "", true, true},
                                                     {"Sony", "so", true, false}})
        EXPECT_EQ(BrandPasses(c.brand, c.filter, c.left), c.passes) << c.brand << "/" << c.filter;
    // The model rule: the name as stored, else the search key; empty matches nothing.
    EXPECT_TRUE(MatchFactoryModel("KV-29", "KV29", "KV-2"));
    EXPECT_TRUE(MatchFactoryModel("KV-29", "KV29", "KV29"));
    // The stored name is compared as stored, so lower case misses an upper-case filter, and an
    // empty search key matches nothing.
    EXPECT_FALSE(MatchFactoryModel("kv-29", "", "KV"));
    EXPECT_FALSE(MatchFactoryModel("KV-29", "KV29", ""));
    // A model stored in mixed case is found by its name as typed.
    EXPECT_FALSE(MatchFactoryModel("Kv-29x", "KV29X", "KV-29"));
    // The fourth argument strips ignored characters from the filter: "KV-29" becomes "KV29", found
    // in the key "KV29X".
    EXPECT_TRUE(MatchFactoryModel("Kv-29x", "KV29X", "KV-29", " -."));
    EXPECT_FALSE(MatchFactoryModel("Kv-29x", "KV29X", "--", "-")) << "nothing left to look for";
    // The name rule: the ignored characters only when there are any.
    EXPECT_TRUE(MatchNameIgnoring("rm-ed 1", "RM-ED", ""));
    EXPECT_TRUE(MatchNameIgnoring("rm-ed 1", "RMED", "-"));
    EXPECT_FALSE(MatchNameIgnoring("rm-ed 1", "RMED", ""));
    EXPECT_FALSE(MatchNameIgnoring("rm-ed 1", "", "-"));
    // A shared brand stored in lower case is not found: the filter is upper-cased, the brand not.
    EXPECT_FALSE(SharedBrandPasses("sony", PrepareFilter("sony"), true));
    EXPECT_TRUE(SharedBrandPasses("SONY", PrepareFilter("on"), false));
    EXPECT_FALSE(SharedBrandPasses("SONY", PrepareFilter("on"), true));
}

// A double-byte filter matches whole characters only: "\xA1\xB0" is a character of
// its own, and also the trail byte of one character with the lead byte of the next.
TEST(BrowserRulesTest, FiltersMatchWholeCharacters) {
    const std::string two = "\xB0\xA1\xB0\xA1", across = "\xA1\xB0", whole = "\xB0\xA1";
    const std::string named = "AB" + across + "CD";
    struct Case {
        const char* what;
        bool got, expected;
    } cases[] = {
        {"brand, anywhere, across", BrandPasses(two, across, false), false},
        {"brand, anywhere, whole", BrandPasses(two, whole, false), true},
        {"brand, own character", BrandPasses(named, across, false), true},
        {"shared brand, across", SharedBrandPasses(two, across, false), false},
        {"factory model, across", MatchFactoryModel(two, "", across), false},
        {"factory search key, across", MatchFactoryModel("X", two, across), false},
        {"factory model, whole", MatchFactoryModel(two, "", whole + whole), true},
        {"name, across", MatchNameIgnoring(two, across, ""), false},
        {"name ignoring, across", MatchNameIgnoring("-" + two, across, "-"), false},
        {"name, own character", MatchNameIgnoring(named, across, ""), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    TTypeChecks types;
    // Item 1 is this one type; a page name checks a type only when it holds the type's name as
    // whole characters.
    types.Reset({across});
    types.SelectByPageName(two);
    EXPECT_FALSE(types.Checked(1)) << "a page name does not hold the type across two characters";
    types.SelectByPageName(named);
    EXPECT_TRUE(types.Checked(1));
}

TEST(BrowserRulesTest, TypeCheckListToggles) {
    TTypeChecks t;
    // Reset checks every item, including item 0, which stands for all types.
    t.Reset({"TV", "DVD"});
    EXPECT_TRUE(t.Checked(0) && t.Checked(1) && t.Checked(2));
    t.Toggle(1, false);
    EXPECT_FALSE(t.Checked(0));
    // PassesIndex takes a type index, so type 0 is item 1.
    EXPECT_FALSE(t.PassesIndex(0));
    EXPECT_TRUE(t.PassesIndex(1));
    t.Toggle(2, false); // the last checked item: item 0 stays unchecked
    EXPECT_FALSE(t.Checked(0));
    EXPECT_FALSE(t.PassesIndex(1));
    t.Toggle(1, true);
    t.Toggle(2, true); // all others checked: item 0 checked
    EXPECT_TRUE(t.Checked(0));
    t.Toggle(0, false);
    EXPECT_FALSE(t.Checked(1) || t.Checked(2));
    EXPECT_TRUE(t.PassesName("SAT")) << "a type not in the list passes on the owner and shared pages";
    // The blanks around " TV " are ignored, so it is found as TV, which is unchecked; had it
    // counted as unknown, it would have passed.
    EXPECT_FALSE(t.PassesName(" TV "));
    // Matching ignores case, and after a page-name selection item 0 stays unchecked even when
    // every type is checked.
    t.SelectByPageName("tv/dvd");
    EXPECT_FALSE(t.Checked(0));
    EXPECT_TRUE(t.Checked(1) && t.Checked(2));
    t.SelectByPageName("SAT");
    EXPECT_FALSE(t.Checked(1) || t.Checked(2));
}

TEST(BrowserRulesTest, FactoryBrandsModelsAndAliases) {
    TMDFYFile db = FactoryFixture();
    TTypeChecks types;
    types.Reset({"TV", "DVD", "SAT"});
    TPageQuery q;
    q.Types = &types;
    EXPECT_EQ(FillFactoryBrands(db, q).size(), 4u);
    q.Brand = "SO";
    // "SO" is a prefix of only the two SONY entries; each entry keeps its index in db.Brands.
    EXPECT_EQ(FillFactoryBrands(db, q), (TBrandEntries{{"SONY", 1}, {"SONY-ALT", 2}}));
    q.Brand.clear();
    EXPECT_EQ(FillFactoryBrands(db, q).front().Name, "Acme") << "entries are trimmed";
    // Both alias brands show the same models; the run stops at the next brand.
    EXPECT_EQ(FillFactoryModels(db, 1, q), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(FillFactoryModels(db, 2, q), (std::vector<int32_t>{2, 3, 4}));
    // Found through the search key only (the dot is ignored).
    q.Model = PrepareFilter("rmed");
    EXPECT_EQ(FillFactoryBrandsByModel(db, q), (TBrandEntries{{"SONY", 1}, {"SONY-ALT", 2}}));
    EXPECT_EQ(FillFactoryModels(db, 1, q), (std::vector<int32_t>{3}));
    // The type check removes a model; a type-filtered model does not end the run.
    q.Model.clear();
    // Item 2 is DVD, so models 1 and 4 drop out; model 5 still follows, because a filtered model
    // does not end the run.
    types.Toggle(2, false); // DVD
    EXPECT_EQ(FillFactoryModels(db, 1, q), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(FillFactoryModels(db, 0, q), (std::vector<int32_t>{0}));
    types.Toggle(2, true);
    // The result check.
    std::vector<int32_t> results{21, 30};
    q.Results = &results;
    EXPECT_EQ(FillFactoryBrandsByModel(db, q),
              (TBrandEntries{{"SONY", 1}, {"SONY-ALT", 2}, {"Philips", 3}}));
    EXPECT_EQ(FillFactoryModels(db, 1, q), (std::vector<int32_t>{3}));
    char expected[8];
    // The code text is a "0" followed by the four-digit display number of model 5's CodeId.
    std::snprintf(expected, sizeof expected, "0%04d", int(CodeIdToDisplayNumber(30)));
    EXPECT_EQ(FactoryCodeText(db, 5), expected);
    // An index past the model table gives an empty text rather than failing.
    EXPECT_EQ(FactoryCodeText(db, 99), "");
}

TEST(BrowserRulesTest, FactoryRowsSurviveBadIndices) {
    TMDFYFile db = FactoryFixture();
    TMDFYBrand broken;
    broken.Name = "Broken";
    broken.FirstModel = 99;
    db.Brands.push_back(broken);
    // No fixture model has code 0, so a hit on result 0 could only come from this model, whose
    // brand index lies past the brand table.
    db.Models.push_back({}); // brand 0 far from its run
    db.Models.back().BrandIndex = 77;
    TPageQuery q;
    // Brand 4's FirstModel 99 lies past the model table, and a negative brand index also yields no
    // rows.
    EXPECT_TRUE(FillFactoryModels(db, 4, q).empty());
    EXPECT_TRUE(FillFactoryModels(db, -1, q).empty());
    q.Model = "";
    std::vector<int32_t> results{0};
    q.Results = &results;
    EXPECT_TRUE(FillFactoryBrandsByModel(db, q).empty()) << "a brand index beyond the table is skipped";
}

TEST(BrowserRulesTest, FactoryCandidatesTakeEachCodeOnce) {
    TMDFYFile db = FactoryFixture();
    // Now codes 20 and 21 each appear once among SONY's models 2 to 4, while code 20 appears twice
    // overall.
    db.Models[4].CodeId = 20; // same remote as KV-29
    TPageQuery q;
    TSCStructs c = BuildFactoryCandidates(db, q);
    // Six models carry five distinct codes; in model order these are 10, 11, 20, 21, 30, so c[2]
    // is code 20, and its TypeOrRecord is the device type of model 2, the first model with that
    // code.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[2].CodeNumber, 20);
    EXPECT_EQ(c[2].TypeOrRecord, 0);
    // Only SONY-ALT has the prefix "SONY-A"; its run gives codes 20, 21, 20, which reduce to two
    // candidates.
    q.Brand = "SONY-A"; // the alias lets SONY's models in
    c = BuildFactoryCandidates(db, q);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].CodeNumber, 21);
    q.Brand.clear();
    // Only "A-100" and "A 200" contain an A.
    q.Model = "A";
    EXPECT_EQ(BuildFactoryCandidates(db, q).size(), 2u);
}

TMyDbIndex UserFixture() {
    TFileMyDataItems items(3);
    // Records 0 and 2 share the brand Acme, while record 1 is Zeta, the only DVD.
    const char* brands[] = {"Acme", "Zeta", "Acme"};
    const char* models[] = {"rm-1", "z.9", "RM 2"};
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].Number = std::to_string(i + 1);
        items[i].DeviceType = i == 1 ? "DVD" : "TV";
        items[i].Brand = brands[i];
        items[i].Model = models[i];
    }
    TMyDbIndex index;
    BuildMyDbIndex(items, index);
    return index;
}

TEST(BrowserRulesTest, UserPageAndCandidates) {
    TMyDbIndex index = UserFixture();
    TTypeChecks types;
    std::vector<std::string> names;
    for (const auto& t : index.DeviceTypes) names.push_back(t.Name.str());
    types.Reset(names);
    TPageQuery q;
    q.Types = &types;
    q.IgnoreChars = "- .";
    // The duplicate Acme records collapse into one brand entry.
    TBrandEntries brands = FillMyBrands(index, q);
    ASSERT_EQ(brands.size(), 2u);
    std::vector<int32_t> rows = FillMyModels(index, brands[0].BrandIndex, q);
    ASSERT_EQ(rows.size(), 2u);
    // With "- ." ignored, "RM 2" reads RM2, but "rm-1" does not.
    q.Model = PrepareFilter("rm2");
    EXPECT_EQ(FillMyBrandsByModel(index, q).size(), 1u);
    rows = FillMyModels(index, brands[0].BrandIndex, q);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(index.Models[size_t(rows[0])].RecordIndex, 2);
    TSCStructs c = BuildMyCandidates(index, q);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].TypeOrRecord, 2);
    // The candidate's record is index 2, and its code number matches that record's Number, "3".
    EXPECT_EQ(c[0].CodeNumber, 3);
    q.Model.clear();
    // The result list holds record numbers, so 2 keeps record 1 (Zeta).
    std::vector<int32_t> results{2};
    q.Results = &results;
    c = BuildMyCandidates(index, q);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].TypeOrRecord, 1);
}

TEST(BrowserRulesTest, OwnerGridNeedsThreeCharactersUnlessListingAll) {
    TShareFileCtrlListArr items(3);
    items[0].ShareId = 7, items[0].DeviceType = "TV", items[0].Brand = "SONY", items[0].Model = "KV";
    items[1].ShareId = 8, items[1].DeviceType = " DVD", items[1].Brand = "LG", items[1].Model = "DV-1";
    items[2].ShareId = 9, items[2].DeviceType = "TV", items[2].Brand = "SONYX", items[2].Model = "A";
    TTypeChecks types;
    // Type names are trimmed and made distinct in order of first appearance.
    types.Reset(DistinctTypeNames(items));
    EXPECT_EQ(types.Names(), (std::vector<std::string>{"TV", "DVD"}));
    // Without listing all, a filter must hold three characters: "SO" lists nothing, while "SON"
    // lists SONY and SONYX.
    EXPECT_TRUE(FillOwnerGrid(items, PrepareOwnerFilter("so"), false, types, "").empty());
    EXPECT_EQ(FillOwnerGrid(items, PrepareOwnerFilter("son"), false, types, ""), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(FillOwnerGrid(items, "", true, types, "").size(), 3u);
    EXPECT_EQ(FillOwnerGrid(items, "DV1", true, types, "-"), (std::vector<int32_t>{1}));
    types.Toggle(1, false);
    // Item 1 is TV, so only the DVD entry is left.
    EXPECT_EQ(FillOwnerGrid(items, "", true, types, ""), (std::vector<int32_t>{1}));
}

TEST(BrowserRulesTest, SharedBrandsAndModels) {
    TShareDataItems items(4);
    const char* brands[] = {"SONY", "sony", "SONY", "LG"};
    const char* models[] = {"KV-1", "KV-2", "RM-3", "KV-9"};
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].ShareId = int32_t(i + 100);
        items[i].DeviceType = "TV";
        items[i].Brand = brands[i];
        items[i].Model = models[i];
    }
    // Brands are made distinct by exact text, so SONY and sony are listed separately.
    EXPECT_EQ(FillSharedBrands(items, "", true), (std::vector<std::string>{"SONY", "sony", "LG"}));
    EXPECT_EQ(FillSharedBrands(items, PrepareFilter("so"), true), (std::vector<std::string>{"SONY"}));
    TTypeChecks types;
    types.Reset(DistinctTypeNames(items));
    TPageQuery q;
    q.Types = &types;
    q.Model = PrepareFilter("kv");
    EXPECT_EQ(FillSharedBrandsByModel(items, q), (std::vector<std::string>{"SONY", "sony", "LG"}));
    // The model filter drops item 2 (RM-3), which leaves only item 0 under SONY.
    EXPECT_EQ(FillSharedModels(items, "SONY", q), (std::vector<int32_t>{0}));
    q.Model.clear();
    EXPECT_EQ(FillSharedModels(items, "SONY", q), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(FillSharedModels(items, "Sony", q).empty()) << "the brand is compared exactly";
}

} // namespace
} // namespace irt::test
