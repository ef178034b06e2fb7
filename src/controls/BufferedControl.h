#pragma once
// A control that draws into a back image of its own size and shows it in one blit.

#include <QImage>
#include <QWidget>

namespace irt {

class BufferedControl : public QWidget {
    Q_OBJECT
public:
    explicit BufferedControl(QWidget* Parent = nullptr);

    bool AutoFlip = false;
    QColor InitColor = Qt::black;

    QImage& BufCanvas() { return buffer_; }
    // Shows the back image.
    void Flip();
    // Sizes the back image to the control and fills it with InitColor.
    void ClearBuffer();

protected:
    // Whether the back image may be shown.
    virtual bool canFlip() const { return true; }
    // Keeps the back image at the control's size, filled when Fill.
    void fitBuffer(bool Fill);
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage buffer_;
};

} // namespace irt
