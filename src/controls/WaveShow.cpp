/*
 * Draws and drives the waveform view. TWaveShow paints into its buffer in a fixed order: ruler
 * image, spans, pulses, A/B lines, then the info line. Its levels are either added directly or
 * rebuilt from a protocol tree by RefreshWave. Mouse, wheel and keys scroll, zoom, drag the A/B
 * lines or edit tree elements. Scrolling and zoom go through a TMoveWaveHandle scroll bar, which
 * passes position, zoom, A/B lines and colors to every view registered with it. A view and its bar
 * link to each other both ways, and each removes the link when it is destroyed.
 */
#include "controls/WaveShow.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "codedata/UiTexts.h"
#include "controls/ControlPalette.h"
#include "controls/TreeWave.h"
#include "protocol/DurationText.h"
#include "protocol/PartNames.h"
#include "protocol/RadixDigits.h"

namespace irt {

namespace {

// These are indexes into the language text table that waveText reads.
enum : int32_t {
    TxtProtocol = 352,
    TxtCodeValue = 353,
    TxtCarrier = 354,
    TxtLevelCount = 355,
    TxtNumber = 356,
    TxtLevelsAB = 357,
    TxtHexInput = 358,
    TxtInputError = 359,
    TxtScrolling = 360,
    TxtFixed = 361
};
// The locale of the English part names.
constexpr uint32_t EnglishLangId = 1033;
// The caption the fixed columns were measured for.
const char* const ChineseProtocolCaption = "格式:";

// Language texts are read as code page 936 and converted to QString.
QString waveText(int32_t Number) { return FromCp936(GetLangText(Number)); }

QString fixed1(double v) { return QString::number(v, 'f', 1); }

void textAt(QPainter& p, int x, int top, const QString& s) { p.drawText(x, top + p.fontMetrics().ascent(), s); }

} // namespace

TWaveInfoLayout WaveInfoLayout(const QFontMetrics& Metrics) {
    TWaveInfoLayout l;
    l.Protocol = waveText(TxtProtocol);
    l.Code = waveText(TxtCodeValue);
    l.Carrier = waveText(TxtCarrier);
    l.Levels = waveText(TxtLevelCount);
    l.Number = waveText(TxtNumber);
    // With the caption the columns were measured for, the default positions stay as they are. Any
    // other caption text gets measured, and each value is placed 2 or 4 pixels after its caption.
    if (l.Protocol == QString::fromUtf8(ChineseProtocolCaption)) return l;
    l.LevelsX = 684;
    l.NumberX = 42;
    l.NumberValueX = 66;
    l.ProtocolValueX = l.ProtocolX + Metrics.horizontalAdvance(l.Protocol) + 4;
    l.CodeValueX = l.CodeX + Metrics.horizontalAdvance(l.Code) + 2;
    l.CarrierValueX = l.CarrierX + Metrics.horizontalAdvance(l.Carrier) + 2;
    l.LevelsValueX = l.LevelsX + Metrics.horizontalAdvance(l.Levels) + 2;
    return l;
}

TWaveShow::TWaveShow(QWidget* Parent) : BufferedControl(Parent) {
    AutoFlip = true;
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
    Colors = GetCurrentColorItem();
    // AskValue can be replaced; by default it asks through a text dialog and writes text back only
    // when the user confirms.
    AskValue = [this](const QString& caption, const QString& prompt, QString& text) {
        bool ok = false;
        QString answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, text, &ok);
        if (ok) text = answer;
        return ok;
    };
}

TWaveShow::~TWaveShow() {
    // Unregisters from the bar, so the bar no longer holds this view.
    if (bar_) bar_->RemoveView(this);
}

void TWaveShow::SetScrollBarCtl(TMoveWaveHandle* Bar) {
    if (bar_ == Bar) return;
    if (bar_) bar_->RemoveView(this);
    bar_ = Bar;
    // bar_ is set before AddView, so AddView finds the link already in place and does not call
    // back into this method.
    if (bar_) bar_->AddView(this);
}

QColor TWaveShow::FromColorIndex(size_t Index) const {
    // An index beyond the color list falls back to color value 0.
    return FromTColor(Index < Colors.Colors.size() ? Colors.Colors[Index] : 0);
}

void TWaveShow::ReloadColors() {
    Colors = GetCurrentColorItem();
    Redraw();
}

bool TWaveShow::IsEmpty() const {
    if (!IsFromTreeView) return Wave.Levels.empty();
    // A tree view counts as empty with fewer than 3 nodes, the same limit RefreshWave needs before
    // it builds.
    return !TreeViewData || CountTreeNodes(*TreeViewData) < 3;
}

void TWaveShow::CopyWave(const TWaveShow& Source) {
    int32_t position = Wave.Position, level = Wave.ZoomLevel, a = Wave.TimeA, b = Wave.TimeB;
    Wave = Source.Wave;
    Wave.Position = position;
    Wave.TimeA = a;
    Wave.TimeB = b;
    // Setting ZoomLevel to -1 first keeps SetZoomLevel from treating the kept level as unchanged.
    // Scale is then recomputed for this view's level instead of being taken from Source.
    Wave.ZoomLevel = -1;
    Wave.SetZoomLevel(level);
}

void TWaveShow::SetPosition(int32_t Value) {
    if (Value == Wave.Position) return;
    Wave.Position = Value;
    Redraw();
}

void TWaveShow::SetZoomLevel(int32_t Level) {
    if (Wave.SetZoomLevel(Level)) Redraw();
}

void TWaveShow::SetShowLineAB(bool Value) {
    if (Value == showLineAB_) return;
    showLineAB_ = Value;
    Redraw();
}

void TWaveShow::SetLinesAB(int32_t A, int32_t B) {
    Wave.TimeA = A;
    Wave.TimeB = B;
    // The times are always stored, but redrawn only while the lines are shown.
    if (showLineAB_) Redraw();
}

void TWaveShow::RefreshWave() {
    // A zero-sized widget is skipped; resizeEvent calls this again once the widget has a size.
    if (width() == 0 || height() == 0) return;
    if (IsFromTreeView) {
        Wave.ClearWave();
        if (TreeViewData && CountTreeNodes(*TreeViewData) > 2) {
            LeaderCount = TreeLeaderCount(*TreeViewData);
            // The levels are rebuilt from the tree on each refresh, so changed element values show
            // at once; the build may also reset AltIndex.
            BuildFromTree(*TreeViewData, AltIndex, engine_, Wave);
        }
    }
    Redraw();
}

void TWaveShow::drawRuler() {
    // The ruler is drawn into its own image on every redraw and copied in below the other layers.
    ruler_ = QImage(size(), QImage::Format_RGB32);
    ruler_.fill(color(0));
    QPainter p(&ruler_);
    const int bottom = height();
    QFont f = font();
    f.setPointSize(9);
    p.setFont(f);
    QFontMetrics fm(f);
    QPen dotted(color(1), 1, Qt::DotLine);
    QPen solid(color(1), 1, Qt::SolidLine);
    int x = WaveLeftInset - Wave.Position;
    // x starts at time 0's screen position and moves one division per k. Divisions left of the
    // window are skipped but still counted, so k stays the division number.
    for (int64_t k = 0; x < width() + WaveDivisionPixels; ++k, x += WaveDivisionPixels) {
        if (x + WaveDivisionPixels < 0) continue;
        p.setPen(dotted);
        p.drawLine(x, 16, x, bottom - 20);
        QString label = QString::fromStdString(WaveModel::RulerLabel(k, Wave.ZoomLevel));
        int w = fm.horizontalAdvance(label);
        // Labels 43 pixels or wider are drawn only on odd divisions, so neighbouring labels do not
        // overlap.
        if (w < 43 || k % 2 == 1) {
            p.setPen(color(2));
            textAt(p, x - w / 2, bottom - 15, label);
        }
        p.setPen(solid);
        // Nine ticks 5 pixels apart fill each division, and the middle one is longer.
        for (int j = 1; j <= 9; ++j) p.drawLine(x + 5 * j, bottom - (j == 5 ? 28 : 25), x + 5 * j, bottom - 20);
    }
    p.setPen(solid);
    p.drawLine(0, bottom - 20, width(), bottom - 20);
}

// Level i starts where level i-1 ends; level 0 starts at time 0.
int32_t TWaveShow::levelStartX(size_t i) const { return Wave.ScreenX(i == 0 ? 0 : Wave.LevelEnd(i - 1)); }

void TWaveShow::drawPulses(QPainter& p) {
    const int high = HighY(), low = LowY();
    p.setPen(color(3));
    // The leading edge at time 0 is drawn only while the view is scrolled to the start.
    if (Wave.Position == 0) p.drawLine(levelStartX(0), high, levelStartX(0), low);
    bool previousMark = false;
    const QFontMetrics fm(font());
    const int labelY = high + (low - high) / 2 - 8;
    size_t last = Wave.Levels.size();
    for (size_t i = 0; i < Wave.Levels.size(); ++i) {
        int x = levelStartX(i), x2 = Wave.ScreenX(Wave.LevelEnd(i));
        // Levels are in time order, so the first level starting right of the window ends the loop,
        // and last records where.
        if (x > width()) {
            last = i;
            break;
        }
        bool mark = Wave.Levels[i] > 0;
        // Levels ending well left of the window are skipped but still update previousMark, so the
        // next edge is decided correctly.
        if (x2 < -100) {
            previousMark = mark;
            continue;
        }
        const bool lit = int32_t(i) == Wave.Highlighted;
        // A vertical edge is drawn only where mark and space alternate; two marks in a row join
        // without one.
        if (mark != previousMark) {
            p.setPen(color(3));
            p.drawLine(x, high, x, low);
        }
        double us = Wave.Levels[i] / 10.0;
        // Tree-built trains show whole microseconds and others one decimal; for example, 5625
        // tenths shows as 563 or 562.5.
        QString text = IsFromTreeView ? QString::number(std::llround(us)) : fixed1(us);
        int w = x2 - x - fm.horizontalAdvance(text);
        // A label needs at least 5 spare pixels, except on the highlighted level, where it is
        // drawn even if it overflows.
        if (w >= 5 || lit) {
            p.setPen(color(lit ? 12 : 4));
            textAt(p, x + w / 2 + (w < 5 ? 2 : 0), labelY, text);
        }
        p.setPen(color(lit ? 11 : 3));
        p.drawLine(x, mark ? high : low, x2, mark ? high : low);
        previousMark = mark;
    }
    // A closing edge is drawn only when the whole train fit in the window and it ends on a mark.
    if (last == Wave.Levels.size() && !Wave.Levels.empty() && Wave.Levels.back() > 0) {
        int x = Wave.ScreenX(Wave.TotalTime);
        p.setPen(color(3));
        p.drawLine(x, high, x, low);
    }
}

QString TWaveShow::SpanCaption(const TWaveSpitItem& Span) const {
    // The part names follow the captions of the information line.
    const bool chinese = waveText(TxtProtocol) == QString::fromUtf8(ChineseProtocolCaption);
    // A match with ChineseProtocolCaption selects LocaleLangId names; any other caption selects
    // English names.
    std::string caption = TranslateSpanName(Span.Name, chinese ? LocaleLangId : EnglishLangId);
    // Digit spans show only their name; other spans add a colon and, when they carry bits, their
    // value in hex.
    if (Span.Kind != TWaveSpitItem::KindDigit) {
        caption += ":";
        if (Span.BitCount != 0) {
            std::string hex;
            IntToHexBits(Span.BitCount, false, hex, Span.Value);
            caption += hex;
        }
    }
    return FromCp936(caption);
}

void TWaveShow::drawSpans(QPainter& p) {
    QFont normal = font(), small = font();
    small.setPointSize(8);
    for (const auto& s : Wave.Spans) {
        // The first span that points outside Levels ends the drawing for every span after it, not
        // only for that one.
        if (s.FirstIndex < 0 || size_t(s.FirstIndex) >= Wave.Levels.size() || s.LastIndex < 0 ||
            size_t(s.LastIndex) >= Wave.Levels.size())
            break;
        int x1 = levelStartX(size_t(s.FirstIndex)), x2 = Wave.ScreenX(Wave.LevelEnd(size_t(s.LastIndex)));
        if (x1 > width() || x2 < 0) continue;
        const bool digit = s.Kind == TWaveSpitItem::KindDigit;
        // Digit boxes sit in the lower band (26 to 36) and element and frame boxes in the upper
        // one (14 to 26).
        int top = digit ? 26 : 14, bottom = digit ? 36 : 26;
        p.setBrush(Qt::NoBrush);
        p.setPen(color(s.Kind == TWaveSpitItem::KindFrame ? 16 : (digit ? 18 : 17)));
        p.drawRect(x1, top, x2 - x1, bottom - top);
        // Frames get a box but no caption.
        if (s.Kind == TWaveSpitItem::KindFrame) continue;
        p.setFont(digit ? small : normal);
        const QString text = SpanCaption(s);
        int w = p.fontMetrics().horizontalAdvance(text);
        // A caption wider than its box is left out.
        if (w < x2 - x1) {
            p.setPen(color(15));
            textAt(p, x1 + (x2 - x1 - w) / 2, digit ? 26 : 15, text);
        }
        p.setFont(normal);
    }
}

void TWaveShow::drawLinesAB(QPainter& p) {
    int xa = Wave.ScreenX(Wave.TimeA), xb = Wave.ScreenX(Wave.TimeB);
    p.setPen(color(5));
    p.drawLine(xa, 16, xa, height() - 20);
    p.drawLine(xb, 16, xb, height() - 20);
    p.drawLine(xa, height() - 40, xb, height() - 40);
    p.setPen(color(10));
    textAt(p, xa - 3, 4, "A");
    textAt(p, xb - 3, 4, "B");
    QString distance = fixed1(std::abs(Wave.TimeA - Wave.TimeB) / 10.0);
    // When A is at time 0, counting starts before the first level (-1), because LevelAtTime(0)
    // would give level 0. For example, A=0 with B inside level 3 reports 4 levels.
    int a = Wave.TimeA == 0 ? -1 : Wave.LevelAtTime(Wave.TimeA), b = Wave.LevelAtTime(Wave.TimeB);
    QString count = waveText(TxtLevelsAB) + QString::number(std::abs(a - b));
    int left = std::min(xa, xb), span = std::abs(xb - xa);
    QFontMetrics fm(font());
    int w = fm.horizontalAdvance(distance);
    // The distance is drawn on a box filled with color 0, centred between the two lines.
    QRect box(left + (span - w) / 2, height() - 54, w, fm.height());
    p.fillRect(box, color(0));
    textAt(p, box.left(), box.top(), distance);
    textAt(p, left + (span - fm.horizontalAdvance(count)) / 2, height() - 36, count);
}

void TWaveShow::drawInfo(QPainter& p) {
    int x0 = 2;
    if (ShowMoveOnStatus) {
        // The status icon: an arrow while the data scroll, a bar while they are fixed.
        p.setPen(QPen(Scrolling ? palette::Lime : palette::Red, 2));
        if (Scrolling) {
            p.drawLine(2, 8, 13, 8);
            p.drawLine(9, 4, 13, 8);
            p.drawLine(9, 12, 13, 8);
        } else {
            p.drawRect(3, 3, 10, 10);
        }
        // The title moves right to clear the 20-pixel icon.
        x0 = 20;
    }
    p.setPen(color(6));
    if (!Title.trimmed().isEmpty()) textAt(p, x0, 2, Title);
    const TWaveInfoLayout l = WaveInfoLayout(p.fontMetrics());
    textAt(p, l.ProtocolX, 2, l.Protocol);
    textAt(p, l.CodeX, 2, l.Code);
    textAt(p, l.CarrierX, 2, l.Carrier);
    textAt(p, l.LevelsX, 2, l.Levels);
    textAt(p, 766, 2, "AB:");
    // The number field is shown only for trains that were not built from a tree.
    if (!IsFromTreeView) {
        textAt(p, l.NumberX, 2, l.Number);
        textAt(p, l.NumberValueX, 2, QString("%1").arg(Wave.Number, 3, 10, QChar('0')));
    }
    p.setPen(color(7));
    textAt(p, l.ProtocolValueX, 2, FromCp936(Wave.PID + " " + Wave.Name));
    p.setPen(color(8));
    textAt(p, l.CodeValueX, 2, QString::fromStdString(Wave.CodeValuesText()));
    p.setPen(color(9));
    // A carrier of -1 means none and is not shown; 38000 Hz shows as "38.0KHz".
    if (Wave.Carrier != -1) textAt(p, l.CarrierValueX, 2, fixed1(Wave.Carrier / 1000.0) + "KHz");
    textAt(p, l.LevelsValueX, 2, QString::number(Wave.Levels.size()));
    if (showLineAB_) {
        p.setPen(color(10));
        textAt(p, 768 + p.fontMetrics().horizontalAdvance("AB:"), 2,
               fixed1(std::abs(Wave.TimeA - Wave.TimeB) / 10.0) + "us");
    }
}

void TWaveShow::Redraw() {
    if (width() == 0 || height() == 0) return;
    drawRuler();
    fitBuffer(false);
    QPainter p(&BufCanvas());
    p.drawImage(0, 0, ruler_);
    p.setFont(font());
    if (ShowSpans) drawSpans(p);
    drawPulses(p);
    if (showLineAB_) drawLinesAB(p);
    drawInfo(p);
    p.end();
    Flip();
}

void TWaveShow::resizeEvent(QResizeEvent* Event) {
    BufferedControl::resizeEvent(Event);
    // A resize rebuilds the wave, because RefreshWave does nothing while the widget has no size.
    RefreshWave();
}

void TWaveShow::mousePressEvent(QMouseEvent* Event) {
    BufferedControl::mousePressEvent(Event);
    setFocus();
    pressPoint_ = Event->position().toPoint();
    if (Event->button() != Qt::LeftButton) return;
    const int x = pressPoint_.x();
    // dragMode_ 1 scrolls, 2 drags line A and 3 drags line B. A press within 1 pixel of a shown
    // line grabs that line, checking A first.
    dragMode_ = 1;
    if (showLineAB_) {
        if (std::abs(x - Wave.ScreenX(Wave.TimeA)) <= 1)
            dragMode_ = 2;
        else if (std::abs(x - Wave.ScreenX(Wave.TimeB)) <= 1)
            dragMode_ = 3;
    }
    // dragStart_ holds the grabbed line's time, or the scroll position, at the press; each move is
    // applied relative to it.
    dragStart_ = dragMode_ == 2 ? Wave.TimeA : (dragMode_ == 3 ? Wave.TimeB : Wave.Position);
    buttonHeld_ = true;
    // A press on the 16-pixel status icon switches Scrolling on or off.
    if (ShowMoveOnStatus && x <= 16 && pressPoint_.y() <= 16) Scrolling = !Scrolling;
    Redraw();
}

void TWaveShow::mouseMoveEvent(QMouseEvent* Event) {
    QPoint pos = Event->position().toPoint();
    lastMouseX_ = pos.x();
    if (buttonHeld_ && (Event->buttons() & Qt::LeftButton)) {
        if (dragMode_ == 1) {
            setCursor(Qt::PointingHandCursor);
            // Scrolling goes through the bar, which moves every attached view; without a bar a
            // drag does not scroll.
            if (bar_) bar_->setValue(dragStart_ + pressPoint_.x() - pos.x());
        } else if (dragMode_ == 2 || dragMode_ == 3) {
            setCursor(Qt::SplitHCursor);
            // Pixel movement becomes time through Scale: at Scale 0.05, a 10-pixel drag to the
            // right adds 200 tenths.
            int64_t t = dragStart_ - std::llround((pressPoint_.x() - pos.x()) / Wave.Scale);
            // Without Ctrl held, the line snaps to the nearest level edge.
            if (!(Event->modifiers() & Qt::ControlModifier)) t = Wave.SnapToEdge(t);
            int32_t a = dragMode_ == 2 ? int32_t(t) : Wave.TimeA, b = dragMode_ == 3 ? int32_t(t) : Wave.TimeB;
            // Going through the bar sends the new lines to every attached view.
            if (bar_)
                bar_->SetLinesAB(a, b);
            else
                SetLinesAB(a, b);
        }
    } else {
        bool overLine = showLineAB_ && (std::abs(pos.x() - Wave.ScreenX(Wave.TimeA)) <= 1 ||
                                        std::abs(pos.x() - Wave.ScreenX(Wave.TimeB)) <= 1);
        bool overIcon = ShowMoveOnStatus && pos.x() <= 16 && pos.y() <= 16;
        setCursor(overLine ? Qt::SplitHCursor : (overIcon ? Qt::PointingHandCursor : Qt::ArrowCursor));
        if (ShowMoveOnStatus) setToolTip(overIcon ? waveText(Scrolling ? TxtScrolling : TxtFixed) : QString());
    }
    // The highlight follows the pointer only between the top and bottom margins.
    bool inside = TopMargin() < pos.y() && pos.y() < height() - BottomMargin();
    Wave.Highlighted = inside ? Wave.LevelAtTime(Wave.PixelToTime(pos.x())) : -1;
    Redraw();
    BufferedControl::mouseMoveEvent(Event);
}

void TWaveShow::mouseReleaseEvent(QMouseEvent* Event) {
    BufferedControl::mouseReleaseEvent(Event);
    unsetCursor();
    dragMode_ = 0;
    buttonHeld_ = false;
    Redraw();
}

void TWaveShow::editElementAt(int32_t X) {
    if (!TreeViewData) return;
    TWaveElementEdit edit = ElementEditAt(Wave, *TreeViewData, Wave.LevelAtTime(Wave.PixelToTime(X)));
    if (edit.Alternative) {
        // Moves to the next alternative and rebuilds; past the last alternative, BuildFromTree
        // resets AltIndex to 0.
        ++AltIndex;
        RefreshWave();
        return;
    }
    TProtocolElementRec* e = edit.Value;
    if (!e) return;
    // The leading number of the element's Durations text sets the bit width of the hex shown,
    // clamped to 0 to 64.
    int32_t digits = std::atoi(e->Durations.str().c_str());
    std::string text;
    IntToHexBits(uint8_t(std::clamp(digits, 0, 64)), false, text, e->Value);
    QString answer = QString::fromStdString(text);
    // A cancelled prompt, or an empty AskValue, leaves the element unchanged.
    if (!AskValue || !AskValue(waveText(TxtHexInput), FromCp936(e->Name.view()), answer)) return;
    bool ok = false;
    // The answer is read as hexadecimal; if it fails to parse, a warning is shown and the value is
    // kept.
    int64_t v = RadixStrToInt(answer.trimmed().toStdString(), 16, &ok);
    if (!ok) {
        QMessageBox::warning(this, QString(), waveText(TxtInputError));
        return;
    }
    // The value is written into the tree itself; the wave is then rebuilt from the tree, and
    // ParamsChanged notifies listeners.
    e->Value = v;
    RefreshWave();
    emit ParamsChanged();
}

void TWaveShow::mouseDoubleClickEvent(QMouseEvent* Event) {
    QPoint pos = Event->position().toPoint();
    // Only a double click in the element caption band (y from 16 to 25) in tree mode opens an
    // edit.
    if (IsFromTreeView && pos.y() > 15 && pos.y() < 26) editElementAt(pos.x());
    BufferedControl::mouseDoubleClickEvent(Event);
}

void TWaveShow::zoomBy(int32_t Step) {
    if (!bar_) return;
    // The bar's FielsID holds the current zoom level; a step below 0 or past WaveMaxZoomLevel only
    // beeps.
    int32_t level = bar_->FielsID() + Step;
    if (level < 0 || level > WaveMaxZoomLevel) {
        QApplication::beep();
        return;
    }
    // Zooms around the last pointer x, then SetZoom passes the new level and position to every
    // view through the bar.
    Wave.ZoomAt(level, lastMouseX_);
    bar_->SetZoom(level, Wave.Position);
    Redraw();
}

void TWaveShow::wheelEvent(QWheelEvent* Event) {
    // The wheel turned down steps to a higher zoom level, and turned up to a lower one.
    if (Event->angleDelta().y() != 0) zoomBy(Event->angleDelta().y() < 0 ? 1 : -1);
    Event->accept();
}

void TWaveShow::keyPressEvent(QKeyEvent* Event) {
    auto scrollBy = [this](int d) {
        if (bar_) bar_->setValue(bar_->value() + d);
    };
    switch (Event->key()) {
    case Qt::Key_Down: zoomBy(1); break;
    case Qt::Key_Up: zoomBy(-1); break;
    case Qt::Key_Left: scrollBy(-10); break;
    case Qt::Key_Right: scrollBy(10); break;
    // Page keys scroll by the view's width less 8 pixels.
    case Qt::Key_PageUp: scrollBy(-(width() - 8)); break;
    case Qt::Key_PageDown: scrollBy(width() - 8); break;
    case Qt::Key_Home:
        if (bar_) bar_->setValue(0);
        break;
    case Qt::Key_Delete:
        // Delete clears the train only when it was fed directly and Scrolling is on; otherwise it
        // beeps.
        if (!IsFromTreeView && Scrolling) {
            ClearWave();
            Redraw();
        } else {
            QApplication::beep();
        }
        break;
    default: BufferedControl::keyPressEvent(Event); return;
    }
    Event->accept();
}

TMoveWaveHandle::TMoveWaveHandle(QWidget* Parent) : QScrollBar(Qt::Horizontal, Parent) {
    setFocusPolicy(Qt::NoFocus);
    // Every value change of the bar becomes the Position of each view.
    connect(this, &QScrollBar::valueChanged, this, &TMoveWaveHandle::positionChanged);
    // The bar starts with the range of zoom level 0.
    setRange(0);
}

TMoveWaveHandle::~TMoveWaveHandle() {
    for (TWaveShow* v : views_) v->SetScrollBarCtl(nullptr);
}

void TMoveWaveHandle::AddView(TWaveShow* View) {
    if (!View || std::find(views_.begin(), views_.end(), View) != views_.end()) return;
    views_.push_back(View);
    // Links the view back; SetScrollBarCtl then either stops at its same-bar check or calls
    // AddView, which finds the view already listed.
    if (View->ScrollBarCtl() != this) View->SetScrollBarCtl(this);
}

void TMoveWaveHandle::RemoveView(TWaveShow* View) {
    views_.erase(std::remove(views_.begin(), views_.end(), View), views_.end());
}

void TMoveWaveHandle::positionChanged(int Value) {
    // updating_ is set while SetZoom changes the value itself, so the views are not moved a second
    // time.
    if (updating_) return;
    for (TWaveShow* v : views_) v->SetPosition(Value);
}

void TMoveWaveHandle::setRange(int32_t Level) {
    setMaximum(WaveModel::ScrollMax(Level));
    // The page step is the bar's width less 20, and at least 1.
    setPageStep(std::max(width() - 20, 1));
}

void TMoveWaveHandle::SetFielsID(int32_t Value) {
    if (Value == fielsId_) return;
    for (TWaveShow* v : views_) v->SetZoomLevel(Value);
    fielsId_ = Value;
    setRange(Value);
}

void TMoveWaveHandle::SetZoom(int32_t Level, int32_t Position) {
    if (Level == fielsId_) return;
    updating_ = true;
    for (TWaveShow* v : views_) {
        // Each view gets the new position before its zoom level changes.
        v->StorePosition(Position);
        v->SetZoomLevel(Level);
    }
    fielsId_ = Level;
    setRange(Level);
    // With updating_ set, the valueChanged that setValue causes does not reach the views.
    setValue(Position);
    updating_ = false;
}

void TMoveWaveHandle::SetLinesAB(int32_t A, int32_t B) {
    for (TWaveShow* v : views_) v->SetLinesAB(A, B);
}

void TMoveWaveHandle::ReloadColors() {
    for (TWaveShow* v : views_) v->ReloadColors();
}

} // namespace irt
