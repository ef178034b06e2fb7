/*
 * Keeps a back image the size of the widget. Subclasses draw into BufCanvas, and Flip schedules a
 * repaint that copies the image to the screen when AutoFlip is set and canFlip allows it.
 */
#include "controls/BufferedControl.h"

#include <QPainter>

namespace irt {

BufferedControl::BufferedControl(QWidget* Parent) : QWidget(Parent) {
    // Qt skips clearing the background, since the blit covers the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BufferedControl::fitBuffer(bool Fill) {
    // A zero-sized widget still gets a 1 x 1 image.
    QSize size = this->size().expandedTo(QSize(1, 1));
    if (buffer_.size() != size) {
        QImage next(size, QImage::Format_RGB32);
        next.fill(InitColor);
        if (!Fill && !buffer_.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, buffer_);
        }
        buffer_ = std::move(next);
    } else if (Fill) {
        buffer_.fill(InitColor);
    }
}

void BufferedControl::ClearBuffer() { fitBuffer(true); }

void BufferedControl::Flip() { update(); }

void BufferedControl::paintEvent(QPaintEvent*) {
    if (!AutoFlip || !canFlip() || buffer_.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, buffer_);
}

} // namespace irt
