// The browser on a user database that cannot be read or written: the user is
// told, is offered to set a damaged file aside, and no store fails silently.

#include <gtest/gtest.h>

#include "ui/BrowserFixture.h"
#include "ui/MyDatabaseFiles.h"

namespace irt::test {
namespace {

class BrowserOnBadFile : public BrowserTest {
protected:
    // The first usable factory model chosen on the factory page.
    void chooseFactoryModel() {
        auto& f = browser->Form();
        const int32_t model = firstUsableModel();
        const TMDFYModel& m = FactoryDb.RemoteDb().Models[size_t(model)];
        f.PageControl1->setCurrentIndex(PageFactory);
        TListPage& fp = browser->Pages().FactoryPage;
        for (size_t i = 0; i < fp.Brands.size(); ++i)
            if (fp.Brands[i].BrandIndex == m.BrandIndex) f.ListBox1->setCurrentRow(int(i));
        TBrowserRows* rows = browser->Rows(PageFactory);
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->IdAt(r) == model) f.tsGrid2->setCurrentIndex(rows->index(r, 0));
    }
    std::string path = MyDatabaseWritePath();
};

TEST_F(BrowserOnBadFile, ADamagedFileIsToldAndCanBeSetAside) {
    DamageUserDatabase();
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::No};
    browser->LoadPages();
    EXPECT_EQ(boxes->Shown, std::vector<std::string>{DamagedOffer(path)});
    EXPECT_EQ(browser->Rows(PageMy)->rowCount(), 0);
    browser->Form().PageControl1->setCurrentIndex(PageMy);
    SaveScreenshot(*browser, "browser-damaged-my-database");

    // A store from the factory page says it too; setting the file aside stores into a new one.
    chooseFactoryModel();
    boxes->Shown.clear();
    boxes->Answers = {TMsgAnswer::Yes};
    browser->Action("actAddToMydata")->trigger();
    ASSERT_EQ(boxes->Shown.size(), 2u);
    EXPECT_EQ(boxes->Shown[0], DamagedOffer(path));
    EXPECT_EQ(boxes->Shown[1], GetLangText(25));
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    TFileMyDataItems items;
    ASSERT_EQ(LoadMyDatabase(items), MyDbOk);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(browser->Rows(PageMy)->rowCount(), 1);
}

TEST_F(BrowserOnBadFile, AFileThatCannotBeWrittenIsTold) {
    std::filesystem::create_directories(path);
    chooseFactoryModel();
    boxes->Shown.clear();
    browser->Action("actAddToMydata")->trigger();
    ASSERT_FALSE(boxes->Shown.empty());
    EXPECT_EQ(boxes->Shown.back(), GetLangText(MyDatabaseNotWrittenText, path));
    EXPECT_NE(boxes->Shown.back(), GetLangText(25));
}

} // namespace
} // namespace irt::test
