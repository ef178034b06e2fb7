// The code-database browser on a generated factory database of 10,000 code
// sets: opening it on the factory page (all pages loaded, the window painted),
// and a model filter or a brand filter typed into it (lists rebuilt, the grid
// painted). Target: each under 100 ms.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <filesystem>

#include "codedata/FactoryDatabase.h"
#include "codedata/ProgramGlobals.h"
#include "lib/FactoryDbWriter.h"
#include "platform/AppPaths.h"
#include "ui/browser/BrowserDialogs.h"
#include "ui/browser/BrowserRows.h"
#include "ui/browser/CodeList.h"

using namespace irt;

namespace {

// Ten thousand code sets, spread over ten key-data groups by id % 10.
constexpr int32_t CodeSetCount = 10000;
// A new brand opens at every 20th id, so ids 0–19 fall under "Brand 0", 20–39 under "Brand 1", and
// 10,000 ids give 500 brands; the open benchmark expects exactly this many rows for the first
// brand.
constexpr int32_t ModelsPerBrand = 20;

// Declines every prompt and download, so nothing waits on a user while a browser is timed.
class NoBrowserDialogs : public IBrowserDialogs {
public:
    bool InputRemoteInfo(QWidget*, TDeviceInfo&, const TDeviceInfoLimits&) override { return false; }
    bool UserLogin(QWidget*) override { return false; }
    std::optional<Bytes> DownloadShareFile(QWidget*, const std::string&) override { return std::nullopt; }
    std::optional<Bytes> DownloadShareList(QWidget*) override { return std::nullopt; }
    bool DownloadOwnerDatabase(QWidget*) override { return false; }
    bool CanEditCode() const override { return false; }
    void EditCode(QWidget*, int32_t) override {}
    bool SearchOptions(QWidget*, TBrowserOptions&) override { return false; }
};

// The program's folders in a temporary folder, the factory database generated
// into it and loaded as the program's own.
struct Setup {
    std::filesystem::path dir;
    Setup() {
        static int argc = 1;
        static char name[] = "bench_browser";
        static char* argv[] = {name, nullptr};
        // The offscreen platform lets the widgets paint without a display; the QApplication is
        // never deleted and lives for the whole run.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        new QApplication(argc, argv);
        dir = std::filesystem::temp_directory_path() / ("irt-bench-browser-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "data");
        // These paths are concatenated with file names, so each ends in a slash.
        AppPath = dir.string() + "/";
        UserDataPath = (dir / "user").string() + "/";
        UserConfigPath = (dir / "config").string() + "/";
        TKeysDataGroups groups(10);
        TMDFYFile db;
        for (int t = 0; t < 10; ++t) db.DeviceTypes.push_back({ShortString<8>("TYPE" + std::to_string(t))});
        for (int32_t id = 0; id < CodeSetCount; ++id) {
            // Each code set has three keys, all under PID0001, whose first value is the id's low
            // byte: id 300 gives 44.
            TLFURmtorKeyDataItems items(3);
            for (size_t k = 0; k < items.size(); ++k) {
                items[k].PID = "PID0001";
                items[k].KeyId = uint8_t(k);
                items[k].Values[0] = uint32_t(id & 0xFF);
            }
            groups[size_t(id % 10)].Entries.push_back(WriteRemoteBlob(id, items));
            if (id % ModelsPerBrand == 0)
                db.Brands.push_back({ShortString<28>("Brand " + std::to_string(id / ModelsPerBrand)), id});
            // Brands.size() - 1 is the brand just opened, so id 25 belongs to brand 1; the device
            // type is id % 10.
            db.Models.push_back({int32_t(db.Brands.size()) - 1, ShortString<48>("Model-" + std::to_string(id)),
                                 uint16_t(id % 10), uint16_t(id)});
        }
        SaveKeysDataFile((dir / "data" / "keysData.rif").string(), groups);
        SaveRemoteDbFile((dir / "data" / "remote.db").string(), db);
        // Loaded into the global FactoryDb, which the browser reads.
        FactoryDb.LoadKeysData((dir / "data" / "keysData.rif").string());
        FactoryDb.LoadRemoteDb((dir / "data" / "remote.db").string());
        IgnoreChars = " -.";
        // Built after both files are loaded, using the IgnoreChars value set just above.
        FactoryDb.BuildModelSearchKeys(IgnoreChars);
    }
    // The temporary folder is removed when the static fixture is destroyed.
    ~Setup() { std::filesystem::remove_all(dir); }
};

// The fixture is built on first use, and every later benchmark reuses the same database.
Setup& setup() {
    static Setup s;
    return s;
}

// One stub instance is shared by every browser.
std::shared_ptr<IBrowserDialogs> dialogs() {
    static auto d = std::make_shared<NoBrowserDialogs>();
    return d;
}

void BM_BrowserOpenOnFactoryPage(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        // A fresh browser each iteration, so construction, loading all pages, showing and painting
        // are all timed.
        TfrmCodeList browser(dialogs());
        browser.LoadPages();
        browser.show();
        // Runs the pending show and layout events before the row check and the grab.
        QApplication::processEvents();
        if (browser.Rows(PageFactory)->rowCount() != ModelsPerBrand) state.SkipWithError("the first brand is not listed");
        // grab() renders the widget into a pixmap, which forces a paint.
        benchmark::DoNotOptimize(browser.grab());
    }
}
BENCHMARK(BM_BrowserOpenOnFactoryPage)->Unit(benchmark::kMillisecond);

// A model filter typed and searched: every brand with a match, the first brand's rows.
void BM_BrowserModelFilter(benchmark::State& state) {
    setup();
    // Built and shown once before the loop, so only the filtering is timed.
    TfrmCodeList browser(dialogs());
    browser.LoadPages();
    browser.show();
    QApplication::processEvents();
    // Cycled by n++ % 4.
    const QString texts[] = {"model-12", "MODEL 99", "7", "model-5000"};
    size_t n = 0;
    for (auto _ : state) {
        QLineEdit* edit = browser.Form().Edit2;
        edit->setText(texts[n++ % 4]);
        // setText alone starts no search, so Enter is emulated by emitting returnPressed.
        emit edit->returnPressed();
        QApplication::processEvents();
        if (browser.Rows(PageFactory)->rowCount() == 0) state.SkipWithError("nothing found");
        benchmark::DoNotOptimize(browser.grab());
    }
}
BENCHMARK(BM_BrowserModelFilter)->Unit(benchmark::kMillisecond);

// A brand filter typed: the brand list rebuilt over the 500 brands.
void BM_BrowserBrandFilter(benchmark::State& state) {
    setup();
    TfrmCodeList browser(dialogs());
    browser.LoadPages();
    browser.show();
    QApplication::processEvents();
    // The empty text in the cycle times the list rebuilt with no filter text.
    const QString texts[] = {"b", "brand 1", "brand 49", ""};
    size_t n = 0;
    for (auto _ : state) {
        QLineEdit* edit = browser.Form().Edit3;
        edit->setText(texts[n++ % 4]);
        // QLineEdit does not emit textEdited for setText, so it is emitted by hand, as if the text
        // had been typed.
        emit edit->textEdited(edit->text());
        QApplication::processEvents();
        benchmark::DoNotOptimize(browser.grab());
    }
}
BENCHMARK(BM_BrowserBrandFilter)->Unit(benchmark::kMillisecond);

} // namespace
