#pragma once
// The search picture: the keys of a generic remote as buttons on a background.
// The selected key shows a red frame, confirmed keys a green tick, and while a
// code is sent the selected key is ringed by growing arcs.

#include <QImage>
#include <QTimer>

#include "controls/BufferedControl.h"
#include "controls/FlashKeys.h"

namespace irt {

class TLIrFlashPicture : public BufferedControl {
    Q_OBJECT
public:
    explicit TLIrFlashPicture(QWidget* Parent = nullptr);

    FlashKeys Keys;
    bool ShowRushing = true;
    QTimer FlashTimer;

    void ClearKeys();
    void LoadBackground(const Bytes& Data, uint8_t Kind);
    void LoadButtonPicture(const Bytes& Data, uint8_t Kind);
    static bool LoadGraphic(const Bytes& Data, QImage& Picture, uint8_t Kind);
    SpotPoint GetDefaultKeyPos(int32_t Index) const { return FlashKeys::DefaultKeyPos(Index, width()); }
    void AddKey(int32_t KeyId, SpotPoint Pos, const std::string& Name) { Keys.AddKey(KeyId, Pos, Name); }
    void FitHeight();
    int32_t GetKeyCount() const { return int32_t(Keys.Keys.size()); }
    int32_t SelectedIndex() const { return Keys.SelectedIndex; }
    void SelectKey(int32_t Index);
    void Redraw();
    void SetKeyChecked(int32_t Index, bool Value);
    void SetPressed(bool Value);
    bool Pressed() const { return pressed_; }
    void StartFlash();
    void FlashSelected();
    void SetEditMode(bool Value);
    bool EditMode() const { return editMode_; }
    // One tick of the flash (the timer calls it every 200 ms).
    void FlashTick();
    int32_t FlashStep() const { return flash_.Step(); }

signals:
    void KeyMouseEvt(int Active, int MouseDown);
    void KeyMoved(int Active, QPoint Pt);
    void DoubleClicked();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;

private:
    void drawKeys(class QPainter& p);
    int32_t snapX(int32_t X) const;
    static int32_t snapY(int32_t Y);

    QImage background_, button_;
    FlashSteps flash_;
    bool inTick_ = false;
    bool editMode_ = false;
    bool pressed_ = false;
    QPoint pressPoint_, movePoint_, dragOrigin_;
};

} // namespace irt
