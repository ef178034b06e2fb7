/*
 * Paints a remote from a RemoteLayout, with the model name in the header and each place as a
 * rounded key, and encodes images as JPEG bytes.
 */
#include "picture/RemotePicture.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>

namespace irt {

QImage RenderRemote(const RemoteLayout& Layout, const TMyModelRecord& Model) {
    QImage img(RemoteLayout::Width, Layout.Height, QImage::Format_RGB32);
    img.fill(QColor(236, 236, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(48, 52, 58));
    // The 1.5 inset keeps the one-pixel outline inside the image.
    p.drawRoundedRect(QRectF(1.5, 1.5, img.width() - 3, img.height() - 3), 14, 14);

    QFont title("DejaVu Sans");
    title.setPixelSize(12);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(235, 235, 235));
    p.drawText(QRect(0, 8, img.width(), 24), Qt::AlignCenter, QString::fromLatin1(Model.ModelName.str()));

    QFont keyFont("DejaVu Sans");
    keyFont.setPixelSize(8);
    keyFont.setBold(true);
    p.setFont(keyFont);
    for (const auto& k : Layout.Keys) {
        // Keys are light so that a tint shows on them; their names stay dark.
        QRectF r(k.Left + 0.5, k.Top + 0.5, k.Right - k.Left - 1, k.Bottom - k.Top - 1);
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(k.Shift ? QColor(255, 236, 160) : k.Macro ? QColor(200, 228, 255) : QColor(250, 250, 250));
        p.drawRoundedRect(r, 5, 5);
        p.setPen(QColor(16, 16, 16));
        // A long name gets a smaller letter so that it stays on its key.
        QString name = QString::fromLatin1(k.Name);
        QFont f = keyFont;
        // Shrinks from 8 pixels until the name fits within 34 pixels on a 38-wide key, but stops
        // at 5, where a longer name is drawn anyway.
        while (f.pixelSize() > 5 && QFontMetrics(f).horizontalAdvance(name) > r.width() - 3)
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, name);
    }
    return img;
}

Bytes EncodeJpeg(const QImage& Picture) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(90);
    // A failed write gives an empty result.
    if (!writer.write(Picture)) return {};
    return Bytes(out.begin(), out.end());
}

} // namespace irt
