/*
 * Gives each tool icon name an icon: the desktop theme's icon when the theme has it, else a
 * 32-pixel pixmap painted here. Drawn looks the name up in a fixed table. An entry with a
 * direction paints a blue arrow turned to it; any other entry paints a rounded tile with its short
 * text, red for edit-delete and network-offline and green otherwise. A name not in the table gets
 * a grey tile showing its first letter in upper case.
 */
#include "ui/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace irt {

namespace {

constexpr int IconSize = 32;

// The arrow is built pointing up around the icon's centre and then turned: 0 up, 90 right, 180
// down, 270 left. save and restore keep the turn from affecting later painting.
void Arrow(QPainter& p, int Degrees) {
    p.save();
    p.translate(IconSize / 2.0, IconSize / 2.0);
    p.rotate(Degrees);
    QPainterPath path;
    path.moveTo(0, -12);
    path.lineTo(10, 0);
    path.lineTo(4, 0);
    path.lineTo(4, 12);
    path.lineTo(-4, 12);
    path.lineTo(-4, 0);
    path.lineTo(-10, 0);
    path.closeSubpath();
    p.fillPath(path, QColor(40, 110, 190));
    p.restore();
}

// The tile is inset 3 pixels on each side, so it is 26 by 26 on a 32 by 32 icon; the text is
// centred over the whole icon, bold at 16 pixels.
void Letter(QPainter& p, const QString& Text, const QColor& Colour) {
    p.setBrush(Colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(3, 3, IconSize - 6, IconSize - 6), 6, 6);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, IconSize, IconSize), Qt::AlignCenter, Text);
}

QPixmap Drawn(const QString& Name) {
    QPixmap pm(IconSize, IconSize);
    // The transparent fill lets everything outside the arrow or tile show the background.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    struct Glyph {
        const char* Name;
        int Degrees; // arrow direction; -1 none
        const char* Text;
    };
    // The declared size must equal the entry count, 30. Some names share a drawing, e.g. go-top
    // draws like go-up and document-save-as draws like document-save.
    static const std::array<Glyph, 30> glyphs{{
        {"go-up", 0, ""}, {"go-top", 0, ""}, {"go-down", 180, ""}, {"go-bottom", 180, ""},
        {"go-previous", 270, ""}, {"go-next", 90, ""}, {"edit-delete", -1, "X"}, {"document-send", -1, "P"},
        {"audio-volume-high", -1, "A"}, {"edit-find", -1, "?"}, {"view-sort-ascending", -1, "Az"},
        {"document-print", -1, "Pr"}, {"application-exit", -1, "Ex"}, {"list-add", -1, "+"},
        {"document-save", -1, "S"}, {"document-save-as", -1, "S"}, {"document-open", -1, "O"},
        {"preferences-system", -1, "C"}, {"input-keyboard", -1, "M"}, {"media-record", -1, "L"},
        {"dialog-information", -1, "i"}, {"system-software-update", -1, "U"}, {"help-contents", -1, "H"},
        {"help-about", -1, "i"}, {"edit-copy", -1, "Cp"}, {"edit-paste", -1, "Ps"}, {"edit-cut", -1, "Ct"},
        {"edit-select-all", -1, "All"}, {"drive-removable-media", -1, "\u2713"}, {"network-offline", -1, "\u2715"},
    }};
    for (const Glyph& g : glyphs) {
        if (Name != QLatin1String(g.Name)) continue;
        if (g.Degrees >= 0) Arrow(p, g.Degrees);
        else Letter(p, QString::fromUtf8(g.Text), Name == "edit-delete" || Name == "network-offline" ? QColor(190, 50, 50) : QColor(60, 120, 60));
        return pm;
    }
    // A name with no table entry, e.g. "zoom-in", becomes a grey "Z".
    Letter(p, Name.left(1).toUpper(), QColor(100, 100, 100));
    return pm;
}

} // namespace

QIcon ToolIcon(const QString& ThemeName) {
    // The drawn pixmap is built only when the theme lacks the name, and it is painted anew on each
    // call.
    if (QIcon::hasThemeIcon(ThemeName)) return QIcon::fromTheme(ThemeName);
    return QIcon(Drawn(ThemeName));
}

} // namespace irt
