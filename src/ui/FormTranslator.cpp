/*
 * Applies a language's texts to a form: the form's translation lines for a language index are
 * read, each naming a dotted path and a code page 936 value. A one-part path sets a property of
 * the form, FONT.NAME or FONT.Size its font, and "Component.Property" a named child's caption,
 * hint, items, text or size; paths mentioning COLWIDTHS or COL set a grid column's width or
 * heading. Setters choose their action by the Qt type of the object found.
 */
#include "ui/FormTranslator.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include "codedata/FormTranslation.h"
#include "codedata/UiTexts.h"
#include "platform/AppPaths.h"
#include "platform/AsciiCase.h"
#include "platform/IntText.h"
#include "ui/QtText.h"

namespace irt {

namespace {

bool Is(std::string_view a, std::string_view b) { return EqualsNoCaseAscii(a, b); }

bool ContainsNoCase(std::string_view s, std::string_view part) {
    return ToUpperAscii(s).find(ToUpperAscii(part)) != std::string::npos;
}

QObject* FindComponent(QWidget* Form, const QString& Name) {
    if (Name.isEmpty()) return nullptr;
    // Returns the first match of the recursive search; the empty-name check above matters because
    // Qt matches every child when the name is empty.
    for (QObject* o : Form->findChildren<QObject*>(Name, Qt::FindChildrenRecursively)) return o;
    return nullptr;
}

bool SetCaption(QObject* o, const QString& v, bool IsForm) {
    if (IsForm) {
        static_cast<QWidget*>(o)->setWindowTitle(v);
        return true;
    }
    // Actions and menus are tested before the generic QWidget branch, since a QMenu is a widget
    // and would otherwise only get a window title.
    if (auto* a = qobject_cast<QAction*>(o)) return a->setText(v), true;
    if (auto* m = qobject_cast<QMenu*>(o)) return m->setTitle(v), true;
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(v), true;
    if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(v), true;
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(v), true;
    // Walks up every ancestor; indexOf only finds direct pages, so a tab widget further up gives
    // -1 and the walk continues. A widget in no tab gets its window title.
    if (auto* w = qobject_cast<QWidget*>(o)) {
        // A sheet of a page control: its tab text.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
                int i = tabs->indexOf(w);
                if (i >= 0) return tabs->setTabText(i, v), true;
            }
        w->setWindowTitle(v);
        return true;
    }
    return false;
}

bool SetHint(QObject* o, const QString& v) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setToolTip(v);
        a->setStatusTip(v);
        return true;
    }
    if (auto* w = qobject_cast<QWidget*>(o)) {
        w->setToolTip(v);
        w->setStatusTip(v);
        return true;
    }
    return false;
}

bool SetItems(QObject* o, const QString& v) {
    auto* c = qobject_cast<QComboBox*>(o);
    if (!c) return false;
    // The selection is kept by position: with index 3 and only two new items the combo is left
    // with nothing selected (-1).
    int index = c->currentIndex();
    c->clear();
    // Items are split on commas in the encoded bytes, then each is decoded back.
    for (const std::string& part : SplitToStrArray(ToCp936(v), ',')) c->addItem(FromCp936(part));
    c->setCurrentIndex(index < c->count() ? index : -1);
    return true;
}

void SetFontName(QWidget* Form, const QString& Name) {
    QFont f = Form->font();
    f.setFamily(Name);
    Form->setFont(f);
}

// A grid over its own model takes the heading through the model.
bool SetViewColumn(QTableView* View, int32_t Col, const QString& v, bool Width) {
    QAbstractItemModel* m = View->model();
    if (!m || Col < 0 || Col >= m->columnCount()) return false;
    if (!Width) return m->setHeaderData(Col, Qt::Horizontal, v);
    int32_t w = 0;
    // The width must parse as an integer; unlike Width and Height below, a negative one is not
    // refused here.
    if (!TryStrToInt(ToCp936(v), w)) return false;
    View->setColumnWidth(Col, w);
    return true;
}

bool SetColumn(QObject* o, std::string_view Part, const QString& v, bool Width) {
    auto* grid = qobject_cast<QTableWidget*>(o);
    int32_t col = ParseBracketIndex(Part);
    // A QTableWidget is also a QTableView, so it is excluded here to have its heading set through
    // header items.
    if (auto* view = qobject_cast<QTableView*>(o); view && !grid) return SetViewColumn(view, col, v, Width);
    if (!grid || col < 0 || col >= grid->columnCount()) return false;
    if (Width) {
        int32_t w = 0;
        if (!TryStrToInt(ToCp936(v), w)) return false;
        grid->setColumnWidth(col, w);
        return true;
    }
    auto* item = grid->horizontalHeaderItem(col);
    // A column without a header item gets a new one, owned by the grid.
    if (!item) grid->setHorizontalHeaderItem(col, item = new QTableWidgetItem);
    item->setText(v);
    return true;
}

bool SetNamedProperty(QObject* o, std::string_view Prop, const QString& v, bool IsForm) {
    if (Is(Prop, "Caption")) return SetCaption(o, v, IsForm);
    if (Is(Prop, "Hint")) return SetHint(o, v);
    if (Is(Prop, "Items")) return SetItems(o, v);
    if (Is(Prop, "Text")) {
        if (auto* e = qobject_cast<QLineEdit*>(o)) return e->setText(v), true;
        return SetCaption(o, v, IsForm);
    }
    if (Is(Prop, "Width") || Is(Prop, "Height")) {
        auto* w = qobject_cast<QWidget*>(o);
        int32_t n = 0;
        if (!w || !TryStrToInt(ToCp936(v), n) || n < 0) return false;
        // Only one dimension changes; the other keeps the widget's current size.
        Is(Prop, "Width") ? w->resize(n, w->height()) : w->resize(w->width(), n);
        return true;
    }
    return false;
}

} // namespace

// Empty parts are kept, so "a..b" gives three parts and is matched against the three-part rule.
bool SetPropertyText(QWidget* Form, std::string_view Path, const QString& Value) {
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        size_t dot = Path.find('.', start);
        parts.emplace_back(Path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // A single part applies to the form itself, where Caption sets the window title.
    if (parts.size() == 1) return SetNamedProperty(Form, parts[0], Value, true);
    if (parts.size() == 2 && Is(parts[0], "FONT")) {
        if (Is(parts[1], "NAME")) return SetFontName(Form, Value), true;
        if (Is(parts[1], "Size")) {
            int32_t size = 0;
            if (!TryStrToInt(ToCp936(Value), size) || size <= 0) return false;
            QFont f = Form->font();
            f.setPointSize(size);
            Form->setFont(f);
            return true;
        }
        return false;
    }
    QObject* o = FindComponent(Form, FromCp936(parts[0]));
    if (!o) return false;
    if (parts.size() == 2) {
        if (ContainsNoCase(parts[1], "COLWIDTHS")) return SetColumn(o, parts[1], Value, true);
        return SetNamedProperty(o, parts[1], Value, false);
    }
    // With three parts the heading is set whenever the second contains COL; the third part's text
    // is not examined.
    if (parts.size() == 3 && ContainsNoCase(parts[1], "COL")) return SetColumn(o, parts[1], Value, false);
    return false;
}

void ApplyLanguageIndex(QWidget* Form, int32_t LangIndex) {
    const std::string name = ToCp936(Form->objectName());
    // Lines with an empty name or value are skipped, so a blank translation never clears a text; a
    // line that sets nothing is ignored.
    for (const IniValue& line : FormTranslationLines(AppPath, LangIndex, name))
        if (!line.Name.empty() && !line.Value.empty()) SetPropertyText(Form, line.Name, FromCp936(line.Value));
}

void ApplyLanguage(QWidget* Form) {
    const int32_t n = LanguageNumber;
    // LanguageNumber 0 and 1 both give index 0; any other n gives n - 1.
    ApplyLanguageIndex(Form, n == 0 ? 0 : n - 1);
}

} // namespace irt
