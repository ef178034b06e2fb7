/*
 * Paints the program's own pictures with QPainter: DrawProgramPicture draws a tilted remote under
 * three arcs inside a square box, and the two public functions place it on a plain image or on a
 * splash with name and version.
 */
#include "picture/BrandPicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace irt {

namespace {

void DrawProgramPicture(QPainter& P, const QRectF& Box) {
    // Every length is a multiple of u, a sixteenth of the box width, so the drawing scales; the
    // splash's 144-pixel box gives u = 9.
    const qreal u = Box.width() / 16.0;
    // save and restore leave the caller's transform, pen and brush as they were.
    P.save();
    P.translate(Box.topLeft());
    P.setRenderHint(QPainter::Antialiasing);
    // Waves leaving the remote's tip.
    P.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Each outer arc is fainter: radii 1.8u, 3.2u, 4.6u with alpha 230, 170, 110.
        P.setPen(QPen(QColor(230, 90, 40, 230 - 60 * i), u * 0.6, Qt::SolidLine, Qt::RoundCap));
        const qreal r = u * (1.8 + 1.4 * i);
        // Angles are in sixteenths of a degree; 35 to 145 degrees is an arc centred straight up
        // over (8u, 5u).
        P.drawArc(QRectF(u * 8 - r, u * 5 - r, 2 * r, 2 * r), 35 * 16, 110 * 16);
    }
    // The remote's body, tilted a little.
    P.translate(u * 8, u * 10.2);
    P.rotate(-12);
    QLinearGradient body(-u * 3, 0, u * 3, 0);
    body.setColorAt(0, QColor(60, 66, 76));
    body.setColorAt(1, QColor(34, 38, 44));
    P.setPen(QPen(QColor(20, 20, 24), u * 0.15));
    P.setBrush(body);
    P.drawRoundedRect(QRectF(-u * 2.6, -u * 5, u * 5.2, u * 10.4), u * 1.2, u * 1.2);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(230, 70, 50));
    P.drawEllipse(QPointF(0, -u * 3.8), u * 0.6, u * 0.6);
    P.setBrush(QColor(236, 236, 236));
    for (int row = 0; row < 4; ++row)
        for (int col = -1; col <= 1; ++col)
            P.drawRoundedRect(QRectF(col * u * 1.4 - u * 0.5, -u * 2.2 + row * u * 1.6, u, u * 0.9), u * 0.25, u * 0.25);
    P.restore();
}

} // namespace

QImage RenderProgramPicture(int Size) {
    QImage img(Size, Size, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 250));
    QPainter p(&img);
    DrawProgramPicture(p, QRectF(0, 0, Size, Size));
    return img;
}

QImage RenderSplash(const QString& Name, const QString& Version) {
    QImage img(520, 260, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, img.height());
    back.setColorAt(0, QColor(44, 62, 80));
    back.setColorAt(1, QColor(24, 32, 42));
    p.fillRect(img.rect(), back);
    p.setBrush(QColor(250, 250, 250));
    p.setPen(Qt::NoPen);
    // The picture's 144-pixel box sits 8 pixels inside this 160-pixel card.
    p.drawRoundedRect(QRectF(28, 50, 160, 160), 24, 24);
    DrawProgramPicture(p, QRectF(36, 58, 144, 144));
    QFont title("DejaVu Sans");
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(245, 245, 245));
    // Bottom alignment with word wrap makes a long name grow upward within its 80-pixel box.
    p.drawText(QRectF(212, 70, 290, 80), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, Name);
    QFont small("DejaVu Sans");
    small.setPixelSize(16);
    p.setFont(small);
    p.setPen(QColor(190, 205, 220));
    p.drawText(QRectF(212, 160, 290, 24), Qt::AlignLeft | Qt::AlignVCenter, "Version " + Version);
    p.drawText(QRectF(212, 186, 290, 24), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Loading\u2026"));
    return img;
}

} // namespace irt
