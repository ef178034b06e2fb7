/*
 * Draws a remote's picture with its key areas and turns mouse presses into selection, shift
 * toggling and click signals. LoadModelPicture decodes the picture and rebuilds HotSpots from the
 * map file, clamped to the picture. DrawBuffer then repaints the whole buffer from picture_,
 * selectedIndex_, ShiftState and each spot's Marks, and flips it. The mouse handlers share
 * hotSpot_, pressedSpot_ and mouseDown_: hover finds the spot under the pointer, a left press
 * selects or toggles from it, and a left release inside the control emits Clicked. SetKeyMark and
 * ClearKeyMarks change marks without redrawing, so a DrawBuffer call must follow for them to show.
 */
#include "controls/HotImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <filesystem>

#include "controls/ControlPalette.h"

namespace irt {

THotImage::THotImage(QWidget* Parent) : BufferedControl(Parent) {
    AutoFlip = true;
    // Tracking makes mouseMoveEvent arrive with no button held, so hover can switch the cursor
    // over spots.
    setMouseTracking(true);
}

void THotImage::SetPicture(const QImage& Picture) {
    // Keeps the picture in the same 32-bit format as the piece that highlight blends it into.
    picture_ = Picture.convertToFormat(QImage::Format_RGB32);
    ClearBuffer();
}

bool THotImage::LoadModelPicture(const Bytes& Jpeg, const std::string& HotMapFile) {
    QImage decoded;
    // The return value is not used; success is judged by size instead. A failed decode leaves a
    // 0x0 image, and picture_ keeps its previous picture.
    decoded.loadFromData(Jpeg.data(), int(Jpeg.size()), "JPEG");
    PictureLoaded = decoded.width() > 0 && decoded.height() > 0;
    if (PictureLoaded) SetPicture(decoded);
    hotMapFile_ = HotMapFile;
    ShiftState = false;
    ShiftSpotIndex = -1;
    // Both pointers point into HotSpots, so they are nulled before Clear destroys the spots they
    // point to.
    hotSpot_ = pressedSpot_ = nullptr;
    HotSpots.Clear();
    hotMapLoaded_ = false;
    std::error_code ec;
    // The error_code overload makes a filesystem error count as a missing file instead of
    // throwing.
    if (std::filesystem::exists(HotMapFile, ec)) {
        hotMapLoaded_ = HotSpots.LoadFromFile(HotMapFile);
        HotSpots.ClampToPicture(picture_.width(), picture_.height());
        ClearKeyMarks();
        ShiftSpotIndex = HotSpots.FindShiftSpot();
    }
    return PictureLoaded;
}

SpotRect THotImage::destRect() const {
    // Stretched, the picture fills the control; otherwise it sits at its natural size at the
    // origin.
    if (Stretch) return {0, 0, width(), height()};
    return {0, 0, picture_.width(), picture_.height()};
}

SpotPoint THotImage::toPicture(QPoint P) const {
    return ControlToPicture({P.x(), P.y()}, destRect(), picture_.width(), picture_.height());
}

TSpot* THotImage::SpotAtControlPoint(QPoint P) const {
    if (picture_.isNull()) return nullptr;
    return HotSpots.SpotAtPoint(toPicture(P));
}

void THotImage::highlight(QPainter& p, const TSpot& Spot) {
    SpotRect b = Spot.GetBounds();
    // Degenerate bounds are skipped; for example, a polygon with fewer than three vertices has
    // empty bounds.
    if (b.Width() <= 0 || b.Height() <= 0) return;
    // The shift spot is always red; any other spot uses its shift colour while the shift state is
    // on.
    QColor tint = Spot.Rec.Kind == THotSpotRecord::KindShift
                      ? palette::Red
                      : FromTColor(ShiftState ? Spot.Rec.ShiftColor : Spot.Rec.Color);
    // White of the picture takes the tint, dark stays dark.
    QImage piece(b.Width(), b.Height(), QImage::Format_RGB32);
    piece.fill(tint);
    {
        QPainter tp(&piece);
        // Bitwise AND of tint and picture: a white pixel becomes the tint and black stays black.
        // For example, red (255,0,0) over grey (128,128,128) gives (128,0,0).
        tp.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        tp.drawImage(0, 0, picture_, b.Left, b.Top, b.Width(), b.Height());
    }
    std::vector<SpotPoint> pts = Spot.MapPoints(destRect(), picture_.width(), picture_.height());
    QPainterPath clip;
    // Even-odd filling matches the polygon rule that ContainsPoint uses.
    clip.setFillRule(Qt::OddEvenFill);
    if (Spot.Rec.Shape == THotSpotRecord::ShapePolygon) {
        QPolygon poly;
        for (const auto& pt : pts) poly << QPoint(pt.X, pt.Y);
        clip.addPolygon(poly);
    } else if (pts.size() >= 2) {
        // For corners (0,0) and (10,10), the inclusive QRect is 11 wide, the adjust makes it 10,
        // and the float rectangle spans 0 to 11.
        QRect r(QPoint(pts[0].X, pts[0].Y), QPoint(pts[1].X, pts[1].Y));
        r.adjust(0, 0, -1, -1);
        QRectF rf(r.left(), r.top(), r.width() + 1, r.height() + 1);
        if (Spot.Rec.Shape == THotSpotRecord::ShapeEllipse)
            clip.addEllipse(rf);
        else
            clip.addRect(rf);
    }
    // save/restore keeps this clip from reaching the next highlight or the ticks.
    p.save();
    p.setClipPath(clip);
    p.drawImage(b.Left, b.Top, piece);
    p.restore();
}

void THotImage::drawTick(QPainter& p, const TSpot& Spot) {
    // A small badge at the key's top right corner, so that the key's name stays readable.
    SpotRect b = Spot.GetBounds();
    const int r = 5;
    // A radius-5 badge hanging over the corner. For bounds with Right 100 and Top 20, the centre
    // is (96,24).
    const QPoint c(b.Right - r + 1, b.Top + r - 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.setBrush(ShiftState ? palette::Lime : palette::Fuchsia);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(255, 255, 255), 1.6));
    // Three points form a check mark inside the circle, drawn in white over lime (shift) or
    // fuchsia.
    const QPointF tick[3] = {{c.x() - 2.6, c.y() + 0.2}, {c.x() - 0.6, c.y() + 2.2}, {c.x() + 2.8, c.y() - 2.2}};
    p.drawPolyline(tick, 3);
    p.restore();
}

void THotImage::DrawBuffer() {
    fitBuffer(false);
    QImage& back = BufCanvas();
    // Without a picture the control shows only the face colour, and the early return skips Flip.
    back.fill(palette::BtnFace);
    if (!PictureLoaded) return;
    QPainter p(&back);
    p.drawImage(0, 0, picture_);
    // GetSpot returns null for an out-of-range index, so no highlight is drawn when there are no
    // spots.
    if (TSpot* sel = HotSpots.GetSpot(selectedIndex_)) {
        highlight(p, *sel);
        // A key may have a second spot; the first other spot with the same key number lights up
        // too.
        for (int32_t i = 0; i < HotSpots.GetCount(); ++i) {
            TSpot* s = HotSpots.GetSpot(i);
            if (s != sel && s->Rec.KeyNumber == sel->Rec.KeyNumber) {
                highlight(p, *s);
                break;
            }
        }
    }
    if (ShiftState)
        if (TSpot* shift = HotSpots.GetSpot(ShiftSpotIndex)) highlight(p, *shift);
    p.setClipping(false);
    for (int32_t i = 0; i < HotSpots.GetCount(); ++i) {
        const TSpot* s = HotSpots.GetSpot(i);
        // The shift spot never gets a tick. Marks are read for the current shift state only.
        if (i != ShiftSpotIndex && s->Marks[ShiftState ? 1 : 0] != 0) drawTick(p, *s);
    }
    p.end();
    Flip();
}

void THotImage::SetSelectedIndex(int32_t Index) {
    // Unchanged values return early, so they cause no redraw.
    if (Index == selectedIndex_) return;
    selectedIndex_ = Index;
    DrawBuffer();
}

void THotImage::SetShiftState(bool Value) {
    if (Value == ShiftState) return;
    ShiftState = Value;
    DrawBuffer();
}

void THotImage::SelectKeyNumber(int32_t KeyNumber) {
    int32_t i = HotSpots.IndexOfKey(KeyNumber);
    if (i >= 0) SetSelectedIndex(i);
}

void THotImage::SetKeyMark(int32_t KeyNumber, bool State, uint8_t Value) {
    int32_t first = HotSpots.IndexOfKey(KeyNumber);
    if (first < 0) return;
    // Marks the first spot of the key and at most one later duplicate, the same pair that
    // DrawBuffer highlights. Nothing is redrawn here.
    HotSpots.GetSpot(first)->Marks[State ? 1 : 0] = Value;
    for (int32_t i = first + 1; i < HotSpots.GetCount(); ++i) {
        TSpot* s = HotSpots.GetSpot(i);
        if (s->Rec.KeyNumber == KeyNumber) {
            s->Marks[State ? 1 : 0] = Value;
            break;
        }
    }
}

void THotImage::ClearKeyMarks() {
    for (int32_t i = 0; i < HotSpots.GetCount(); ++i) HotSpots.GetSpot(i)->Marks = {0, 0};
}

void THotImage::resizeEvent(QResizeEvent* Event) {
    BufferedControl::resizeEvent(Event);
    // The buffer is dropped and rebuilt at the new size.
    ClearBuffer();
    DrawBuffer();
}

void THotImage::hover(QPoint P) {
    TSpot* next = nullptr;
    // While the button is held, the pressed spot stays hot as long as the pointer is inside it,
    // even where an earlier spot in the list overlaps.
    if (mouseDown_ && pressedSpot_ && pressedSpot_->ContainsPoint(toPicture(P)))
        next = pressedSpot_;
    else
        next = SpotAtControlPoint(P);
    if (next == hotSpot_) return;
    hotSpot_ = next;
    setCursor(hotSpot_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void THotImage::mousePressEvent(QMouseEvent* Event) {
    BufferedControl::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton) return;
    hover(Event->position().toPoint());
    mouseDown_ = true;
    pressedSpot_ = hotSpot_;
    // Stays -1 when the press hits no spot.
    ClickedKind = -1;
    if (!hotSpot_) return;
    if (hotSpot_->Rec.Kind == THotSpotRecord::KindShift) {
        ShiftState = !ShiftState;
        DrawBuffer();
    } else if (hotSpot_->Rec.Kind != THotSpotRecord::KindInert) {
        SetSelectedIndex(HotSpots.IndexOf(hotSpot_));
    }
    ClickedKind = hotSpot_->Rec.Kind;
}

void THotImage::mouseMoveEvent(QMouseEvent* Event) {
    QPoint pos = Event->position().toPoint();
    hover(pos);
    // Dragged out of the control, no spot stays hot, so a release there leaves pressedSpot_ null.
    if (mouseDown_ && !rect().contains(pos)) hotSpot_ = nullptr;
    if (!mouseDown_) pressedSpot_ = hotSpot_;
    BufferedControl::mouseMoveEvent(Event);
}

void THotImage::mouseReleaseEvent(QMouseEvent* Event) {
    bool left = Event->button() == Qt::LeftButton;
    if (left) {
        mouseDown_ = false;
        pressedSpot_ = hotSpot_;
    }
    BufferedControl::mouseReleaseEvent(Event);
    // Clicked is emitted for any left release inside the control, on a spot or not.
    if (left && rect().contains(Event->position().toPoint())) emit Clicked();
}

void THotImage::mouseDoubleClickEvent(QMouseEvent* Event) {
    // The second press of a double click neither selects nor toggles.
    BufferedControl::mouseDoubleClickEvent(Event);
    emit DoubleClicked();
}

void THotImage::leaveEvent(QEvent* Event) {
    BufferedControl::leaveEvent(Event);
    // During a press, the pressed spot survives leaving the control.
    if (!mouseDown_) pressedSpot_ = nullptr;
}

} // namespace irt
