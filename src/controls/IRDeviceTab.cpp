/*
 * Paints the device pages as a row of tabs. Each column shows the device name with code, brand and
 * model rows below it, and clicking selects the active page. In editable mode (IRReadOnly false),
 * SetPageCount gives each page a borderless QLineEdit for its code; in read-only mode the code is
 * kept as text and painted. IRReadOnly must be set before SetPageCount, which builds the edits.
 * Setters compare before storing and repaint only on change. updating_ stops programmatic text
 * changes and focus moves from echoing back as CodeChange or another page switch.
 */
#include "controls/IRDeviceTab.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "controls/ControlPalette.h"
#include "controls/DeviceTabLayout.h"

namespace irt {

namespace {

void setEditColors(QLineEdit* e, const QColor& Back, const QColor& Text) {
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, Back);
    pal.setColor(QPalette::Text, Text);
    e->setPalette(pal);
}

// The style's colours: the active page as an input field, the others as the window.
QColor ActiveBack(const QWidget* W) { return W->palette().color(QPalette::Base); }
QColor InactiveBack(const QWidget* W) { return W->palette().color(QPalette::Button); }
QColor LineColor(const QWidget* W) { return W->palette().color(QPalette::Mid); }

} // namespace

TIRDeviceTab::TIRDeviceTab(QWidget* Parent) : QWidget(Parent) {
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TIRDeviceTab::minimumSizeHint() const {
    // Right edge of the last column plus 2, by the header plus three rows.
    return QSize(DeviceTabLayout::ColumnLeft(GetPageCount()) + 2, DeviceTabLayout::HeaderBottom(IRReadOnly) + 3 * rowHeight());
}

int TIRDeviceTab::rowHeight() const { return DeviceTabLayout::RowHeight(QFontMetrics(font()).height()); }

void TIRDeviceTab::SetPageCount(int Count) {
    // The old edits are deleted before the pages are reset; a negative count gives no pages.
    for (auto& p : pages_) delete p.CodeEdit;
    pages_.assign(size_t(std::max(Count, 0)), TIrDvSprites{});
    updateGeometry();
    if (!IRReadOnly) {
        for (int i = 0; i < int(pages_.size()); ++i) {
            auto* e = new QLineEdit(this);
            e->setGeometry(DeviceTabLayout::EditLeft(i), DeviceTabLayout::EditTop, DeviceTabLayout::EditWidth,
                           DeviceTabLayout::EditHeight);
            e->setFrame(false);
            QFont f = font();
            f.setBold(true);
            e->setFont(f);
            // eventFilter reads this property to learn which page the edit belongs to.
            e->setProperty("pageIndex", i);
            setEditColors(e, i == tabActive_ ? ActiveBack(this) : InactiveBack(this), palette::Green);
            e->installEventFilter(this);
            connect(e, &QLineEdit::textChanged, this, [this](const QString&) {
                // Reports the active page's edit text with tabActive_, and stays silent while
                // updating_ marks a programmatic change.
                if (updating_ || !valid(tabActive_) || !pages_[size_t(tabActive_)].CodeEdit) return;
                emit CodeChange(pages_[size_t(tabActive_)].CodeEdit->text(), tabActive_);
            });
            connect(e, &QLineEdit::editingFinished, this, [this, i] { emit CodeEditFinished(i); });
            e->setEnabled(isEnabled());
            e->show();
            pages_[size_t(i)].CodeEdit = e;
        }
    }
    update();
}

void TIRDeviceTab::setEditText(QLineEdit* Edit, const QString& Text) {
    // Equal text is skipped so that no textChanged fires. updating_ keeps a real change from
    // emitting CodeChange.
    if (!Edit || Edit->text() == Text) return;
    updating_ = true;
    Edit->setText(Text);
    updating_ = false;
}

void TIRDeviceTab::SetPageTexts(const QString& Code, const QString& Brand, const QString& Model, int Index) {
    if (!valid(Index)) return;
    auto& p = pages_[size_t(Index)];
    bool changed = p.Brand != Brand || p.Model != Model;
    if (IRReadOnly) {
        // In read-only mode a new code needs a repaint; an edit repaints itself.
        changed = changed || p.CodeText != Code;
        p.CodeText = Code;
    } else {
        setEditText(p.CodeEdit, Code);
    }
    p.Brand = Brand;
    p.Model = Model;
    if (changed) update();
}

void TIRDeviceTab::SetBrandModel(const QString& Brand, const QString& Model, int Index) {
    if (!valid(Index)) return;
    auto& p = pages_[size_t(Index)];
    if (p.Brand == Brand && p.Model == Model) return;
    p.Brand = Brand;
    p.Model = Model;
    update();
}

void TIRDeviceTab::SetDeviceName(int Index, const QString& Name) {
    if (!valid(Index) || pages_[size_t(Index)].DeviceName == Name) return;
    pages_[size_t(Index)].DeviceName = Name;
    update();
}

void TIRDeviceTab::SetBrand(int Index, const QString& Brand) {
    if (!valid(Index) || pages_[size_t(Index)].Brand == Brand) return;
    pages_[size_t(Index)].Brand = Brand;
    update();
}

void TIRDeviceTab::SetModel(int Index, const QString& Model) {
    if (!valid(Index) || pages_[size_t(Index)].Model == Model) return;
    pages_[size_t(Index)].Model = Model;
    update();
}

void TIRDeviceTab::SetCode(int Index, const QString& Code) {
    if (!valid(Index)) return;
    auto& p = pages_[size_t(Index)];
    if (IRReadOnly) {
        if (p.CodeText == Code) return;
        p.CodeText = Code;
        update();
    } else {
        setEditText(p.CodeEdit, Code);
    }
}

void TIRDeviceTab::SetCodeColor(int Index, const QColor& Color) {
    // Only editable pages have an edit. Its background is kept so the active shading survives.
    if (!valid(Index) || IRReadOnly || !pages_[size_t(Index)].CodeEdit) return;
    QLineEdit* e = pages_[size_t(Index)].CodeEdit;
    if (e->palette().color(QPalette::Text) == Color) return;
    setEditColors(e, e->palette().color(QPalette::Base), Color);
}

void TIRDeviceTab::SetPageEdited(int Index, bool Edited) {
    if (!valid(Index) || pages_[size_t(Index)].Edited == Edited) return;
    pages_[size_t(Index)].Edited = Edited;
    update();
}

void TIRDeviceTab::SetTabActive(int Value) {
    // Read-only tabs have no active page. The comparison uses the value before clamping.
    if (IRReadOnly || Value == tabActive_) return;
    tabActive_ = DeviceTabLayout::ClampActive(Value, GetPageCount());
    update();
    for (int i = 0; i < GetPageCount(); ++i) {
        QLineEdit* e = pages_[size_t(i)].CodeEdit;
        if (!e) continue;
        bool active = i == tabActive_;
        setEditColors(e, active ? ActiveBack(this) : InactiveBack(this), e->palette().color(QPalette::Text));
        if (active && parentWidget() && parentWidget()->isVisible()) {
            // updating_ keeps the FocusIn this causes from re-entering SetTabActive through
            // eventFilter.
            updating_ = true;
            e->setFocus();
            updating_ = false;
        }
    }
    emit PageChanged();
}

bool TIRDeviceTab::eventFilter(QObject* Watched, QEvent* Event) {
    auto* e = qobject_cast<QLineEdit*>(Watched);
    if (e) {
        int page = e->property("pageIndex").toInt();
        switch (Event->type()) {
        case QEvent::FocusIn:
            // Focus moved by the user switches pages; focus set by SetTabActive does not.
            if (!updating_) SetTabActive(page);
            break;
        case QEvent::MouseButtonPress:
            emit Clicked();
            SetTabActive(page);
            break;
        case QEvent::MouseButtonDblClick:
            emit DoubleClicked(e);
            break;
        default:
            break;
        }
    }
    // The base result is returned, so the edit still handles every event it watched.
    return QWidget::eventFilter(Watched, Event);
}

void TIRDeviceTab::mousePressEvent(QMouseEvent* Event) {
    // A click outside the edits picks the column under it; PageAtX gives -1 outside any column.
    int page = DeviceTabLayout::PageAtX(int(Event->position().x()), GetPageCount(), IRReadOnly);
    if (page >= 0) SetTabActive(page);
}

void TIRDeviceTab::changeEvent(QEvent* Event) {
    QWidget::changeEvent(Event);
    if (Event->type() != QEvent::EnabledChange) return;
    // The edits follow the tab's enabled state.
    for (auto& p : pages_)
        if (p.CodeEdit) p.CodeEdit->setEnabled(isEnabled());
}

void TIRDeviceTab::drawText(QPainter& p, QRect r, const QString& Text, bool Centred, bool Bold, bool Red) {
    // Blank text draws nothing.
    if (Text.trimmed().isEmpty()) return;
    QFont f = font();
    f.setBold(Bold);
    p.setFont(f);
    p.setPen(Red ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText));
    int h = QFontMetrics(f).height();
    // Centres one text line vertically. For top 30, bottom 49 and h 16, the line starts at
    // (30+49+1-16)/2=32. Red uses the palette's Highlight colour.
    int top = (r.top() + r.bottom() + 1 - h) / 2;
    QRect line(r.left(), top, r.width(), h);
    p.drawText(line, (Centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextExpandTabs, Text);
}

void TIRDeviceTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int h = rowHeight();
    const int y0 = DeviceTabLayout::HeaderBottom(IRReadOnly);
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (int i = 0; i < GetPageCount(); ++i) {
        const auto& page = pages_[size_t(i)];
        const int x = DeviceTabLayout::ColumnLeft(i);
        const bool active = !IRReadOnly && i == tabActive_;
        QRect tab(QPoint(x, DeviceTabLayout::TabTop(active, IRReadOnly)),
                  QPoint(x + DeviceTabLayout::ColumnWidth, y0 - 1));
        // The active tab is painted twice, its second pass in the active colour over the inactive
        // one.
        for (int pass = 0; pass < (active ? 2 : 1); ++pass) {
            p.setBrush(pass == 0 ? InactiveBack(this) : ActiveBack(this));
            p.setPen(LineColor(this));
            p.drawRoundedRect(tab, 5, 5);
            p.setPen(Qt::NoPen);
            // A plain rectangle from 10 below the top down to the header squares off the rounded
            // lower corners.
            p.drawRect(QRect(QPoint(tab.left() + 1, tab.top() + 10), QPoint(tab.right(), y0 - 1)));
        }
        // A page with unsaved edits carries a bullet after its name.
        drawText(p, tab, page.Edited ? page.DeviceName + QString::fromUtf8(" \u25CF") : page.DeviceName, true, true,
                 active);
        p.setPen(LineColor(this));
        p.drawLine(x, 12, x, y0 + 3 * h);
        if (active) {
            // The active column's brand and model rows take the active background.
            p.fillRect(QRect(x + 1, 26 + h, DeviceTabLayout::ColumnWidth - 1, h), ActiveBack(this));
            p.fillRect(QRect(x + 1, 26 + 2 * h, DeviceTabLayout::ColumnWidth - 1, h), ActiveBack(this));
        }
        const int w = DeviceTabLayout::ColumnWidth - 1;
        // The code row is painted only in read-only mode; otherwise the edit sits there.
        if (IRReadOnly) drawText(p, QRect(x + 1, y0, w, h), page.CodeText, false, false, false);
        drawText(p, QRect(x + 1, y0 + h, w, h), page.Brand, false, false, false);
        drawText(p, QRect(x + 1, y0 + 2 * h, w, h), page.Model, false, false, false);
    }
    p.setPen(LineColor(this));
    const int right = DeviceTabLayout::ColumnLeft(GetPageCount());
    if (GetPageCount() > 0) p.drawLine(right, 16, right, y0 + 3 * h);
    // Four horizontal lines bound the three rows below the header.
    for (int r = 0; r < 4; ++r) p.drawLine(1, y0 - 1 + r * h, right, y0 - 1 + r * h);
}

} // namespace irt
