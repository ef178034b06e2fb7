// The README's "What it does not do" stays true as commands get connected: a
// window command it names in double quotes must be one the window leaves
// disabled as not available yet. A command that gets connected fails this test
// until the README stops naming it.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "codedata/UiTexts.h"
#include "support/TempDir.h"
#include "ui/NoMainDialogs.h"
#include "ui/QtText.h"
#include "ui/UiFixtures.h"

namespace irt::test {
namespace {

constexpr int32_t TxtNotYetAvailable = 263;

std::string DoesNotDoSection() {
    std::ifstream in(std::string(IRT_TESTS_DIR) + "/../README.md");
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t start = text.find("\n## What it does not do\n");
    if (start == std::string::npos) return {};
    const size_t end = text.find("\n## ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The texts between double quotes, line breaks taken as spaces.
std::set<std::string> QuotedTexts(std::string Text) {
    for (char& c : Text)
        if (c == '\n') c = ' ';
    std::set<std::string> quoted;
    for (size_t open = Text.find('"'); open != std::string::npos;) {
        const size_t close = Text.find('"', open + 1);
        if (close == std::string::npos) break;
        quoted.insert(Text.substr(open + 1, close - open - 1));
        open = Text.find('"', close + 1);
    }
    return quoted;
}

TEST(ReadmeTruth, TheDoesNotDoSectionNamesNoConnectedCommand) {
    const std::string section = DoesNotDoSection();
    ASSERT_FALSE(section.empty()) << "README.md has no \"What it does not do\" section";
    const std::set<std::string> named = QuotedTexts(section);
    ProgramFolder folder;
    std::string error;
    std::unique_ptr<TfrmCat> window =
        StartOnShippedCopy(folder.root(), std::make_shared<NoMainDialogs>(), std::make_shared<ScriptedBoxes>(), error);
    ASSERT_TRUE(window) << error;
    const QString notYet = LangText(TxtNotYetAvailable);
    int commands = 0;
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->menu() || a->isSeparator()) continue; // a menu's title is no command
        QString text = a->text();
        text.remove(QRegularExpression("&(?=[^&])"));
        text.remove(QRegularExpression("\\.\\.\\.$"));
        if (text.isEmpty()) continue;
        ++commands;
        if (!named.count(text.toStdString())) continue;
        EXPECT_FALSE(a->isEnabled()) << "README says the program does not do \"" << text.toStdString()
                                     << "\", but the window connects it";
        EXPECT_TRUE(a->toolTip().endsWith(notYet)) << text.toStdString() << ": " << a->toolTip().toStdString();
    }
    EXPECT_GT(commands, 20) << "the window's commands were found";
    window.reset();
    SetMessageBoxes(nullptr);
    ReleaseLangTexts();
}

} // namespace
} // namespace irt::test
