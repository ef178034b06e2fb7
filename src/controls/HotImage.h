#pragma once
// The picture of the current remote with its keys as hot spots: clicking a spot
// selects it, the shift spot toggles the shift state, keys holding a code carry a tick.

#include <QImage>
#include <string>

#include "controls/BufferedControl.h"
#include "controls/HotSpots.h"

namespace irt {

class THotImage : public BufferedControl {
    Q_OBJECT
public:
    explicit THotImage(QWidget* Parent = nullptr);

    THotSpots HotSpots;
    bool Stretch = false;
    QImage MaskPicture;
    bool PictureLoaded = false;
    bool ShiftState = false;
    int32_t ShiftSpotIndex = -1;
    // Kind of the spot under the last left press; -1 when it hit none.
    int32_t ClickedKind = -1;

    // Decodes the JPEG picture and loads the hot-map file. True when the picture
    // decoded. A missing or damaged hot-map file leaves the picture without spots
    // (HotMapLoaded tells which).
    bool LoadModelPicture(const Bytes& Jpeg, const std::string& HotMapFile);
    bool HotMapLoaded() const { return hotMapLoaded_; }
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& Picture);

    void DrawBuffer();
    int32_t SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(int32_t Index);
    void SetShiftState(bool Value);
    void SelectKeyNumber(int32_t KeyNumber);
    TSpot* GetSelectedSpot() const { return HotSpots.GetSpot(selectedIndex_); }
    void SetKeyMark(int32_t KeyNumber, bool State, uint8_t Value);
    void ClearKeyMarks();
    // The spot under a control point; null when none.
    TSpot* SpotAtControlPoint(QPoint P) const;

signals:
    void Clicked();
    void DoubleClicked();

protected:
    bool canFlip() const override { return PictureLoaded; }
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    SpotRect destRect() const;
    SpotPoint toPicture(QPoint P) const;
    void highlight(class QPainter& p, const TSpot& Spot);
    void drawTick(QPainter& p, const TSpot& Spot);
    void hover(QPoint P);

    QImage picture_;
    std::string hotMapFile_;
    bool hotMapLoaded_ = false;
    int32_t selectedIndex_ = 0;
    TSpot* hotSpot_ = nullptr;     // under the mouse
    TSpot* pressedSpot_ = nullptr; // last passed to the pressed-state step
    bool mouseDown_ = false;
};

} // namespace irt
