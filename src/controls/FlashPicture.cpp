/*
 * Draws the search picture into the back image and then flips it: a background image, one button
 * per key with its caption, the selection's dashed frame and the ticks of confirmed keys. Outside
 * edit mode, a mouse press selects a key, sends KeyMouseEvt and starts the flash. In edit mode, a
 * left drag moves the selected key, snapping to the default column and row lines unless Ctrl is
 * held, and emits KeyMoved. A 200 ms timer drives FlashSteps; each tick redraws the keys and adds
 * three red arcs above the selected key until the steps run out.
 */
#include "controls/FlashPicture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "controls/ControlPalette.h"

namespace irt {

TLIrFlashPicture::TLIrFlashPicture(QWidget* Parent) : BufferedControl(Parent) {
    // With AutoFlip on, paintEvent copies the back image to the screen.
    AutoFlip = true;
    QFont f = font();
    f.setBold(true);
    setFont(f);
    // Six ticks at 200 ms make a flash last about 1.2 seconds.
    FlashTimer.setInterval(200);
    connect(&FlashTimer, &QTimer::timeout, this, &TLIrFlashPicture::FlashTick);
}

void TLIrFlashPicture::ClearKeys() {
    // The flash stops before the keys are cleared; SelectedIndex is left as it was.
    FlashTimer.stop();
    flash_.Stop();
    Keys.Keys.clear();
}

bool TLIrFlashPicture::LoadGraphic(const Bytes& Data, QImage& Picture, uint8_t Kind) {
    Picture = QImage();
    // Only JPEG and PNG are decoded; any other kind leaves Picture null and returns false.
    const char* format = Kind == PictureKindJpeg ? "JPEG" : (Kind == PictureKindPng ? "PNG" : nullptr);
    if (!format || !Picture.loadFromData(Data.data(), int(Data.size()), format)) Picture = QImage();
    return !Picture.isNull();
}

void TLIrFlashPicture::LoadBackground(const Bytes& Data, uint8_t Kind) {
    LoadGraphic(Data, background_, Kind);
    // The control takes the background's size; a null image gives 0 x 0, which fitBuffer raises to
    // 1 x 1.
    resize(background_.size());
    ClearBuffer();
}

void TLIrFlashPicture::LoadButtonPicture(const Bytes& Data, uint8_t Kind) {
    LoadGraphic(Data, button_, Kind);
    // A failed load sets both sizes to 0, which sends ButtonRect back to the default box.
    Keys.ButtonWidth = button_.width();
    Keys.ButtonHeight = button_.height();
}

void TLIrFlashPicture::FitHeight() { resize(width(), Keys.FitHeight()); }

void TLIrFlashPicture::SelectKey(int32_t Index) {
    if (Keys.SelectKey(Index)) Redraw();
}

void TLIrFlashPicture::SetKeyChecked(int32_t Index, bool Value) {
    if (Keys.SetKeyChecked(Index, Value)) Redraw();
}

void TLIrFlashPicture::SetPressed(bool Value) {
    if (Value == pressed_) return;
    pressed_ = Value;
    // In edit mode the change is stored without a redraw.
    if (!editMode_) Redraw();
}

void TLIrFlashPicture::StartFlash() {
    // Needs ShowRushing and a valid selection; starting again resets the step to 0.
    if (!ShowRushing || !Keys.ValidKey(Keys.SelectedIndex)) return;
    flash_.Start();
    FlashTimer.start();
}

void TLIrFlashPicture::FlashSelected() {
    // StartFlash also checks that the index lies within the keys.
    if (Keys.SelectedIndex >= 0) StartFlash();
}

void TLIrFlashPicture::SetEditMode(bool Value) {
    if (Value == editMode_) return;
    // Switching mode cancels any running flash.
    FlashTimer.stop();
    flash_.Stop();
    editMode_ = Value;
    Redraw();
}

void TLIrFlashPicture::drawKeys(QPainter& p) {
    // Filling the whole canvas first clears any area the background does not cover.
    BufCanvas().fill(palette::BtnFace);
    if (!background_.isNull()) p.drawImage(0, 0, background_);
    const int32_t sel = Keys.SelectedIndex;
    QFontMetrics fm(font());
    p.setFont(font());
    for (int32_t i = 0; i < GetKeyCount(); ++i) {
        const TABtnInfo& k = Keys.Keys[size_t(i)];
        if (!button_.isNull()) {
            // While pressed, the selected key's button shifts 2 pixels down and right, but only
            // when it has a code and ShowRushing is set.
            int shift = pressed_ && i == sel && ShowRushing && Keys.HasCode(i) ? 2 : 0;
            SpotRect r = Keys.ButtonRect(i);
            p.drawImage(r.Left + shift, r.Top + shift, button_);
        } else {
            p.setPen(palette::White);
            p.setBrush(palette::Blue);
            p.drawRect(k.X - FlashKeys::DefaultHalfWidth, k.Y - FlashKeys::DefaultHalfHeight,
                       2 * FlashKeys::DefaultHalfWidth, 2 * FlashKeys::DefaultHalfHeight);
        }
        QString caption = FromCp936(Keys.Caption(i));
        p.setPen(Keys.HasCode(i) ? palette::White : palette::Gray);
        // Centres the caption on the key: it starts half its advance to the left, and its baseline
        // sits at the centre minus half the text height plus the ascent.
        p.drawText(k.X - fm.horizontalAdvance(caption) / 2, k.Y - fm.height() / 2 + fm.ascent(), caption);
    }
    if (Keys.ValidKey(sel)) {
        SpotRect r = Keys.ButtonRect(sel);
        p.setPen(QPen(palette::Red, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.Left, r.Top, r.Width(), r.Height());
    }
    // A confirmed key's tick sits in its top right corner, above the caption,
    // so that the key's name stays readable.
    p.setPen(QPen(palette::Green, 2));
    for (int32_t i = 0; i < GetKeyCount(); ++i) {
        const TABtnInfo& k = Keys.Keys[size_t(i)];
        if (!k.Checked) continue;
        const SpotRect r = Keys.ButtonRect(i);
        // The tick's lowest point sits 2 pixels above the caption's top; e.g. centre y 75 with
        // text height 16 puts it at 75-8-2 = 65.
        const int32_t bottom = k.Y - fm.height() / 2 - 2;
        const QPoint tick[3] = {{r.Right - 16, bottom - 4}, {r.Right - 12, bottom}, {r.Right - 5, bottom - 7}};
        p.drawPolyline(tick, 3);
    }
}

void TLIrFlashPicture::Redraw() {
    // The old image is kept rather than cleared, because drawKeys repaints all of it.
    fitBuffer(false);
    QPainter p(&BufCanvas());
    drawKeys(p);
    // The painter is ended before Flip so that the image is complete when it is shown.
    p.end();
    Flip();
}

void TLIrFlashPicture::FlashTick() {
    // A tick does nothing while another is in progress or while edit mode is on.
    if (inTick_ || editMode_) return;
    inTick_ = true;
    int32_t radius = 0;
    // When the flash stops, one plain redraw removes the last arcs.
    if (flash_.Tick(Keys, radius) == FlashSteps::Action::Stop) {
        FlashTimer.stop();
        Redraw();
    } else {
        fitBuffer(false);
        QPainter p(&BufCanvas());
        drawKeys(p);
        // Tick returned DrawArcs, so SelectedIndex is valid here.
        const TABtnInfo& k = Keys.Keys[size_t(Keys.SelectedIndex)];
        p.setPen(QPen(palette::Red, 1));
        p.setBrush(Qt::NoBrush);
        // Three arcs 4 pixels apart; e.g. radius 2 draws only radii 2 and 6, skipping -2.
        for (int r : {radius - 4, radius, radius + 4}) {
            if (r <= 0) continue;
            // The upper quarter: from 45 degrees to 135 degrees, counter-clockwise.
            p.drawArc(QRect(k.X - r, k.Y - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
        }
        p.end();
        Flip();
    }
    inTick_ = false;
}

void TLIrFlashPicture::resizeEvent(QResizeEvent* Event) {
    BufferedControl::resizeEvent(Event);
    // On resize, the old back image stays at the top left instead of being cleared.
    fitBuffer(false);
}

void TLIrFlashPicture::mousePressEvent(QMouseEvent* Event) {
    QPoint pos = Event->position().toPoint();
    // pressPoint_ is the drag start that mouseMoveEvent measures from.
    pressPoint_ = pos;
    int32_t hit = Keys.KeyAt(pos.x(), pos.y());
    if (editMode_) {
        if (Event->button() == Qt::LeftButton) {
            // A left click that misses every key selects nothing (-1).
            SelectKey(hit);
            // dragOrigin_ records the key's centre, so the drag moves the key by the distance the
            // mouse travels.
            if (hit >= 0) dragOrigin_ = QPoint(Keys.Keys[size_t(hit)].X, Keys.Keys[size_t(hit)].Y);
        }
        return;
    }
    // Outside edit mode, a miss leaves the selection as it was.
    if (hit < 0) return;
    SelectKey(hit);
    emit KeyMouseEvt(hit, 0);
    SetPressed(true);
    Redraw();
    // Only a key with a code flashes.
    if (Keys.HasCode(hit)) StartFlash();
    BufferedControl::mousePressEvent(Event);
}

int32_t TLIrFlashPicture::snapX(int32_t X) const {
    for (int32_t col = 0; col < FlashKeys::Columns; ++col) {
        // Column centres of the default layout; e.g. width 410 gives 55, 155, 255 and 355.
        int32_t cx = FlashKeys::DefaultKeyPos(col, width()).X;
        // A centre within 5 pixels wins; e.g. x 158 snaps to 155.
        if (std::abs(cx - X) < 6) return cx;
        // Centres rise with the column, so once one lies past X, no later one can be nearer.
        if (cx > X) break;
    }
    return X;
}

int32_t TLIrFlashPicture::snapY(int32_t Y) {
    for (int32_t j = 0; j <= 36; ++j) {
        int32_t cy = FlashKeys::FirstRowY + FlashKeys::RowPitch * j;
        // e.g. y 110 snaps to row 2 at 113.
        if (std::abs(cy - Y) < 6) return cy;
        if (cy > Y) break;
    }
    return Y;
}

void TLIrFlashPicture::mouseMoveEvent(QMouseEvent* Event) {
    BufferedControl::mouseMoveEvent(Event);
    if (!editMode_) return;
    if (!Keys.ValidKey(Keys.SelectedIndex)) {
        unsetCursor();
        return;
    }
    movePoint_ = Event->position().toPoint();
    if (!(Event->buttons() & Qt::LeftButton)) return;
    setCursor(Qt::DragMoveCursor);
    // New centre = the key's centre at the press plus the mouse travel since then.
    QPoint c = dragOrigin_ + (movePoint_ - pressPoint_);
    // The centre is clamped into the control before snapping.
    int32_t x = std::clamp(c.x(), 0, width()), y = std::clamp(c.y(), 0, height());
    if (!(Event->modifiers() & Qt::ControlModifier)) {
        x = snapX(x);
        y = snapY(y);
    }
    TABtnInfo& k = Keys.Keys[size_t(Keys.SelectedIndex)];
    k.X = x;
    k.Y = y;
    Redraw();
    // Emitted on every drag move with the key's new centre.
    emit KeyMoved(Keys.SelectedIndex, QPoint(x, y));
}

void TLIrFlashPicture::mouseReleaseEvent(QMouseEvent* Event) {
    if (editMode_) unsetCursor();
    // A release always ends the pressed look, in either mode.
    SetPressed(false);
    BufferedControl::mouseReleaseEvent(Event);
}

void TLIrFlashPicture::mouseDoubleClickEvent(QMouseEvent* Event) {
    BufferedControl::mouseDoubleClickEvent(Event);
    emit DoubleClicked();
}

} // namespace irt
